#include "ui/TextPrefixOrder.h"

#include "ui/RadixOrder.h"
#include "ui/TextColumnOrder.h"

#include <algorithm>

namespace vb {

TextPrefixOrder::TextPrefixOrder(size_t rows)
    : m_entries(rows) {
    for (size_t row = 0; row < rows; ++row)
        m_entries[row].row = static_cast<qint32>(row);
}

void TextPrefixOrder::setText(size_t row, QStringView stored) {
    Entry &entry = m_entries[row];
    entry.packed = {};
    entry.units = 0;
    // Only the start is read, so only the start need be well formed (two
    // units more, for a pair that ends past it); a text with an unpaired
    // surrogate there is upper-cased by QString as a whole.
    QString upper;
    const bool wellFormed =
        stored.first(std::min<qsizetype>(stored.size(), kPrefixUnits + 2)).isValidUtf16();
    if (!wellFormed)
        upper = stored.toString().toUpper();
    UpperCaseUnits units = wellFormed ? UpperCaseUnits(stored, m_caseMap) : UpperCaseUnits(upper);
    for (; entry.units < kPrefixUnits; ++entry.units) {
        const int value = units.next();
        if (value < 0)
            return;
        entry.packed[entry.units / 4] |= quint64(value) << (48 - 16 * (entry.units % 4));
    }
    if (units.next() >= 0)
        entry.units = kPrefixUnits + 1;
}

std::vector<int> TextPrefixOrder::order(bool descending, const TextReader &readTexts) {
    const size_t count = m_entries.size();
    std::vector<Entry> sorted(count);
    {
        // A radix pass on the first word, then each run that shares it
        // sorted on the rest; the row breaks ties, so the sort is stable.
        std::vector<quint64> firstWords(count);
        for (size_t row = 0; row < count; ++row)
            firstWords[row] = m_entries[row].packed[0];
        const std::vector<int> byFirst = stableOrderByKey(firstWords);
        for (size_t position = 0; position < count; ++position)
            sorted[position] = m_entries[static_cast<size_t>(byFirst[position])];
    }
    m_entries = {};
    const auto less = [](const Entry &a, const Entry &b) {
        if (a.packed != b.packed)
            return a.packed < b.packed;
        if (a.units != b.units)
            return a.units < b.units;
        return a.row < b.row;
    };
    for (size_t first = 0; first < count;) {
        size_t end = first + 1;
        while (end < count && sorted[end].packed[0] == sorted[first].packed[0])
            ++end;
        if (end - first > 1)
            std::sort(sorted.begin() + static_cast<qsizetype>(first),
                      sorted.begin() + static_cast<qsizetype>(end), less);
        first = end;
    }

    // Rows whose starts tie and go on: their whole texts decide.
    std::vector<int> tiedRows;
    for (size_t first = 0; first < count;) {
        size_t end = first + 1;
        while (end < count && sorted[end].sameStart(sorted[first]))
            ++end;
        if (end - first > 1 && sorted[first].units > kPrefixUnits)
            for (size_t index = first; index < end; ++index)
                tiedRows.push_back(sorted[index].row);
        first = end;
    }
    std::vector<quint64> tiedRank;
    std::vector<qint32> tiedIndexOf;
    if (!tiedRows.empty()) {
        // In row order, so that equal whole texts keep their rows' order.
        std::sort(tiedRows.begin(), tiedRows.end());
        tiedIndexOf.assign(count, -1);
        for (size_t index = 0; index < tiedRows.size(); ++index)
            tiedIndexOf[static_cast<size_t>(tiedRows[index])] = static_cast<qint32>(index);
        TextColumnOrder whole(tiedRows.size());
        std::vector<bool> given(tiedRows.size(), false);
        readTexts(tiedRows, [&](int row, QStringView stored) {
            if (row < 0 || static_cast<size_t>(row) >= count)
                return;
            const qint32 index = tiedIndexOf[static_cast<size_t>(row)];
            if (index < 0 || given[static_cast<size_t>(index)])
                return;
            given[static_cast<size_t>(index)] = true;
            whole.setText(static_cast<size_t>(index), stored);
        });
        tiedRank = whole.rowRanks();
    }

    // Each row's rank: one per distinct start, and within a tied run one
    // per distinct whole text.
    std::vector<quint64> ranks(count);
    quint64 nextRank = 0;
    std::vector<std::pair<quint64, int>> run;
    for (size_t first = 0; first < count;) {
        size_t end = first + 1;
        while (end < count && sorted[end].sameStart(sorted[first]))
            ++end;
        if (end - first > 1 && sorted[first].units > kPrefixUnits) {
            run.clear();
            for (size_t index = first; index < end; ++index) {
                const int row = sorted[index].row;
                run.emplace_back(
                    tiedRank[static_cast<size_t>(tiedIndexOf[static_cast<size_t>(row)])], row);
            }
            std::sort(run.begin(), run.end());
            for (size_t index = 0; index < run.size(); ++index) {
                if (index > 0 && run[index].first != run[index - 1].first)
                    ++nextRank;
                ranks[static_cast<size_t>(run[index].second)] = nextRank;
            }
        } else {
            for (size_t index = first; index < end; ++index)
                ranks[static_cast<size_t>(sorted[index].row)] = nextRank;
        }
        ++nextRank;
        first = end;
    }
    sorted = {};
    if (descending)
        for (quint64 &rank : ranks)
            rank = nextRank - 1 - rank;
    return stableOrderByKey(ranks);
}

} // namespace vb
