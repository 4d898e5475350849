/*
 * Re-files the selected clips by the rules. For each row it works out a capture kind from the type
 * cell and asks the rule engine for an outcome, passing an empty clip text. When a move applies,
 * it writes the move to the store first, then reports it to the callback, then adds it to the
 * returned list.
 */
#include "capture/ClipFilter.h"

#include "capture/RuleEngine.h"
#include "store/ClipStore.h"
#include "store/ClipType.h"

namespace vb {

ClipFilter::ClipFilter(ClipStore &store, const RuleEngine &engine)
    : m_store(store)
    , m_engine(engine) {}

QList<ClipFilter::Move> ClipFilter::run(const QList<Row> &rows, qint64 shownCategoryId,
                                        qint64 defaultCategoryId,
                                        const std::function<void(const Move &)> &moved) const {
    QList<Move> moves;
    // Declared outside the loop so that a row whose type name is unknown keeps the kind set by an
    // earlier row.
    CaptureKind kind = CaptureKind::None;
    for (const Row &row : rows) {
        if (const std::optional<ClipType> type = clipTypeFromName(row.type))
            kind = static_cast<CaptureKind>(captureKind(*type));
        const RuleOutcome outcome =
            m_engine.evaluate(row.name, row.window, row.url, QString(), kind);
        if (outcome.discard || outcome.catId == shownCategoryId ||
            outcome.catId == defaultCategoryId)
            continue;
        m_store.moveClip(row.clipId, outcome.catId);
        const Move move{row.clipId, outcome.catId};
        moves.append(move);
        if (moved)
            moved(move);
    }
    return moves;
}

} // namespace vb
