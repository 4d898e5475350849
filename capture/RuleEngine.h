#pragma once

#include "capture/CaptureKind.h"
#include "capture/RuleOutcome.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace vb {

class ClipStore;
class SettingsStore;
struct RuleRecord;

// The user's rules for incoming clips. Every evaluation reads the rule order
// (setting RuleSeq) and the RULES rows afresh; the engine itself holds only
// the on/off switch, which starts on and is not persisted.
class RuleEngine {
public:
    // What the conditions look at.
    struct Clip {
        QString name;
        QString title; // source window title
        QString url;
        QString text;
        CaptureKind kind = CaptureKind::None;
    };

    // Longest text a replacement may produce; a pair whose result would be
    // longer is not applied.
    static constexpr qsizetype kMaxReplacementLength = 16 * 1024 * 1024;

    // `defaultCategoryId` gives the id of the category that receives clips
    // no rule files elsewhere (the main window holds it); without it the
    // setting DefCat40 is read. The store and settings must outlive the
    // engine.
    RuleEngine(ClipStore &store, SettingsStore &settings,
               std::function<qint64()> defaultCategoryId = {});

    // The "Rules Enabled" switch: while off, every clip goes to the default
    // category.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // Tries the rules in order and returns the first match's actions, or
    // the default category when none matches. A matching rule with an empty
    // FolderName discards the clip. A FolderName that is not the id of an
    // existing category (the category was deleted, or the row holds
    // something else) files the clip in the default category instead, so
    // the clip neither vanishes into a category nobody can see nor reaches
    // SQL as text. A step failure on the database throws StoreError.
    RuleOutcome evaluate(const QString &name, const QString &title, const QString &url,
                         const QString &clipText, CaptureKind kind) const;
    RuleOutcome evaluate(const Clip &clip) const;

    // Whether one rule's conditions hold for the clip (Logic "0", "1", "2";
    // any other Logic never matches).
    static bool ruleMatches(const RuleRecord &rule, const Clip &clip);
    // One condition. Text fields ("0" to "3") compare the trimmed,
    // ASCII-upper-cased value with the ASCII-upper-cased (untrimmed)
    // subject; type fields ("4" to "7") hold when the clip's kind equals the
    // field's code. Unknown codes are false.
    static bool conditionHolds(QStringView field, QStringView op, QStringView value,
                               const Clip &clip);

    // Applies each search pattern in turn to the result of the previous
    // one, replacing every non-empty match, left to right, by its expanded
    // template. A pair that cannot be applied (the pattern does not compile,
    // a search reaches its limits or the time budget, the result would be
    // too long, or the pattern has no template line) is skipped: it
    // replaces nothing and its reason is appended to `errors` when given.
    static QString applyReplacements(const QString &text, const QStringList &repSrc,
                                     const QStringList &repNew, QStringList *errors = nullptr);

private:
    qint64 defaultCategory() const;
    // The id FolderName names when it is the decimal id of an existing
    // category, else the default category.
    qint64 targetCategory(const QString &folderName) const;

    ClipStore &m_store;
    SettingsStore &m_settings;
    std::function<qint64()> m_defaultCategoryId;
    bool m_enabled = true;
};

} // namespace vb
