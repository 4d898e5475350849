#pragma once

#include <QByteArray>

class QTextDocument;

namespace vb {

// Writes a QTextDocument as an RTF document that RtfReader reads back to the same text and
// formatting, and that other word processors show alike.
//
// Carried: the font and colour tables, per run the font family, point size (to the half
// point), text and background colour, bold, italic, underline, strike-out and super/subscript;
// per paragraph the alignment and list membership (\listtable/\ls with a \listtext bullet or
// number for readers without lists), and the paragraph mark's own format, which an empty
// paragraph shows; tabs, line separators and pictures (the document's image resources, as PNG);
// tables as rows (\trowd, \cellx, \intbl paragraphs, \cell, \row) with their column widths
// and merged cells (\clmgf/\clmrg across, \clvmgf/\clvmrg down); column widths in points
// become twips, other widths share an A4 text width. Every paragraph outside a table ends with
// \par, a cell's last paragraph with \cell. Runs without a font family or size are written
// without \f or \fs: f0 is the document's default family, for readers that take f0 as the
// default font.
class RtfWriter {
public:
    // The whole document as RTF: 8-bit text (ASCII; non-ASCII as \'hh in the declared ANSI code
    // page where the character exists there, else \uN with a '?' fallback).
    static QByteArray write(const QTextDocument &document);
};

} // namespace vb
