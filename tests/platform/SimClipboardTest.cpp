/*
 * Drives the simulated clipboard through a ChainMember, which follows the viewer-chain rules on
 * the program's side: each DrawClipboard is counted and forwarded to the remembered next viewer,
 * and each ChangeCbChain either splices out the program's successor or is forwarded before the
 * program leaves and rejoins at the head. The chain tests build viewers around it and check who
 * hears each change, how leaving, broken, vanished and doubly joined viewers affect the chain, and
 * that loops are caught. The remaining tests cover the format listener, immediate delivery,
 * refused capabilities and writes, and snapshots under deadlines, refusals and secret content.
 * Messages are queued until deliverPending or a keyboard flush pumps them.
 */
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace vb {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Found by argument-dependent lookup from QList and gtest.
bool operator==(const ClipboardMessage &a, const ClipboardMessage &b) {
    // Compares only type, removed and next, which is all the expected message lists in these tests
    // specify.
    return a.type == b.type && a.removed == b.removed && a.next == b.next;
}

void PrintTo(const ClipboardMessage &m, std::ostream *out) {
    // The array is indexed by the enum value, so its order must match the order of
    // ClipboardMessage's types.
    static const char *const names[] = {"ClipboardUpdate", "DrawClipboard", "ChangeCbChain"};
    *out << names[m.type];
    if (m.type == ClipboardMessage::ChangeCbChain)
        *out << "(removed " << m.removed << ", next " << m.next << ")";
}

namespace {

using Messages = QList<ClipboardMessage>;

ClipboardContent textContent(const QString &text) {
    ClipboardContent content;
    content.text = text;
    return content;
}

// Only ChangeCbChain carries removed and next, so these expected messages leave both at zero.
const ClipboardMessage kDraw{ClipboardMessage::DrawClipboard, 0, 0};
const ClipboardMessage kUpdate{ClipboardMessage::ClipboardUpdate, 0, 0};

// A well-behaved member of the viewer chain on the program's side: passes
// every DrawClipboard on, keeps its next viewer across ChangeCbChain and then
// leaves and rejoins.
class ChainMember {
public:
    // The handler captures this, so every message posted or sent to the application window ends up
    // in handle().
    explicit ChainMember(SimClipboard &clipboard)
        : m_clipboard(clipboard) {
        clipboard.setMessageHandler([this](const ClipboardMessage &m) { handle(m); });
    }
    // Joining puts the program at the head of the chain; setClipboardViewer returns the previous
    // head, which becomes the window each DrawClipboard is forwarded to.
    void join() { next = m_clipboard.setClipboardViewer(); }
    // Leaves the chain with the remembered next, then joins again, so the program becomes the head
    // once more and next is refreshed from whatever the head was at that moment.
    void reconnect() {
        m_clipboard.changeClipboardChain(next);
        join();
    }

    WindowHandle next = 0;
    int changesSeen = 0;

private:
    void handle(const ClipboardMessage &m) {
        if (m.type == ClipboardMessage::ChangeCbChain) {
            // If the leaver is the program's own successor, its successor is spliced in; otherwise
            // the notice is forwarded so the leaver's predecessor further down can relink. A next
            // of zero means the program is last and nobody is left to tell.
            if (m.removed == next)
                next = m.next;
            else if (next != 0)
                m_clipboard.sendChangeCbChain(next, m.removed, m.next);
            // Every ChangeCbChain ends in a rejoin, which is why removing a viewer can leave the
            // program at the head with a different next.
            reconnect();
        } else if (m.type == ClipboardMessage::DrawClipboard) {
            // Counted before forwarding, so the count reflects what reached the program even when
            // a later viewer breaks the chain.
            ++changesSeen;
            if (next != 0)
                m_clipboard.sendDrawClipboard(next);
        }
    }

    SimClipboard &m_clipboard;
};

class ViewerChainTest : public ::testing::Test {
protected:
    // Chain after construction: program -> later -> earlier.
    ViewerChainTest() {
        earlier = clipboard.addViewer();
        later = clipboard.addViewer();
        program.join();
        desktop.deliverPending(); // the joining notifications
        // Clearing the logs and the counter after the joins lets each test count only the messages
        // its own actions cause.
        clipboard.clearViewerMessages();
        program.changesSeen = 0;
    }

    // One copy in another program, heard by everyone; the counts start afresh.
    void copyElsewhere() {
        clipboard.clearViewerMessages();
        program.changesSeen = 0;
        clipboard.setFromOtherProgram({.text = u"copy"_s});
        // setFromOtherProgram only queues the notification; no viewer hears anything until the
        // queue is pumped here.
        desktop.deliverPending();
    }

    SimDesktop desktop;
    // desktop is declared first, so it is constructed before this reference and program use it.
    SimClipboard &clipboard = desktop.clipboard();
    ChainMember program{clipboard};
    // Set in the constructor body; zero is what ChainMember treats as the end of the chain.
    WindowHandle earlier = 0, later = 0;
};

TEST_F(ViewerChainTest, EveryViewerHearsEachChangeOnce) {
    EXPECT_EQ(program.next, later);
    // upstream joins ahead of the program, giving the chain upstream -> program -> later ->
    // earlier; its join notification reaches the program when delivered.
    const WindowHandle upstream = clipboard.addViewer();
    desktop.deliverPending();
    EXPECT_EQ(program.changesSeen, 1); // passed on by the viewer that joined

    copyElsewhere();
    EXPECT_EQ(clipboard.viewerMessages(upstream), Messages{kDraw});
    EXPECT_EQ(program.changesSeen, 1);
    EXPECT_EQ(clipboard.viewerMessages(later), Messages{kDraw});
    EXPECT_EQ(clipboard.viewerMessages(earlier), Messages{kDraw});
    // A window that received the same change twice would show as a loop here.
    EXPECT_FALSE(clipboard.chainLoopDetected());
}

TEST_F(ViewerChainTest, NotificationWaitsForThePump) {
    clipboard.setFromOtherProgram({.text = u"copy"_s});
    EXPECT_EQ(program.changesSeen, 0);
    // Flushing the synthetic keyboard input runs the same message pump, so the queued
    // DrawClipboard is delivered here.
    desktop.keyboard().flush();
    EXPECT_EQ(program.changesSeen, 1);
}

TEST_F(ViewerChainTest, NextViewerLeavingIsReplacedByItsSuccessor) {
    const WindowHandle upstream = clipboard.addViewer();
    desktop.deliverPending();
    clipboard.clearViewerMessages();

    clipboard.removeViewer(later);
    // Reached the program through the viewer above it; the program did not
    // pass it on (it names the program's next), then left and rejoined.
    const ClipboardMessage leaving{ClipboardMessage::ChangeCbChain, later, earlier};
    EXPECT_EQ(clipboard.applicationMessages(), Messages{leaving});
    EXPECT_TRUE(clipboard.viewerMessages(earlier).isEmpty());
    // Leaving made upstream the head, so rejoining returned upstream as next; the program's
    // earlier splice of earlier was then handed over to upstream.
    EXPECT_EQ(program.next, upstream);
    // After the rejoin the chain is program -> upstream -> earlier, with later gone.
    EXPECT_EQ(clipboard.firstViewer(), clipboard.applicationWindow());
    EXPECT_EQ(clipboard.viewerNext(upstream), earlier);

    desktop.deliverPending(); // the rejoining notification
    copyElsewhere();
    EXPECT_EQ(program.changesSeen, 1);
    EXPECT_EQ(clipboard.viewerMessages(upstream), Messages{kDraw});
    EXPECT_EQ(clipboard.viewerMessages(earlier), Messages{kDraw});
    EXPECT_TRUE(clipboard.viewerMessages(later).isEmpty());
}

TEST_F(ViewerChainTest, OtherViewerLeavingIsPassedOnUnchanged) {
    clipboard.removeViewer(earlier);
    const ClipboardMessage leaving{ClipboardMessage::ChangeCbChain, earlier, 0};
    // earlier was last in the chain and the program is not its predecessor, so the program
    // forwards the notice to later, whose next becomes 0.
    EXPECT_EQ(clipboard.viewerMessages(later).first(), leaving);
    EXPECT_EQ(clipboard.viewerNext(later), 0u);

    desktop.deliverPending();
    copyElsewhere();
    EXPECT_EQ(program.changesSeen, 1);
    EXPECT_EQ(clipboard.viewerMessages(later), Messages{kDraw});
    EXPECT_TRUE(clipboard.viewerMessages(earlier).isEmpty());
}

TEST_F(ViewerChainTest, BrokenViewerCutsOffTheRest) {
    // later still receives each DrawClipboard but does not forward it, so earlier, behind it,
    // hears nothing.
    clipboard.setViewerPassesOn(later, false);
    copyElsewhere();
    EXPECT_EQ(program.changesSeen, 1);
    EXPECT_EQ(clipboard.viewerMessages(later), Messages{kDraw});
    EXPECT_TRUE(clipboard.viewerMessages(earlier).isEmpty());
}

TEST_F(ViewerChainTest, VanishedFirstViewerBreaksTheChainUntilReconnect) {
    const WindowHandle upstream = clipboard.addViewer();
    desktop.deliverPending();
    // vanishViewer takes upstream away without any ChangeCbChain, so the head of the chain is gone
    // and no notification reaches the program.
    clipboard.vanishViewer(upstream);
    copyElsewhere();
    EXPECT_EQ(program.changesSeen, 0);

    // Rejoining makes the program the first viewer again, but the system no
    // longer knows the viewers after it: they stay cut off until they rejoin.
    program.reconnect();
    desktop.deliverPending();
    copyElsewhere();
    EXPECT_EQ(program.changesSeen, 1);
    // The head the rejoin replaced was gone, so join returned 0 and the program now ends the
    // chain.
    EXPECT_EQ(program.next, 0u);
    EXPECT_TRUE(clipboard.viewerMessages(later).isEmpty());
}

TEST_F(ViewerChainTest, JoiningTwiceWithoutLeavingLoopsAndIsCaught) {
    program.join(); // now its own next
    copyElsewhere();
    // The program forwards each DrawClipboard to itself; the simulator reports this loop and the
    // test still finishes.
    EXPECT_TRUE(clipboard.chainLoopDetected());
}

TEST(SimClipboardTest, FormatListenerHearsEveryChangeInOrder) {
    SimDesktop desktop;
    SimClipboard &clipboard = desktop.clipboard();
    QList<quint32> sequences;
    clipboard.setMessageHandler([&](const ClipboardMessage &m) {
        EXPECT_EQ(m.type, ClipboardMessage::ClipboardUpdate);
        // The sequence number is read when the message is handled, not when it was posted, which
        // makes both entries below equal.
        sequences.append(clipboard.sequenceNumber());
    });
    ASSERT_TRUE(clipboard.addFormatListener());

    const quint32 start = clipboard.sequenceNumber();
    clipboard.setFromOtherProgram({.text = u"one"_s});
    // The program's own write also counts as a change, makes the application window the owner and
    // posts an update to its listener.
    ASSERT_TRUE(clipboard.write(textContent(u"own"_s)));
    EXPECT_EQ(clipboard.owner(), clipboard.applicationWindow());
    EXPECT_TRUE(sequences.isEmpty());
    desktop.deliverPending();
    // Both were heard after the second change: the sequence is read when
    // the message is handled.
    EXPECT_EQ(sequences, (QList<quint32>{start + 2, start + 2}));

    // postToApplication queues a message without changing the clipboard, so the third entry still
    // reads start + 2.
    clipboard.postToApplication(kUpdate); // a repeat with no change behind it
    desktop.deliverPending();
    EXPECT_EQ(sequences.size(), 3);
    EXPECT_EQ(sequences.last(), start + 2);
    EXPECT_TRUE(clipboard.sentMessages().isEmpty());

    // Once the listener is removed a change posts nothing, so the count stays at three.
    clipboard.removeFormatListener();
    clipboard.setFromOtherProgram({.text = u"unheard"_s});
    desktop.deliverPending();
    EXPECT_EQ(sequences.size(), 3);
}

TEST(SimClipboardTest, ImmediateDeliveryNotifiesInsideTheWrite) {
    SimDesktop desktop;
    bool skipFlag = false, capturedOwnWrite = false;
    desktop.clipboard().setMessageHandler([&](const ClipboardMessage &) {
        capturedOwnWrite = !skipFlag;
        skipFlag = false;
    });
    desktop.clipboard().addFormatListener();
    // With immediate delivery the handler runs inside write(), before it returns, so setting
    // skipFlag afterwards cannot affect the result.
    desktop.messages().setImmediate(true);
    desktop.clipboard().write(textContent(u"own"_s));
    skipFlag = true; // too late
    EXPECT_TRUE(capturedOwnWrite);
}

TEST(SimClipboardTest, MissingCapabilitiesAndRefusedWrite) {
    SimDesktop desktop;
    SimClipboard &clipboard = desktop.clipboard();
    // Each capability can be switched off to reach the code paths where the platform does not
    // offer it.
    clipboard.setFormatListenerAvailable(false);
    EXPECT_FALSE(clipboard.addFormatListener());
    clipboard.setViewerChainAvailable(false);
    EXPECT_FALSE(clipboard.hasViewerChain());

    clipboard.setFromOtherProgram({.text = u"theirs"_s});
    const quint32 sequence = clipboard.sequenceNumber();
    // A refused write returns false and changes neither the sequence number nor the content of the
    // other program.
    clipboard.setWriteRefused(true);
    EXPECT_FALSE(clipboard.write(textContent(u"ours"_s)));
    EXPECT_EQ(clipboard.sequenceNumber(), sequence);
    EXPECT_EQ(clipboard.content().text, u"theirs"_s);
}

// FileList is not among the wanted formats, so a snapshot shows an offered but unwanted format
// left unread.
const ClipboardFormats kWanted = {ClipboardFormat::UnicodeText, ClipboardFormat::RichText,
                                  ClipboardFormat::Html};

TEST(SimClipboardTest, SnapshotReadsWantedFormatsThatAreOffered) {
    SimDesktop desktop;
    SimClipboard &clipboard = desktop.clipboard();
    clipboard.setFromOtherProgram({.text = u"t"_s,
                                   .html = "<b>h</b>",
                                   .files = QStringList{u"/tmp/a"_s},
                                   .refused = {ClipboardFormat::RichText}});
    const ClipboardSnapshot s = clipboard.snapshot(kWanted, 100ms);
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(s.sequence, clipboard.sequenceNumber());
    // offered lists every format the owner advertises, the refused RichText and unwanted FileList
    // included, in the order the simulator reports them.
    EXPECT_EQ(s.offered, (ClipboardFormats{ClipboardFormat::UnicodeText, ClipboardFormat::Html,
                                           ClipboardFormat::FileList, ClipboardFormat::RichText}));
    EXPECT_EQ(s.text, u"t"_s);
    EXPECT_EQ(s.html, QByteArray("<b>h</b>"));
    EXPECT_FALSE(s.richText); // refused
    EXPECT_FALSE(s.files);    // not wanted
}

TEST(SimClipboardTest, OwnerThatStopsAnsweringLeavesTheSnapshotIncompleteAtTheDeadline) {
    SimDesktop desktop;
    SimClipboard &clipboard = desktop.clipboard();
    const SimClipboardContent hangsAfterText{
        .text = u"t"_s, .richText = "{\\rtf1}", .html = "h", .answeredRequests = 2};
    clipboard.setFromOtherProgram(hangsAfterText);
    ClipboardSnapshot s = clipboard.snapshot(kWanted, 250ms);
    EXPECT_FALSE(s.complete);
    EXPECT_EQ(s.text, u"t"_s); // read in time, kept
    EXPECT_FALSE(s.richText);
    // The snapshot waited out its whole 250 ms deadline before giving up on the rich text.
    EXPECT_EQ(clipboard.lastWait(), 250ms);
    // It never answers again.
    EXPECT_TRUE(clipboard.offeredFormats(250ms).isEmpty());

    // A slow owner: the list and two formats fit into the deadline.
    clipboard.setFromOtherProgram(
        {.text = u"t"_s, .richText = "r", .html = "h", .answerDelay = 30ms});
    // At 30 ms per answer the 100 ms deadline fits three answers, the format list, text and rich
    // text; the html answer would only arrive at 120 ms.
    s = clipboard.snapshot(kWanted, 100ms);
    EXPECT_FALSE(s.complete);
    EXPECT_TRUE(s.text && s.richText && !s.html);
    EXPECT_EQ(clipboard.lastWait(), 100ms);
}

TEST(SimClipboardTest, SecretYieldsOnlyItsMark) {
    SimDesktop desktop;
    desktop.clipboard().setFromOtherProgram({.text = u"hunter2"_s, .secret = true});
    // Secret content is flagged and only plain text is advertised, and the snapshot does not read
    // the text itself.
    const ClipboardSnapshot s = desktop.clipboard().snapshot(kWanted, 100ms);
    EXPECT_TRUE(s.secret);
    EXPECT_EQ(s.offered, ClipboardFormats{ClipboardFormat::UnicodeText});
    EXPECT_FALSE(s.text);
}

} // namespace
} // namespace vb
