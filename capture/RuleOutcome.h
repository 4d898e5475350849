#pragma once

#include <QString>
#include <QStringList>

namespace vb {

// What the rules decide for one clip: the first matching rule's actions, or
// the default category when none matches.
struct RuleOutcome {
    // The category to file the clip in; 0 when the clip is discarded (or no
    // default category is known).
    qint64 catId = 0;
    // The matching rule ignores the clip: it is not stored.
    bool discard = false;
    // Ask for comments when storing the clip.
    bool prompt = false;
    // Title of a window to paste the clip into after capture, or empty.
    QString pasteWin;
    // Search patterns and their replacement templates, pair by pair.
    QStringList repSrc;
    QStringList repNew;
    // Whether a rule matched, and which (names are unique).
    bool matched = false;
    QString ruleName;

    bool hasReplacements() const { return !repSrc.isEmpty(); }
};

} // namespace vb
