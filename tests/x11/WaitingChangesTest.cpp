/*
 * Checks a queue of clipboard changes held under two bounds: the first number limits how many
 * changes it holds, the second limits their bytes. Each test pushes changes built by the helper
 * below and takes them back in sequence order. bytes() counts two bytes per text character and
 * nothing for an entry with no change read. push() returns how many older entries it touched to
 * get back within bounds: over the byte bound the oldest keep their entry but lose their content,
 * and over the count bound the oldest leave the queue.
 */
#include "platform/x11/WaitingChanges.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// A change read with `chars` characters of text (2 bytes each).
WaitingChanges::Taken changeWithText(quint32 sequence, qsizetype chars) {
    ClipboardChange change;
    change.snapshot = ClipboardSnapshot{};
    change.snapshot->sequence = sequence;
    change.snapshot->offered = {ClipboardFormat::UnicodeText};
    change.snapshot->text = QString(chars, u'x');
    // Foreground and title are derived from the sequence, so a change stripped of its content can
    // still be matched to its source.
    change.foreground = 100 + sequence;
    change.foregroundTitle = u"window %1"_s.arg(sequence);
    // The sequence number travels beside a shared const change, so an entry can carry a number
    // with a null change.
    return {sequence, std::make_shared<const ClipboardChange>(std::move(change))};
}

TEST(WaitingChangesTest, ChangesComeOutOldestFirstWithinTheBounds) {
    // Two 100-character texts are 200 bytes each, which gives the 400 checked below, while the
    // null entry adds nothing.
    WaitingChanges waiting({3, 1000});
    EXPECT_EQ(waiting.push(changeWithText(1, 100)), 0);
    EXPECT_EQ(waiting.push({2, nullptr}), 0); // numbered, nothing read
    EXPECT_EQ(waiting.push(changeWithText(3, 100)), 0);
    EXPECT_EQ(waiting.bytes(), 400);
    for (const quint32 sequence : {1u, 2u, 3u}) {
        const auto taken = waiting.take();
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->sequence, sequence);
        EXPECT_EQ(bool(taken->change), sequence != 2);
    }
    EXPECT_FALSE(waiting.take());
    EXPECT_EQ(waiting.bytes(), 0);
}

TEST(WaitingChangesTest, OverTheMemoryBoundTheOldestGiveUpTheirContentFirst) {
    WaitingChanges waiting({100, 1000});
    // 300 characters are 600 bytes, and 100 characters are 200 bytes.
    EXPECT_EQ(waiting.push(changeWithText(1, 300)), 0);
    EXPECT_EQ(waiting.push(changeWithText(2, 100)), 0);
    EXPECT_EQ(waiting.push(changeWithText(3, 300)), 1); // 1400 bytes: the first goes
    // 1400 bytes less the first change's 600 leaves 800, under the bound of 1000.
    EXPECT_EQ(waiting.bytes(), 800);
    // Stripping keeps the entry, so all three remain.
    EXPECT_EQ(waiting.size(), 3);

    const auto first = waiting.take();
    ASSERT_TRUE(first && first->change && first->change->snapshot);
    EXPECT_EQ(first->sequence, 1u);
    EXPECT_FALSE(first->change->snapshot->complete);
    EXPECT_FALSE(first->change->snapshot->text);
    EXPECT_TRUE(first->change->snapshot->offered.isEmpty());
    EXPECT_EQ(first->change->foregroundTitle, u"window 1"_s) << "the source stays";
    EXPECT_EQ(waiting.take()->change->snapshot->text->size(), 100);
    EXPECT_EQ(waiting.take()->change->snapshot->text->size(), 300);

    // A change larger than the bound alone keeps nothing either.
    EXPECT_EQ(waiting.push(changeWithText(4, 600)), 1);
    // 600 characters are 1200 bytes, over the bound on their own, so the change is stripped when
    // it arrives; the takes above had emptied the queue, leaving 0 bytes.
    EXPECT_EQ(waiting.bytes(), 0);
}

TEST(WaitingChangesTest, PastTheCountTheOldestChangesGo) {
    WaitingChanges waiting({2, 1 << 20});
    EXPECT_EQ(waiting.push(changeWithText(1, 10)), 0);
    EXPECT_EQ(waiting.push(changeWithText(2, 10)), 0);
    // A third change goes past the count bound of 2, so sequence 1 leaves; the next push removes
    // sequence 2 the same way.
    EXPECT_EQ(waiting.push(changeWithText(3, 10)), 1);
    EXPECT_EQ(waiting.push(changeWithText(4, 10)), 1);
    EXPECT_EQ(waiting.size(), 2);
    // Two changes remain, each with 10 characters of 2 bytes.
    EXPECT_EQ(waiting.bytes(), 40);
    EXPECT_EQ(waiting.take()->sequence, 3u);
    EXPECT_EQ(waiting.take()->sequence, 4u);
}

} // namespace
