/*
 * Tests the clipboard monitor in both of its ways of hearing changes: the format listener, which
 * the fixture uses by default, and the viewer chain, which ViewerChainTest forces by turning the
 * listener off. The format-listener tests cover the skip flag against an update with no change and
 * the clipboard manager role. The chain tests check that each change is passed to the next viewer
 * exactly once, whatever the capture outcome. They also check that joins, departures, reconnect
 * and stop keep the chain whole. LogCapture installs a Qt message handler so that a test can read
 * what the monitor logs.
 */
#include "CaptureFixture.h"

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using FormatListenerTest = CaptureFixture;

// Counts the DrawClipboard messages, the change notices passed along the viewer chain.
int drawCount(const QList<ClipboardMessage> &messages) {
    return int(std::count_if(messages.cbegin(), messages.cend(), [](const ClipboardMessage &m) {
        return m.type == ClipboardMessage::DrawClipboard;
    }));
}

TEST_F(FormatListenerTest, RepeatedSequenceCapturesNothingAndLowersTheSkipFlag) {
    EXPECT_TRUE(monitor.isUsingFormatListener());
    EXPECT_FALSE(monitor.isViewerChainInUse());
    copyText(u"once"_s);
    // With the last text cleared, a text match cannot be what stops this update; only the
    // unchanged sequence can.
    flags.lastClipText.clear();
    flags.skipNextCapture = true;
    // An update is posted with no clipboard change behind it, so its sequence is the same as for
    // 'once'.
    desktop.clipboard().postToApplication({ClipboardMessage::ClipboardUpdate});
    desktop.deliverPending();
    EXPECT_EQ(rows().size(), 1);
    EXPECT_FALSE(flags.skipNextCapture);
    EXPECT_EQ(engine.copyCount(), 1);
    EXPECT_TRUE(desktop.clipboard().sentMessages().isEmpty());

    // A raised flag with no change behind it waits for the next change.
    flags.skipNextCapture = true;
    // The raised flag swallows this real change, and the next copy is stored as usual.
    copyText(u"own write"_s);
    EXPECT_EQ(rows().size(), 1);
    copyText(u"twice"_s);
    EXPECT_EQ(rows().size(), 2);
}

// Collects the log messages written while it lives.
class LogCapture {
public:
    LogCapture() {
        // The Qt handler is a plain function with no context, so the list is reached through a
        // static pointer; only one LogCapture can collect at a time.
        s_messages = &m_messages;
        m_previous = qInstallMessageHandler(&LogCapture::collect);
    }
    // Restores the earlier handler and drops the pointer, so later messages are not written into a
    // list that no longer exists.
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_messages = nullptr;
    }
    // Not copyable, because a copy would not own the list that the static pointer addresses.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    const QStringList &messages() const { return m_messages; }

private:
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message) {
        if (s_messages)
            s_messages->append(message);
    }
    static inline QStringList *s_messages = nullptr;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

// The clipboard manager role is held while the monitor runs; a role another
// manager holds is left to it, with a word in the log, and capture goes on.
TEST_F(FormatListenerTest, ManagerRoleIsHeldWhileRunningUnlessAnotherManagerHasIt) {
    SimClipboard &clipboard = desktop.clipboard();
    EXPECT_TRUE(clipboard.holdsManagerRole());
    monitor.stop();
    EXPECT_FALSE(clipboard.holdsManagerRole());

    clipboard.setManagerHeldByOtherProgram(true);
    {
        // This block ends before the second LogCapture below installs its own handler.
        LogCapture log;
        monitor.start();
        // Starting while another program is the manager logs exactly one message and still starts.
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().front().contains(u"another program is the clipboard manager"_s))
            << log.messages().front().toStdString();
    }
    EXPECT_TRUE(monitor.isRunning());
    EXPECT_FALSE(clipboard.holdsManagerRole());
    copyText(u"captured all the same"_s);
    EXPECT_EQ(rows().size(), 1);
    monitor.stop();

    // A backend without the role: nothing is claimed, and nothing to say.
    clipboard.setManagerHeldByOtherProgram(false);
    clipboard.setManagerRoleAvailable(false);
    LogCapture log;
    monitor.start();
    EXPECT_FALSE(clipboard.holdsManagerRole());
    EXPECT_TRUE(log.messages().isEmpty());
}

// The viewer chain, joined behind another viewer.
class ViewerChainTest : public CaptureFixture {
protected:
    ViewerChainTest() {
        // Stopping first lets start fall back to the viewer chain once the format listener is
        // unavailable. The other viewer joins first, so the program joins ahead of it and other
        // becomes its next viewer.
        monitor.stop();
        desktop.clipboard().setFormatListenerAvailable(false);
        other = desktop.clipboard().addViewer();
        desktop.deliverPending();
        monitor.start();
        desktop.deliverPending(); // the join notification
        // The messages from joining are cleared so that the cases count only change notices.
        desktop.clipboard().clearViewerMessages();
    }
    WindowHandle other = 0;
};

TEST_F(ViewerChainTest, EveryChangeIsPassedOnExactlyOnce) {
    EXPECT_TRUE(monitor.isViewerChainInUse());
    EXPECT_EQ(monitor.nextViewer(), other);
    EXPECT_EQ(desktop.clipboard().firstViewer(), desktop.clipboard().applicationWindow());

    RuleRecord broken;
    broken.name = u"broken"_s;
    broken.field1 = u"0"_s, broken.op1 = u"0"_s, broken.val1 = u"fail"_s;
    broken.folderName = u"1"_s;
    // The replacement pattern '(' is unbalanced, so a clip matching 'fail' makes storing go wrong,
    // which gives the failed case.
    broken.repSrc = u"("_s;
    broken.repNew = u"x"_s;
    addRule(broken);

    const struct {
        const char *what;
        std::function<void()> before;
        QString text;
    } cases[] = {
        {"captured", [] {}, u"A"_s},
        {"duplicate", [] {}, u"A"_s},
        {"refused by the gate", [this] { flags.skipNextCapture = true; }, u"B"_s},
        {"capture off", [this] { host.captureOn = false; }, u"C"_s},
        {"failed", [this] { host.captureOn = true; }, u"fail"_s},
    };
    // The cases share state and run in order: the duplicate repeats 'A', and capture stays off
    // until the failed case turns it back on. Whatever the outcome, other must get exactly one
    // notice.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        desktop.clipboard().clearViewerMessages();
        c.before();
        copyText(c.text);
        EXPECT_EQ(drawCount(desktop.clipboard().viewerMessages(other)), 1);
    }
    // Of the five copies, only the first 'A' is stored.
    EXPECT_EQ(rows().size(), 1);
    EXPECT_FALSE(desktop.clipboard().chainLoopDetected());
}

TEST_F(ViewerChainTest, ChainChangesKeepTheChainWhole) {
    // Each new viewer joins at the head of the chain, ahead of the program.
    const WindowHandle third = desktop.clipboard().addViewer(); // joins before the program
    desktop.deliverPending();
    WindowHandle after = desktop.clipboard().addViewer(); // and another in front
    desktop.deliverPending();
    desktop.clipboard().clearViewerMessages();

    // A viewer in front of the program leaves: the message passes on (the
    // program's next is not leaving), and the program rejoins at the head.
    desktop.clipboard().removeViewer(after);
    desktop.deliverPending();
    EXPECT_EQ(desktop.clipboard().firstViewer(), desktop.clipboard().applicationWindow());

    // The program's next leaves: its successor becomes the next.
    const WindowHandle next = monitor.nextViewer();
    desktop.clipboard().removeViewer(next);
    desktop.deliverPending();
    EXPECT_NE(monitor.nextViewer(), next);
    desktop.clipboard().clearViewerMessages();
    copyText(u"still heard"_s);
    EXPECT_EQ(rows().size(), 1);
    // Which of other and third remains depends on the rejoin, so the notices are summed over both
    // and must total one.
    int reached = 0;
    for (const WindowHandle viewer : {other, third})
        reached += drawCount(desktop.clipboard().viewerMessages(viewer));
    EXPECT_EQ(reached, 1) << "only the remaining viewer hears the change, once";
    EXPECT_FALSE(desktop.clipboard().chainLoopDetected());
}

TEST_F(ViewerChainTest, ReconnectRepairsABrokenChainAndStopLeavesIt) {
    // Reconnecting puts the program back at the head, with other again as its next viewer.
    monitor.reconnect();
    desktop.deliverPending();
    EXPECT_EQ(desktop.clipboard().firstViewer(), desktop.clipboard().applicationWindow());
    EXPECT_EQ(monitor.nextViewer(), other);
    // Stopping takes the program out of the chain, leaving other at the head, and no later copy is
    // stored.
    monitor.stop();
    EXPECT_EQ(desktop.clipboard().firstViewer(), other);
    copyText(u"after stop"_s);
    EXPECT_TRUE(rows().isEmpty());
}

} // namespace
