#pragma once

#include <QByteArrayView>

namespace vb {

class RtfContentSink;

// Reads an RTF document and hands its content to a sink: text runs with their character
// format, pictures, and paragraph ends with their paragraph format.
//
// The mapping of RTF's structure onto paragraphs:
// - \par ends a paragraph; the text after the last \par becomes a paragraph only when it has
//   content, so a document ending in \par has no empty last paragraph.
// - \line is a U+2028 line separator; \sect and \page end a paragraph that has content.
// - Consecutive table rows (\intbl paragraphs, \cell, \row under a \trowd row definition)
//   make one table, handed to the sink once it ends (see RtfTableAssembler for its grid). A
//   \par inside a cell separates paragraphs of the cell; the \par that ends a cell's last
//   paragraph adds nothing. A nested table (\itap2, \nestcell, \nestrow) stays text of its
//   outer cell: one paragraph per nested row, its cells separated by tabs.
// - A list paragraph (\ls, or \pn) is reported with its list style; its \listtext or \pntext
//   (the literal bullet or number) is then dropped. Outside a list that text is kept.
// - Hidden text (\v), field instructions, headers, footers, footnotes, comments, document
//   information and the \nonshppict fallback of a \shppict picture are not content.
//
// Robustness: groups nest at most MaxGroupDepth deep (deeper groups are skipped, with a counter
// rather than recursion); a missing final } is fine and anything after the } that closes the
// document is ignored; lone surrogates become U+FFFD. Time and memory are linear in the input.
class RtfParser {
public:
    static constexpr int MaxGroupDepth = 256;

    static void parse(QByteArrayView input, RtfContentSink &sink);
};

} // namespace vb
