#pragma once

#include <QtGlobal>

#include <span>
#include <vector>

namespace vb {

// The positions 0 .. keys.size()-1 ordered by their keys, smallest first;
// positions with equal keys keep their order. A least-significant-digit
// radix sort: a million keys cost a few linear passes and no comparisons,
// and a byte that every key shares costs no pass at all.
std::vector<int> stableOrderByKey(std::span<const quint64> keys);

} // namespace vb
