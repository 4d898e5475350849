#include "ui/TextColumnOrder.h"

#include "ui/RadixOrder.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace vb {

namespace {

// Texts are copied into blocks of this many code units (a longer text gets
// a block of its own): 2 MB, a huge page where the kernel offers them, so
// that the hundreds of megabytes a million long names take cost a few
// hundred page faults rather than many thousands.
constexpr size_t kBlockUnits = size_t(1) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

char16_t *allocateBlock(size_t units) {
    const size_t bytes = (units * sizeof(char16_t) + kHugePage - 1) / kHugePage * kHugePage;
    void *block = std::aligned_alloc(kHugePage, bytes);
    if (!block)
        throw std::bad_alloc();
    madvise(block, bytes, MADV_HUGEPAGE); // only a hint: plain pages without it
    return static_cast<char16_t *>(block);
}

} // namespace

void TextColumnOrder::BlockFree::operator()(char16_t *block) const {
    std::free(block);
}

TextColumnOrder::TextColumnOrder(size_t rows, ShownText shown)
    : m_shown(std::move(shown))
    , m_distinctOfRow(rows, 0) {
    // Room for every row's text to be distinct without growing (untouched
    // room costs address space only); the table at most half full.
    m_texts.reserve(rows + 1);
    m_hashes.reserve(rows + 1);
    m_starts.reserve(rows + 1);
    m_upperOf.reserve(rows + 1);
    size_t slots = 1024;
    while (slots < 2 * (rows + 1))
        slots *= 2;
    m_table.assign(slots, 0);
    intern({}); // distinct 0: the empty text of rows never given
}

void TextColumnOrder::setText(size_t row, QStringView stored) {
    m_distinctOfRow[row] = intern(stored);
}

QStringView TextColumnOrder::keptText(QStringView stored) {
    const auto size = static_cast<size_t>(stored.size());
    if (size == 0)
        return {};
    if (m_blocks.empty() || m_blockUsed + size > m_blockSize) {
        m_blockSize = std::max(kBlockUnits, size);
        m_blocks.emplace_back(allocateBlock(m_blockSize));
        m_blockUsed = 0;
    }
    char16_t *kept = m_blocks.back().get() + m_blockUsed;
    std::memcpy(kept, stored.utf16(), size * sizeof(char16_t));
    m_blockUsed += size;
    return QStringView(kept, stored.size());
}

quint32 TextColumnOrder::intern(QStringView stored) {
    const size_t hash = qHash(stored, 0);
    const size_t mask = m_table.size() - 1;
    size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const quint32 entry = m_table[slot];
        if (entry == 0)
            break;
        const quint32 distinct = entry - 1;
        if (m_hashes[distinct] == hash && m_texts[distinct] == stored)
            return distinct;
    }
    const auto distinct = static_cast<quint32>(m_texts.size());
    m_texts.push_back(keptText(stored));
    m_hashes.push_back(hash);
    m_upperOf.push_back(-1);
    if (m_shown || !stored.isValidUtf16()) {
        const QString text = stored.toString();
        m_upperOf.back() = static_cast<qint32>(m_upperTexts.size());
        m_upperTexts.push_back((m_shown ? m_shown(text) : text).toUpper());
    }
    // The first chunk is read now, while the text is at hand.
    UpperCaseUnits units = unitsOf(distinct);
    m_starts.push_back(nextChunk(distinct, units));
    // Kept at most half full, so probes stay short.
    if (m_texts.size() * 2 > m_table.size())
        growTable();
    else
        m_table[slot] = distinct + 1;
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

UpperCaseUnits TextColumnOrder::unitsOf(quint32 distinct) {
    const qint32 upper = m_upperOf[distinct];
    if (upper >= 0)
        return UpperCaseUnits(m_upperTexts[static_cast<size_t>(upper)]);
    return UpperCaseUnits(m_texts[distinct], m_caseMap);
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

void TextColumnOrder::rankTied(std::span<Reading> tied, std::vector<quint64> &rankOf,
                               quint64 &nextRank) {
    // Chunk after chunk until the texts part or end: a run of long texts
    // that start alike is read once, not once per comparison. Each reader
    // moves on in place, so a run that still ties is ranked where it lies.
    for (Reading &reading : tied)
        reading.chunk = nextChunk(reading.chunk.distinct, reading.units);
    std::sort(tied.begin(), tied.end(),
              [](const Reading &a, const Reading &b) { return a.chunk < b.chunk; });
    for (size_t first = 0; first < tied.size();) {
        size_t end = first + 1;
        while (end < tied.size() && tied[end].chunk.sameText(tied[first].chunk))
            ++end;
        if (end - first > 1 && tied[first].chunk.units == kChunkUnits) {
            rankTied(tied.subspan(first, end - first), rankOf, nextRank);
        } else {
            for (size_t index = first; index < end; ++index)
                rankOf[tied[index].chunk.distinct] = nextRank;
            ++nextRank;
        }
        first = end;
    }
}

std::vector<quint64> TextColumnOrder::rowRanks() {
    const size_t distinctCount = m_texts.size();
    m_table = {};
    m_hashes = {};
    std::vector<Chunk> starts = std::move(m_starts);
    std::sort(starts.begin(), starts.end());
    std::vector<quint64> rankOf(distinctCount);
    quint64 nextRank = 0;
    std::vector<Reading> tied;
    for (size_t first = 0; first < distinctCount;) {
        size_t end = first + 1;
        while (end < distinctCount && starts[end].sameText(starts[first]))
            ++end;
        if (end - first > 1 && starts[first].units == kChunkUnits) {
            // Texts whose first chunks tie read on past them.
            tied.clear();
            for (size_t index = first; index < end; ++index) {
                Reading reading{starts[index], unitsOf(starts[index].distinct)};
                nextChunk(reading.chunk.distinct, reading.units);
                tied.push_back(reading);
            }
            rankTied(tied, rankOf, nextRank);
        } else {
            for (size_t index = first; index < end; ++index)
                rankOf[starts[index].distinct] = nextRank;
            ++nextRank;
        }
        first = end;
    }
    starts = {};
    std::vector<quint64> ranks(m_distinctOfRow.size());
    for (size_t row = 0; row < ranks.size(); ++row)
        ranks[row] = rankOf[m_distinctOfRow[row]];
    return ranks;
}

std::vector<int> TextColumnOrder::order(bool descending) {
    std::vector<quint64> keys = rowRanks();
    if (descending) {
        // Ranks are dense from 0, so the last one is the largest.
        const quint64 lastRank = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
        for (quint64 &key : keys)
            key = lastRank - key;
    }
    return stableOrderByKey(keys);
}

} // namespace vb
