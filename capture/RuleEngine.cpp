/*
 * Evaluates rules against a clip and applies search/replace pairs. evaluate() reads the rule order
 * from settings and loads each record from the store. It tests each rule through ruleMatches and
 * conditionHolds, and the first rule that matches fills the outcome; with no match, or the engine
 * disabled, the outcome holds the default category. applyReplacements runs the pairs in order
 * through replaceAll, all sharing one clock. Category ids come from the callback or settings, and
 * a rule's target is used only if the store reports it present.
 */
#include "capture/RuleEngine.h"

#include "capture/Pcre2Pattern.h"
#include "capture/ReplacementTemplate.h"
#include "capture/RuleOrder.h"
#include "capture/RuleText.h"
#include "store/CategoryRecord.h"
#include "store/ClipStore.h"
#include "store/RuleRecord.h"
#include "store/SettingsStore.h"

#include <QElapsedTimer>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Wall time all pairs of one replacement together may take; past it the
// remaining work is abandoned as failed.
constexpr qint64 kReplacementBudgetMs = 2000;

// A decimal id as rules and settings keep it: digits only, at most 18.
std::optional<qint64> parseId(QStringView text) {
    // Eighteen digits stay below the qint64 maximum. "0042" gives 42, while "" and "-1" give
    // nothing.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Applies one pattern to `text`; false (and `text` untouched) on failure.
bool replaceAll(QString &text, const QString &patternText, const QString &templateText,
                const QElapsedTimer &clock, QString &error) {
    // The pattern is compiled on each call; a compile error is reported and the text is left as it
    // was.
    Pcre2Pattern pattern(patternText);
    if (!pattern.isValid()) {
        error = pattern.errorMessage();
        return false;
    }
    const ReplacementTemplate expansion(
        templateText, pattern.captureCount(),
        [&pattern](QStringView name) { return pattern.groupNumber(name); });
    const QStringView subject(text);
    const auto group = [&pattern, subject](int n) -> QStringView {
        const qsizetype begin = pattern.groupStart(n);
        const qsizetype end = pattern.groupEnd(n);
        // A group that took no part reads as -1 and gives an empty view.
        if (begin < 0 || end < begin)
            return {};
        return subject.sliced(begin, end - begin);
    };

    QString result;
    qsizetype position = 0;
    for (;;) {
        // One clock serves all pairs of an applyReplacements call and is checked before each
        // search.
        if (clock.hasExpired(kReplacementBudgetMs)) {
            error = u"the replacement took too long"_s;
            return false;
        }
        const Pcre2Pattern::Result found = pattern.find(subject, position);
        if (found == Pcre2Pattern::Result::NotFound)
            break;
        if (found == Pcre2Pattern::Result::Failed) {
            error = pattern.errorMessage();
            return false;
        }
        const qsizetype begin = pattern.groupStart(0);
        const qsizetype end = pattern.groupEnd(0);
        // This copies the unmatched text since the last match. Example: "a1b2" with pattern "\d"
        // and template "#" gives "a#" with position 2, then "a#b#" with position 4, then NotFound
        // and an empty tail.
        result += subject.sliced(position, begin - position);
        if (result.size() > RuleEngine::kMaxReplacementLength ||
            !expansion.expandInto(result, group, RuleEngine::kMaxReplacementLength)) {
            error = u"the result would be too long"_s;
            return false;
        }
        // find() guarantees end > begin >= position, so each pass moves forward.
        position = end;
    }
    // Every match ends past 0, so position is still 0 only when nothing matched.
    if (position == 0)
        return true; // no match: the text stays as it is
    result += subject.sliced(position);
    if (result.size() > RuleEngine::kMaxReplacementLength) {
        error = u"the result would be too long"_s;
        return false;
    }
    // text is replaced only once the whole result is built and within the length limit.
    text = std::move(result);
    return true;
}

} // namespace

RuleEngine::RuleEngine(ClipStore &store, SettingsStore &settings,
                       std::function<qint64()> defaultCategoryId)
    : m_store(store)
    , m_settings(settings)
    , m_defaultCategoryId(std::move(defaultCategoryId)) {}

RuleOutcome RuleEngine::evaluate(const QString &name, const QString &title, const QString &url,
                                 const QString &clipText, CaptureKind kind) const {
    return evaluate(Clip{name, title, url, clipText, kind});
}

RuleOutcome RuleEngine::evaluate(const Clip &clip) const {
    RuleOutcome outcome;
    if (m_enabled) {
        // Rules are tried in the stored order; a name whose record does not load is skipped, and
        // the first rule that matches decides the outcome.
        for (const QString &ruleName : RuleOrder::read(m_settings)) {
            const std::optional<RuleRecord> rule = RuleRecord::load(m_store, ruleName);
            if (!rule || !ruleMatches(*rule, clip))
                continue;
            outcome.matched = true;
            outcome.ruleName = rule->name;
            outcome.pasteWin = rule->pasteWin;
            outcome.repSrc = splitLines(rule->repSrc);
            outcome.repNew = splitLines(rule->repNew);
            const QString folder = trimBlanks(rule->folderName);
            // A blank folder name means discard, and catId is then left as RuleOutcome sets it.
            if (folder.isEmpty())
                outcome.discard = true;
            else
                outcome.catId = targetCategory(folder);
            // Only the exact value "1" turns on the comments prompt.
            outcome.prompt = rule->prompt == u"1";
            return outcome;
        }
    }
    outcome.catId = defaultCategory();
    return outcome;
}

bool RuleEngine::ruleMatches(const RuleRecord &rule, const Clip &clip) {
    // Both conditions are evaluated whatever the logic.
    const bool c1 = conditionHolds(rule.field1, rule.op1, rule.val1, clip);
    const bool c2 = conditionHolds(rule.field2, rule.op2, rule.val2, clip);
    // Logic "0" uses only the first condition; any value other than "0", "1" or "2" never matches.
    if (rule.logic == u"0")
        return c1;
    if (rule.logic == u"1")
        return c1 && c2;
    if (rule.logic == u"2")
        return c1 || c2;
    return false;
}

bool RuleEngine::conditionHolds(QStringView field, QStringView op, QStringView value,
                                const Clip &clip) {
    if (field.size() != 1)
        return false;
    const char16_t code = field[0].unicode();
    // Fields "4" to "7" compare the clip kind's number with the field digit; op and value are not
    // used.
    if (code >= u'4' && code <= u'7')
        return int(clip.kind) == code - u'0';

    const QString *subject = nullptr;
    switch (code) {
    case u'0':
        subject = &clip.text;
        break;
    case u'1':
        subject = &clip.title;
        break;
    case u'2':
        subject = &clip.url;
        break;
    case u'3':
        subject = &clip.name;
        break;
    default:
        return false;
    }
    const QString v = asciiUpper(trimBlanks(value));
    const QString s = asciiUpper(*subject);
    // The value is trimmed and both sides are upper-cased. Op "0" is contains, which never holds
    // for an empty value; "1" is does not contain, which always holds for one; "2" and "3" compare
    // the whole texts for equal and unequal.
    if (op == u"0")
        return !v.isEmpty() && s.contains(v);
    if (op == u"1")
        return v.isEmpty() || !s.contains(v);
    if (op == u"2")
        return v == s;
    if (op == u"3")
        return v != s;
    return false;
}

QString RuleEngine::applyReplacements(const QString &text, const QStringList &repSrc,
                                      const QStringList &repNew, QStringList *errors) {
    QElapsedTimer clock;
    clock.start();
    QString result = text;
    for (qsizetype i = 0; i < repSrc.size(); ++i) {
        QString error;
        // A search line without a replacement line is reported and skipped; a failed pair never
        // stops the pairs after it.
        if (i >= repNew.size())
            error = u"no replacement line"_s;
        else if (replaceAll(result, repSrc[i], repNew[i], clock, error))
            continue;
        if (errors)
            errors->append(u"Search string %1 (\"%2\"): %3"_s.arg(i + 1).arg(repSrc[i], error));
    }
    return result;
}

qint64 RuleEngine::defaultCategory() const {
    // The callback, when set, takes precedence over the setting; a setting that is not a valid id
    // gives 0.
    if (m_defaultCategoryId)
        return m_defaultCategoryId();
    return parseId(trimBlanks(m_settings.get(u"DefCat40"_s))).value_or(0);
}

qint64 RuleEngine::targetCategory(const QString &folderName) const {
    // The folder name must be the numeric id of a category the store reports as present; anything
    // else falls back to the default.
    const std::optional<qint64> id = parseId(folderName);
    // A lookup that cannot run counts as no such category.
    if (id && CategoryRecord::presence(m_store, *id) == CategoryRecord::Presence::Present)
        return *id;
    return defaultCategory();
}

} // namespace vb
