#pragma once

#include <QSyntaxHighlighter>

namespace vb {

class SpellChecker;

// Live spell checking: underlines the words of a document the checker does
// not know with a red wavy line as the user types. The marks are drawn
// only; the document's text and formats are left as they are.
class SpellHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Marks `document`'s words, and is owned by it.
    SpellHighlighter(SpellChecker &checker, QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;

private:
    SpellChecker &m_checker;
};

} // namespace vb
