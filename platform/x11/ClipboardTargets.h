#pragma once

#include "platform/ClipboardFormat.h"
#include "platform/ClipboardSnapshot.h"

#include <QByteArray>
#include <QByteArrayList>

namespace vb {

// How the program's clipboard formats map to X selection targets, both when
// reading another program's copy and when offering the program's own.
// Target names compare exactly, except that MIME parameters such as
// "charset=UTF-8" compare ignoring letter case (owners spell them both ways).
class ClipboardTargets {
public:
    // The owner's marker for a password manager's copy; its data is "secret".
    static const QByteArray PasswordHint;

    // Targets that describe the selection rather than hold data (TARGETS,
    // TIMESTAMP, MULTIPLE, SAVE_TARGETS, DELETE, INCR, ...).
    static bool isPseudoTarget(const QByteArray &target);

    // Whether a target is worth keeping when the program takes over the
    // clipboard of a program that exits: not for pseudo-targets, targets that
    // must not be read (a file manager's cut marker) and targets that only
    // mean something inside their owner (XIDs, in-process pointers, tokens).
    static bool isKeptOnHandover(const QByteArray &target);

    // The formats a list of advertised targets offers, in ClipboardFormat
    // order, each once. Pseudo-targets and targets that mean nothing to the
    // program are left out.
    static ClipboardFormats formatsOf(const QByteArrayList &targets);

    // The advertised targets from which `format` can be read, best first.
    // The list never contains a target that must not be read (a file
    // manager's cut marker, which clears a cut when read), a pseudo-target or
    // one that means nothing outside its owner. Html yields only the HTML
    // itself; see sourceUrlTarget() for the page address.
    static QByteArrayList candidates(ClipboardFormat format, const QByteArrayList &targets);

    // The advertised target that carries the page address of an HTML copy
    // (Firefox's or Chromium's), or an empty array.
    static QByteArray sourceUrlTarget(const QByteArrayList &targets);

    // The data targets the program offers for the filled fields of `content`
    // (without TARGETS, TIMESTAMP and MULTIPLE), each once.
    static QByteArrayList offeredTargets(const ClipboardContent &content);

    // Target names the program uses.
    static const QByteArray Utf8String, TextPlainUtf8, TextPlain, String, Text, CompoundText;
    static const QByteArray TextRtf, TextRichText, ImagePng, ImageBmp, ImageXEmf, OpenOfficeEmf;
    static const QByteArray UriList, GnomeCopiedFiles;
};

} // namespace vb
