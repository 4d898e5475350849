#include "ui/TextColumnOrder.h"

#include "ui/RadixOrder.h"

#include <QHashFunctions>

#include <algorithm>

namespace vb {

TextColumnOrder::TextColumnOrder(size_t rows, ShownText shown)
    : m_shown(std::move(shown))
    , m_distinctOfRow(rows, 0) {
    m_table.assign(1024, 0);
    intern({}); // distinct 0: the empty text of rows never given
}

void TextColumnOrder::setText(size_t row, QUtf8StringView stored) {
    m_distinctOfRow[row] = intern(QByteArrayView(stored.data(), stored.size()));
}

quint32 TextColumnOrder::intern(QByteArrayView bytes) {
    const size_t hash = qHash(bytes, 0);
    const size_t mask = m_table.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const quint32 entry = m_table[slot];
        if (entry == 0)
            break;
        const quint32 distinct = entry - 1;
        if (m_hashes[distinct] == hash &&
            QByteArrayView(m_bytes.data() + m_offsets[distinct],
                           qsizetype(m_offsets[distinct + 1] - m_offsets[distinct])) == bytes)
            return distinct;
    }
    const auto distinct = static_cast<quint32>(m_hashes.size());
    if (m_offsets.empty())
        m_offsets.push_back(0);
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    m_offsets.push_back(m_bytes.size());
    m_hashes.push_back(hash);
    // Kept at most half full, so probes stay short.
    if (m_hashes.size() * 2 > m_table.size())
        growTable();
    else
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
            if (m_table[slot] == 0) {
                m_table[slot] = distinct + 1;
                break;
            }
    return distinct;
}

void TextColumnOrder::growTable() {
    m_table.assign(m_table.size() * 2, 0);
    const size_t mask = m_table.size() - 1;
    for (size_t distinct = 0; distinct < m_hashes.size(); ++distinct)
        for (size_t slot = m_hashes[distinct] & mask;; slot = (slot + 1) & mask)
            if (m_table[slot] == 0) {
                m_table[slot] = static_cast<quint32>(distinct + 1);
                break;
            }
}

QUtf8StringView TextColumnOrder::storedText(quint32 distinct) const {
    return QUtf8StringView(m_bytes.data() + m_offsets[distinct],
                           qsizetype(m_offsets[distinct + 1] - m_offsets[distinct]));
}

UpperCaseUnits TextColumnOrder::unitsOf(quint32 distinct) {
    if (m_upperMade[distinct])
        return UpperCaseUnits(m_upper[distinct]);
    return UpperCaseUnits(storedText(distinct), m_caseMap);
}

TextColumnOrder::Chunk TextColumnOrder::nextChunk(quint32 distinct, UpperCaseUnits &units) {
    Chunk chunk;
    chunk.distinct = distinct;
    for (; chunk.units < kChunkUnits; ++chunk.units) {
        const int value = units.next();
        if (value < 0)
            break;
        chunk.packed[chunk.units / 4] |= quint64(value) << (48 - 16 * (chunk.units % 4));
    }
    return chunk;
}

void TextColumnOrder::rankTied(std::vector<Reading> tied, std::vector<quint64> &rankOf,
                               quint64 &nextRank) {
    // Chunk after chunk until the texts part or end (a long run of equal
    // texts is read once, not once per comparison).
    for (Reading &reading : tied)
        reading.chunk = nextChunk(reading.chunk.distinct, reading.units);
    std::sort(tied.begin(), tied.end(),
              [](const Reading &a, const Reading &b) { return a.chunk < b.chunk; });
    for (size_t first = 0; first < tied.size();) {
        size_t end = first + 1;
        while (end < tied.size() && tied[end].chunk.sameText(tied[first].chunk))
            ++end;
        if (end - first > 1 && tied[first].chunk.units == kChunkUnits) {
            rankTied(std::vector<Reading>(tied.begin() + qsizetype(first), tied.begin() + qsizetype(end)),
                     rankOf, nextRank);
        } else {
            for (size_t index = first; index < end; ++index)
                rankOf[tied[index].chunk.distinct] = nextRank;
            ++nextRank;
        }
        first = end;
    }
}

std::vector<int> TextColumnOrder::order(bool descending) {
    const size_t distinctCount = m_hashes.size();
    m_table = {};
    m_upper.assign(distinctCount, QString());
    m_upperMade.assign(distinctCount, false);
    for (size_t distinct = 0; distinct < distinctCount; ++distinct) {
        const QUtf8StringView stored = storedText(static_cast<quint32>(distinct));
        if (m_shown || !stored.isValidUtf8()) {
            const QString text = stored.toString();
            m_upper[distinct] = (m_shown ? m_shown(text) : text).toUpper();
            m_upperMade[distinct] = true;
        }
    }
    // Every text's first chunk, sorted; runs that tie read on.
    std::vector<Chunk> starts(distinctCount);
    for (size_t distinct = 0; distinct < distinctCount; ++distinct) {
        UpperCaseUnits units = unitsOf(static_cast<quint32>(distinct));
        starts[distinct] = nextChunk(static_cast<quint32>(distinct), units);
    }
    std::sort(starts.begin(), starts.end());
    std::vector<quint64> rankOf(distinctCount);
    quint64 nextRank = 0;
    for (size_t first = 0; first < distinctCount;) {
        size_t end = first + 1;
        while (end < distinctCount && starts[end].sameText(starts[first]))
            ++end;
        if (end - first > 1 && starts[first].units == kChunkUnits) {
            std::vector<Reading> tied;
            tied.reserve(end - first);
            for (size_t index = first; index < end; ++index) {
                Reading reading{starts[index], unitsOf(starts[index].distinct)};
                for (qsizetype unit = 0; unit < kChunkUnits; ++unit)
                    reading.units.next();
                tied.push_back(reading);
            }
            rankTied(std::move(tied), rankOf, nextRank);
        } else {
            for (size_t index = first; index < end; ++index)
                rankOf[starts[index].distinct] = nextRank;
            ++nextRank;
        }
        first = end;
    }
    starts = {};
    const quint64 lastRank = nextRank - 1;
    std::vector<quint64> keys(m_distinctOfRow.size());
    for (size_t row = 0; row < keys.size(); ++row) {
        const quint64 ofRow = rankOf[m_distinctOfRow[row]];
        keys[row] = descending ? lastRank - ofRow : ofRow;
    }
    return stableOrderByKey(keys);
}

} // namespace vb
