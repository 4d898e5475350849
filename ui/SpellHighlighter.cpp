/*
 * For each block Qt hands over, underlines in red every word span the checker does not accept.
 */
#include "ui/SpellHighlighter.h"

#include "tools/SpellChecker.h"

namespace vb {

SpellHighlighter::SpellHighlighter(SpellChecker &checker, QTextDocument *document)
    : QSyntaxHighlighter(document)
    , m_checker(checker) {}

void SpellHighlighter::highlightBlock(const QString &text) {
    QTextCharFormat unknown;
    unknown.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    unknown.setUnderlineColor(Qt::red);
    for (const auto &span : SpellChecker::wordsIn(text)) {
        // Spans index into the block, so each word is cut out by start and length.
        if (!m_checker.isCorrect(text.mid(span.start, span.length)))
            setFormat(span.start, span.length, unknown);
    }
}

} // namespace vb
