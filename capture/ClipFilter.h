#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vb {

class ClipStore;
class RuleEngine;

// Re-files stored clips by the rules ("Filter Selected Clips"). Only the
// category of a matching rule is applied: its comments, replacements and
// paste window are ignored, and the clip's stored text is not read (text
// conditions see an empty text, so "contains" never holds for them and
// "does not contain" always does).
class ClipFilter {
public:
    // One selected row of the clip list, as its cells show it.
    struct Row {
        qint64 clipId = 0;
        QString name;
        QString window;
        QString type;
        QString url;
    };
    // A clip the filter filed elsewhere.
    struct Move {
        qint64 clipId = 0;
        qint64 catId = 0;
        bool operator==(const Move &) const = default;
    };

    // The store and engine must outlive the filter.
    ClipFilter(ClipStore &store, const RuleEngine &engine);

    // Evaluates the rules for each row in order and moves the clip to the
    // outcome's category unless the rule discards it or that category is
    // the shown one or the default one. A row whose type is none of the five
    // clip types is tested as the previous row's kind (none for the first).
    //
    // `moved` runs after each move is written, so the caller can drop the
    // row from its list at once. A move the store refuses throws StoreError:
    // the moves before it stay written (and reported to `moved`), the rows
    // after it are not examined. Returns the moves in row order.
    QList<Move> run(const QList<Row> &rows, qint64 shownCategoryId, qint64 defaultCategoryId,
                    const std::function<void(const Move &)> &moved = {}) const;

private:
    ClipStore &m_store;
    const RuleEngine &m_engine;
};

} // namespace vb
