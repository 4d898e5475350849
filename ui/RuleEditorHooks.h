#pragma once

#include "store/RuleRecord.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vb {

// Categories a rule can file clips into, as (id, name), in display order.
using RuleCategories = QList<QPair<qint64, QString>>;
// Search patterns with their replacement templates, in order.
using ReplacementPairs = QList<QPair<QString, QString>>;

// The interactions of the rule editor's dialogs. Hooks left empty use the
// standard message boxes and open the next dialog modally; tests replace
// them.
struct RuleEditorHooks {
    std::function<void(QWidget *parent, const QString &text)> showError;
    // A yes/no question; true for yes.
    std::function<bool(QWidget *parent, const QString &text)> confirm;
    // Creates a category and returns it, or nothing when the user cancelled.
    // Without it the "New Category" button is disabled.
    std::function<std::optional<QPair<qint64, QString>>(QWidget *parent)> newCategory;
    // Edits one rule; `otherNames` are the names it must not take. Nothing
    // when the user cancelled.
    std::function<std::optional<RuleRecord>(QWidget *parent, const RuleRecord &rule,
                                            const RuleCategories &categories,
                                            const QStringList &otherNames)>
        editRule;
    // Edits the replacement pairs; nothing when the user cancelled.
    std::function<std::optional<ReplacementPairs>(QWidget *parent, const ReplacementPairs &pairs)>
        editReplacements;
};

} // namespace vb
