#pragma once

#include "ui/UpperCaseUnits.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vb {

// Orders the rows of a list by one text column the way the list sorts
// texts: upper-cased (QString::toUpper) and compared code unit by code unit,
// rows with equal texts keeping their order.
//
// Built for a million rows: each distinct stored text is kept once (a
// column such as Window or Type repeats a few texts all down the list) with
// its upper-cased first kChunkUnits code units packed into integers, made
// while the text is handed in. The distinct texts are sorted by those; only
// texts whose starts tie are read further, a chunk at a time, upper-cased as
// they are read. The rows then take their text's rank in one radix sort.
class TextColumnOrder {
public:
    // Turns a stored text into the text the list shows and sorts by; empty
    // for the stored text itself.
    using ShownText = std::function<QString(const QString &stored)>;

    explicit TextColumnOrder(size_t rows, ShownText shown = {});

    // The stored text of `row` (it need last only for the call); a row never
    // given sorts as the empty text.
    void setText(size_t row, QStringView stored);
    // The rows in sorted order, ascending or descending; equal texts keep
    // their rows' order either way.
    std::vector<int> order(bool descending);
    // Each row's rank among the texts, smallest text 0, equal texts sharing
    // a rank. Like order(), it ends the object's use.
    std::vector<quint64> rowRanks();

private:
    static constexpr quint32 kChunkUnits = 12;
    // The next kChunkUnits upper-cased code units of a distinct text, packed
    // so that integers compare as the code units do (zeros after the text's
    // end), and how many of them the text has: fewer than kChunkUnits only
    // when it ends there.
    struct Chunk {
        std::array<quint64, 3> packed{};
        quint32 units = 0;
        quint32 distinct = 0;
        bool operator<(const Chunk &other) const {
            return packed != other.packed ? packed < other.packed : units < other.units;
        }
        bool sameText(const Chunk &other) const {
            return packed == other.packed && units == other.units;
        }
    };
    // A text being read chunk by chunk.
    struct Reading {
        Chunk chunk;
        UpperCaseUnits units;
    };

    quint32 intern(QStringView stored);
    void growTable();
    QStringView keptText(QStringView stored);
    UpperCaseUnits unitsOf(quint32 distinct);
    static Chunk nextChunk(quint32 distinct, UpperCaseUnits &units);
    // Ranks texts whose chunks so far all tie, reading on from where their
    // readers stand; texts equal to the end share a rank.
    void rankTied(std::span<Reading> tied, std::vector<quint64> &rankOf, quint64 &nextRank);

    ShownText m_shown;
    std::vector<quint32> m_distinctOfRow;
    // The distinct stored texts, copied into large blocks (never moved once
    // kept), their hashes and first chunks.
    struct BlockFree {
        void operator()(char16_t *block) const;
    };
    std::vector<std::unique_ptr<char16_t[], BlockFree>> m_blocks;
    size_t m_blockUsed = 0;
    size_t m_blockSize = 0;
    std::vector<QStringView> m_texts;
    std::vector<size_t> m_hashes;
    std::vector<Chunk> m_starts;
    // Open addressing over distinct index + 1 (0 for an empty slot).
    std::vector<quint32> m_table;
    // Whole upper-cased texts, made only for a text shown otherwise than
    // stored, or one with an unpaired surrogate.
    std::vector<QString> m_upperTexts;
    std::vector<qint32> m_upperOf;
    UpperCaseMap m_caseMap;
};

} // namespace vb
