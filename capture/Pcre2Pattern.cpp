/*
 * Wraps PCRE2's 16-bit API. The constructor compiles the pattern, sizes the match data from it,
 * and creates a match context that carries the three limits. find() runs pcre2_match and records
 * how many group pairs were set; groupStart and groupEnd read the ovector, bounded by that count.
 * Handles owns the three PCRE2 objects through deleters, which keeps pcre2.h out of the header. A
 * moved-from object has a null m_handles and reports invalid.
 */
#include "capture/Pcre2Pattern.h"

// Must be defined before pcre2.h to select the 16-bit functions and types, whose code units match
// QString's UTF-16.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Backtracking steps per search; a few hundred milliseconds at worst.
constexpr uint32_t kMatchLimit = 2'000'000;
// Nested backtracking points per search.
constexpr uint32_t kDepthLimit = 250'000;
// Heap for the backtracking frames, in KiB.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

struct CodeDeleter {
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context *context) const { pcre2_match_context_free(context); }
};

QString errorText(int code) {
    PCRE2_UCHAR buffer[256];
    // The buffer size is in code units; a negative length means an unknown code or a truncated
    // message, and then the number itself is shown.
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0)
        return u"regular expression error %1"_s.arg(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

PCRE2_SPTR16 units(QStringView text) {
    // PCRE2 refuses a null subject even when it is empty.
    static const char16_t empty[1] = {0};
    // A null view gets a pointer to a static terminator; the length passed alongside stays 0.
    return reinterpret_cast<PCRE2_SPTR16>(text.isNull() ? empty : text.utf16());
}

} // namespace

struct Pcre2Pattern::Handles {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> matchContext;
};

Pcre2Pattern::Pcre2Pattern(QStringView pattern)
    : m_handles(std::make_unique<Handles>()) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    m_handles->code.reset(
        pcre2_compile(units(pattern), PCRE2_SIZE(pattern.size()),
                      PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP, &errorCode,
                      &errorOffset, nullptr));
    if (!m_handles->code) {
        // The offset counts UTF-16 units into the pattern.
        m_error = u"%1 at offset %2"_s.arg(errorText(errorCode)).arg(qulonglong(errorOffset));
        return;
    }
    uint32_t count = 0;
    pcre2_pattern_info(m_handles->code.get(), PCRE2_INFO_CAPTURECOUNT, &count);
    m_captureCount = int(count);
    m_handles->matchData.reset(
        pcre2_match_data_create_from_pattern(m_handles->code.get(), nullptr));
    m_handles->matchContext.reset(pcre2_match_context_create(nullptr));
    // Dropping the code on either allocation failure keeps the rule that a valid pattern always
    // has all three objects.
    if (!m_handles->matchData || !m_handles->matchContext) {
        m_handles->code.reset();
        m_error = u"out of memory"_s;
        return;
    }
    pcre2_set_match_limit(m_handles->matchContext.get(), kMatchLimit);
    pcre2_set_depth_limit(m_handles->matchContext.get(), kDepthLimit);
    // The heap limit is in KiB: 64 * 1024 KiB is 64 MiB.
    pcre2_set_heap_limit(m_handles->matchContext.get(), kHeapLimitKiB);
}

Pcre2Pattern::~Pcre2Pattern() = default;
Pcre2Pattern::Pcre2Pattern(Pcre2Pattern &&) noexcept = default;
Pcre2Pattern &Pcre2Pattern::operator=(Pcre2Pattern &&) noexcept = default;

bool Pcre2Pattern::isValid() const {
    // m_handles is null after a move.
    return m_handles && m_handles->code != nullptr;
}

int Pcre2Pattern::groupNumber(QStringView name) const {
    if (!isValid())
        return -1;
    // The name is passed zero-terminated; one with a NUL in it names no group.
    if (name.contains(QChar(0)))
        return -1;
    const QString terminated = name.toString();
    const int number = pcre2_substring_number_from_name(m_handles->code.get(), units(terminated));
    // A negative result from PCRE2 (unknown or ambiguous name) becomes -1; real group numbers
    // start at 1.
    return number > 0 ? number : -1;
}

Pcre2Pattern::Result Pcre2Pattern::find(QStringView subject, qsizetype start) {
    // Reset first, so that after any result but Found every group reads as -1.
    m_matchedPairs = 0;
    if (!isValid())
        return Result::Failed;
    // A start equal to the size is allowed; with PCRE2_NOTEMPTY no match can begin there, so it
    // yields NotFound.
    if (start < 0 || start > subject.size())
        return Result::NotFound;
    const int rc = pcre2_match(m_handles->code.get(), units(subject), PCRE2_SIZE(subject.size()),
                               PCRE2_SIZE(start), PCRE2_NOTEMPTY, m_handles->matchData.get(),
                               m_handles->matchContext.get());
    if (rc == PCRE2_ERROR_NOMATCH)
        return Result::NotFound;
    if (rc < 0) {
        m_error = errorText(rc);
        return Result::Failed;
    }
    // rc == 0 only when the match data is too small, which cannot happen
    // with data sized from the pattern; take it as "all groups set".
    m_matchedPairs = rc == 0 ? m_captureCount + 1 : rc;
    const qsizetype begin = groupStart(0);
    const qsizetype end = groupEnd(0);
    // With this check, a caller that continues from the match end always moves forward.
    if (begin < start || end <= begin) {
        // Not a forward, non-empty match: refuse it rather than loop.
        m_matchedPairs = 0;
        m_error = u"the pattern produced an empty or backward match"_s;
        return Result::Failed;
    }
    return Result::Found;
}

qsizetype Pcre2Pattern::groupStart(int n) const {
    if (n < 0 || n >= m_matchedPairs)
        return -1;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(m_handles->matchData.get());
    // PCRE2_UNSET marks a group that took no part in the match.
    if (ovector[2 * n] == PCRE2_UNSET || ovector[2 * n + 1] == PCRE2_UNSET)
        return -1;
    return qsizetype(ovector[2 * n]);
}

qsizetype Pcre2Pattern::groupEnd(int n) const {
    if (groupStart(n) < 0)
        return -1;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(m_handles->matchData.get());
    return qsizetype(ovector[2 * n + 1]);
}

} // namespace vb
