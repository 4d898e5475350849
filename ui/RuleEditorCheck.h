#pragma once

#include <QString>

namespace vb {

// The checks the rule dialogs apply before they take what the user typed.
// Each returns the message to show, or the empty text when all is well.
class RuleEditorCheck {
public:
    // A search pattern and its template: the pattern must be given and
    // compile; neither may hold a line break, which would split the pair
    // when stored one per line.
    static QString replacementProblem(const QString &search, const QString &replace);
    // A rule name: given, and free of line breaks and other control
    // characters (the rule order keeps one name per line).
    static QString nameProblem(const QString &name);
};

} // namespace vb
