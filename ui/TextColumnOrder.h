#pragma once

#include "ui/UpperCaseUnits.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace vb {

// Orders the rows of a list by one text column the way the list sorts
// texts: upper-cased (QString::toUpper) and compared code unit by code unit,
// rows with equal texts keeping their order.
//
// Built for a million rows: each distinct stored text is kept once (a
// column such as Window or Type repeats a few texts all down the list), the
// distinct texts are ordered by a packed, upper-cased start of
// kChunkUnits code units, and only texts whose starts tie are compared
// further, upper-cased a character at a time as they are read. The rows then
// take their text's rank in one radix sort.
class TextColumnOrder {
public:
    // Turns a stored text into the text the list shows and sorts by; empty
    // for the stored text itself.
    using ShownText = std::function<QString(const QString &stored)>;

    explicit TextColumnOrder(size_t rows, ShownText shown = {});

    // The stored text of `row` (UTF-8, as the store hands it); a row never
    // given sorts as the empty text.
    void setText(size_t row, QUtf8StringView stored);
    // The rows in sorted order, ascending or descending; equal texts keep
    // their rows' order either way.
    std::vector<int> order(bool descending);

private:
    static constexpr qsizetype kChunkUnits = 12;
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
    static Chunk nextChunk(quint32 distinct, UpperCaseUnits &units);
    // Ranks texts whose chunks so far all tie, reading on from where their
    // readers stand; texts equal to the end share a rank.
    void rankTied(std::vector<Reading> tied, std::vector<quint64> &rankOf, quint64 &nextRank);

    quint32 intern(QByteArrayView bytes);
    void growTable();
    QUtf8StringView storedText(quint32 distinct) const;
    // The upper-cased code units of a distinct text, one at a time.
    UpperCaseUnits unitsOf(quint32 distinct);

    ShownText m_shown;
    std::vector<quint32> m_distinctOfRow;
    // The distinct stored texts, one after another, and where each starts.
    std::vector<char> m_bytes;
    std::vector<size_t> m_offsets;
    std::vector<size_t> m_hashes;
    // Open addressing over distinct index + 1 (0 for an empty slot).
    std::vector<quint32> m_table;
    // Whole upper-cased texts, made only for a text shown otherwise than
    // stored, or stored as UTF-8 that does not decode cleanly.
    std::vector<QString> m_upper;
    std::vector<bool> m_upperMade;
    UpperCaseMap m_caseMap;
};

} // namespace vb
