/*
 * Pairs each key with its position, counts all eight bytes of every key in one pass, then for each
 * byte from least significant places the items by prefix sums into scratch and swaps the two
 * buffers. Each pass keeps equal bytes in their current order, so equal keys end in input order.
 */
#include "ui/RadixOrder.h"

#include <array>
#include <cstddef>

namespace vb {

std::vector<int> stableOrderByKey(std::span<const quint64> keys) {
    struct Item {
        quint64 key;
        int position;
    };
    const size_t count = keys.size();
    std::vector<Item> items(count);
    // One pass counts every byte of every key.
    std::array<std::array<size_t, 256>, 8> counts{};
    for (size_t position = 0; position < count; ++position) {
        const quint64 key = keys[position];
        items[position] = {key, static_cast<int>(position)};
        for (size_t digit = 0; digit < 8; ++digit)
            ++counts[digit][(key >> (8 * digit)) & 0xff];
    }
    std::vector<Item> scratch(count);
    for (size_t digit = 0; digit < 8; ++digit) {
        std::array<size_t, 256> &bucket = counts[digit];
        // A byte all keys share leaves the order as it is.
        if (count == 0 || bucket[(items.front().key >> (8 * digit)) & 0xff] == count)
            continue;
        size_t start = 0;
        // Turns counts into start offsets: counts {3, 2, 0, …} become starts {0, 3, 5, …}.
        for (size_t &slot : bucket) {
            const size_t size = slot;
            slot = start;
            start += size;
        }
        for (const Item &item : items)
            scratch[bucket[(item.key >> (8 * digit)) & 0xff]++] = item;
        items.swap(scratch);
    }
    std::vector<int> order(count);
    for (size_t index = 0; index < count; ++index)
        order[index] = items[index].position;
    return order;
}

} // namespace vb
