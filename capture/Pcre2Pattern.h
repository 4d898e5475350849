#pragma once

#include <QString>
#include <QStringView>

#include <memory>

namespace vb {

// A rule's search pattern compiled with PCRE2's 16-bit library, working on
// QString data directly.
//
// Matching is caseless and lets "." match line breaks; nothing else. The
// text is taken unit by unit (no UTF mode, which a pattern cannot switch on
// either), so caseless matching folds only A to Z: "é" and "É" differ, as
// in every other rule comparison.
//
// Each search is bounded: the match, depth and heap limits turn a pattern
// that backtracks catastrophically into a failed search instead of a hang.
class Pcre2Pattern {
public:
    enum class Result { Found, NotFound, Failed };

    explicit Pcre2Pattern(QStringView pattern);
    ~Pcre2Pattern();
    Pcre2Pattern(Pcre2Pattern &&) noexcept;
    Pcre2Pattern &operator=(Pcre2Pattern &&) noexcept;

    // False when the pattern did not compile; errorMessage() says why.
    bool isValid() const;
    // The compile error, or the last failed search's error.
    QString errorMessage() const { return m_error; }

    // Number of capture groups (group 0, the whole match, not counted).
    int captureCount() const { return m_captureCount; }
    // The number of the group with this name, or -1 when there is none.
    int groupNumber(QStringView name) const;

    // Looks for the first non-empty match starting at or after `start`
    // (text before it still counts for lookbehind). Failed: the pattern is
    // invalid, a limit was reached, or PCRE2 reported another error.
    Result find(QStringView subject, qsizetype start);
    // After Found: where group n of the match starts and ends, or -1 for
    // both when the group took no part (or n is out of range).
    qsizetype groupStart(int n) const;
    qsizetype groupEnd(int n) const;

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    QString m_error;
    int m_captureCount = 0;
    int m_matchedPairs = 0;
};

} // namespace vb
