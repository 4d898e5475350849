/*
 * Checks rule input and returns the first problem found as a message to show, or an empty string.
 * The checks run in a fixed order, so a search string that is both multi-line and invalid reports
 * only the line break. Only the search string is compiled, with Pcre2Pattern; the replacement
 * template is checked for line breaks alone.
 */
#include "ui/RuleEditorCheck.h"

#include "capture/Pcre2Pattern.h"

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Both break characters count, so a "\r\n" or a lone "\r" is rejected as well as "\n".
bool hasLineBreak(const QString &text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

QString RuleEditorCheck::replacementProblem(const QString &search, const QString &replace) {
    if (search.isEmpty())
        return u"Enter the text to search for."_s;
    if (hasLineBreak(search) || hasLineBreak(replace))
        return u"Search and replacement strings cannot contain line breaks."_s;
    const Pcre2Pattern pattern(search);
    if (!pattern.isValid())
        return u"The search string \"%1\" is not a valid regular expression: %2."_s.arg(
            search, pattern.errorMessage());
    return {};
}

QString RuleEditorCheck::nameProblem(const QString &name) {
    if (name.isEmpty())
        return u"Enter a name for the rule."_s;
    // Code units below 0x20 are rejected, which covers tab, line feed and carriage return; 0x7F
    // and higher pass.
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return u"A rule name cannot contain line breaks or other control characters."_s;
    }
    return {};
}

} // namespace vb
