#pragma once

#include "ui/UpperCaseUnits.h"

#include <QString>

#include <array>
#include <functional>
#include <span>
#include <vector>

namespace vb {

// Orders the rows of a list by a column of long, mostly distinct texts (the
// clip names) exactly as TextColumnOrder does, upper-cased and compared code
// unit by code unit with equal texts keeping their rows' order, but without
// keeping the texts: only each row's upper-cased first kPrefixUnits code
// units are kept, packed into integers. Rows whose starts tie and go on
// past them are the only ones whose whole texts are read again, through
// the reader order() is given, and ranked by a TextColumnOrder.
//
// A column of a million names of a hundred and more characters would
// otherwise copy hundreds of megabytes only to look at their first few
// dozen units.
class TextPrefixOrder {
public:
    // Hands the stored texts of `rows` to `give`, each at most once and in
    // any order; a row not handed sorts among its ties as the empty text.
    using Give = std::function<void(int row, QStringView stored)>;
    using TextReader = std::function<void(std::span<const int> rows, const Give &give)>;

    explicit TextPrefixOrder(size_t rows);

    // The stored text of `row` (it need last only for the call); a row never
    // given sorts as the empty text.
    void setText(size_t row, QStringView stored);
    // The rows in sorted order, ascending or descending; equal texts keep
    // their rows' order either way. Ends the object's use.
    std::vector<int> order(bool descending, const TextReader &readTexts);

private:
    static constexpr quint32 kPrefixUnits = 32;
    static constexpr size_t kWords = kPrefixUnits / 4;
    // A row's upper-cased start, packed so that integers compare as the code
    // units do (zeros after the text's end), and how many units it has:
    // kPrefixUnits + 1 when the text goes on past them.
    struct Entry {
        std::array<quint64, kWords> packed{};
        quint32 units = 0;
        qint32 row = 0;
        bool sameStart(const Entry &other) const {
            return packed == other.packed && units == other.units;
        }
    };

    std::vector<Entry> m_entries;
    UpperCaseMap m_caseMap;
};

} // namespace vb
