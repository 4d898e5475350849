#pragma once

#include "capture/CaptureKind.h"
#include "capture/ClipToStore.h"
#include "capture/RuleEngine.h"
#include "capture/RuleOutcome.h"
#include "platform/ClipboardSnapshot.h"

#include <QString>

#include <functional>
#include <optional>

namespace vb {

class EditCache;
class ImageCache;
struct HeldSettings;

// Turns one clipboard snapshot into the clip to store, or tells why nothing
// is stored: the first supported format in priority order (rich text, text,
// bitmap, metafile, file list), the clip's name, size and type, its page
// address, the duplicate check, the size limits, the rules' decision and
// their text replacements.
//
// It works on its arguments alone: no database and no desktop. What it needs
// of the desktop is sampled into a Source by the caller, the rules are a
// callback, and the only state it carries from one copy to the next is the
// caller's lastClipText. The two scratch holders are its conversion engines:
// the clip's content is left in them (text, rich text and file lists in the
// EditCache, pictures in the ImageCache), where storing serialises it as the
// payload.
class ClipComposer {
public:
    // Where the copy came from.
    struct Source {
        // Title of the window in front when the change was taken.
        QString title;
        // Upper-cased file name of the executable of that window's process
        // ("OPERA.EXE"); empty when unknown.
        QString exeFileName;
        // That window is one of the program's own.
        bool ownWindowInFront = false;
        // The web tab was showing when the change was taken, and its page.
        bool webShowing = false;
        QString webAddress;
        // The last page address found in a browser's windows.
        QString browserUrl;
    };

    // Why nothing is stored.
    enum class Refusal {
        None,
        // The owner marked the copy secret; nothing but the mark was read.
        Secret,
        // No supported format is offered.
        NoFormat,
        // The first supported format offered could not be read or converted
        // (no later format is tried).
        Unreadable,
        // The same text as the last text-like copy.
        Duplicate,
        // Over the text or picture size limit while that limit is on.
        OverLimit,
        // A file list while file lists are ignored.
        FileListsIgnored,
        // A rule ignores the clip.
        Discarded,
        // A rule's replacement could not be applied (see Result::error).
        ReplacementFailed,
    };

    struct Result {
        // The clip to store; nothing when `refusal` says why not.
        std::optional<ClipToStore> clip;
        Refusal refusal = Refusal::None;
        // The rules' decision, when they were asked. Its paste window applies
        // whether or not the clip is stored.
        RuleOutcome outcome;
        // ReplacementFailed: the reasons, one a line.
        QString error;
    };

    // Decides where a clip goes (RuleEngine::evaluate). May throw; the
    // exception leaves compose() as it came.
    using RuleEvaluator = std::function<RuleOutcome(const RuleEngine::Clip &)>;

    // The holders and settings must outlive the composer; the settings are
    // read at each compose().
    ClipComposer(EditCache &editCache, ImageCache &imageCache, const HeldSettings &settings);

    // The clip `snapshot` gives. `lastClipText` is the plain text of the last
    // text-like copy examined: a text copy equal to it is a duplicate, and
    // otherwise becomes it, at the duplicate check (before the size limits
    // and the rules, so it holds even when those refuse the copy or fail).
    // A duplicate leaves the EditCache as it was; a secret copy leaves both
    // holders and lastClipText untouched.
    Result compose(const ClipboardSnapshot &snapshot, const Source &source, QString &lastClipText,
                   const RuleEvaluator &evaluateRules);

    // A copied text as the EditCache holds it, which is what the duplicate
    // check compares: up to its first NUL, line breaks as LF.
    static QString textAsHeld(const QString &text);

private:
    struct Draft;

    void readSourceAddress(Draft &draft, const Source &source,
                           const ClipboardSnapshot &snapshot) const;
    Refusal takeRichText(Draft &draft, const ClipboardSnapshot &snapshot, QString &lastClipText);
    Refusal takeText(Draft &draft, const QString &text, QString &lastClipText);
    Refusal takeBitmap(Draft &draft, const QImage &image);
    Refusal takeMetafile(Draft &draft, const QByteArray &emf);
    Refusal takeFiles(Draft &draft, const QStringList &files, QString &lastClipText);
    // The duplicate check on the EditCache's text; true (and `previousText`
    // restored) for a repeat.
    bool isDuplicate(const QString &previousText, QString &lastClipText);
    Refusal checkLimits(const Draft &draft) const;

    EditCache &m_editCache;
    ImageCache &m_imageCache;
    const HeldSettings &m_settings;
};

} // namespace vb
