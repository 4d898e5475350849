// The program as the desktop's clipboard manager: a copy can still be pasted
// after the program that made it has exited.

#include "ProgramSession.h"
#include "desktop/clipboard/DesktopProcess.h"
#include "store/ClipStore.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QString pasted() {
    return runTool(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s});
}

// The title of an X window, as xprop reports it ("WM_NAME(STRING) = ...").
QString windowName(quint32 window) {
    return runTool(u"xprop"_s, {u"-id"_s, QString::number(window), u"WM_NAME"_s});
}

// A clipboard manager of the test's own that holds CLIPBOARD_MANAGER while
// it lives (and answers nothing).
class OtherManager {
public:
    OtherManager()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection))
            return;
        const char name[] = "CLIPBOARD_MANAGER";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        if (!atom)
            return;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window,
                          xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root, 0, 0, 1,
                          1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(m_connection);
    }
    ~OtherManager() { xcb_disconnect(m_connection); }
    OtherManager(const OtherManager &) = delete;
    OtherManager &operator=(const OtherManager &) = delete;

    quint32 window() const { return m_window; }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_NONE;
};

class ClipboardManagerOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_EQ(selectionOwner("CLIPBOARD_MANAGER"), 0u) << "a manager is left over";
    }

    void TearDown() override {
        stopProcess(copier);
        stopProcess(terminal);
        stopProcess(program);
    }

    // Ends the program the way a session does.
    void terminateProgram() {
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end on SIGTERM";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    ProgramHome home;
    QProcess program;
    QProcess copier;
    QProcess terminal;
};

// As a new user meets it: a copy made in a Qt program (which hands its data
// to the clipboard manager when it exits) is pasted after that program quit.
TEST_F(ClipboardManagerOnTheDesktop, ACopyIsPastedAfterTheProgramThatMadeItExits) {
    home.launch(program);
    ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
    quint32 manager = 0;
    EXPECT_TRUE(pollUntil([&] { return (manager = selectionOwner("CLIPBOARD_MANAGER")) != 0; }))
        << "nobody is the clipboard manager while the program runs";
    if (manager != 0) {
        EXPECT_TRUE(windowName(manager).contains(u"\"Vellumbox clipboard\""_s))
            << windowName(manager).toStdString();
    }

    const QString text = u"copied in a program that quits: Gr\u00fc\u00dfe \u20ac"_s;
    copier.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copier.start(QStringLiteral(VB_QT_COPY), {text});
    ASSERT_TRUE(copier.waitForReadyRead(10000));
    ASSERT_TRUE(copier.readAllStandardOutput().contains("ready"));
    EXPECT_EQ(pasted(), text) << "the copy is not on the clipboard while its program runs";

    // Closing its input ends the copying program.
    copier.closeWriteChannel();
    ASSERT_TRUE(copier.waitForFinished(15000));
    EXPECT_EQ(copier.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copier.exitCode(), 0);
    EXPECT_TRUE(pollUntil([&] { return pasted() == text; }, 5000))
        << "after the copying program exited the clipboard holds \"" << pasted().toStdString()
        << "\"";

    // At its end the program gives the role up.
    terminateProgram();
    EXPECT_EQ(selectionOwner("CLIPBOARD_MANAGER"), 0u);
}

// A manager that runs already keeps the role; the program says so in its log
// and captures as ever.
TEST_F(ClipboardManagerOnTheDesktop, AnotherManagerKeepsTheRoleAndCaptureGoesOn) {
    OtherManager other;
    ASSERT_NE(other.window(), 0u);
    ASSERT_TRUE(pollUntil([&] { return selectionOwner("CLIPBOARD_MANAGER") == other.window(); }));

    // Launched by hand, to read what it logs.
    program.setProcessEnvironment(home.environment());
    program.start(QStringLiteral(VB_PROGRAM));
    ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
    ASSERT_FALSE(startSourceTerminal(terminal).isEmpty())
        << "the source window did not come to the front";
    ClipboardOwners owners;
    ASSERT_TRUE(owners.copyText("captured beside another manager"));
    const auto stored = [&] {
        ClipStore store;
        store.open(home.database());
        Cursor cursor = store.query(u"SELECT Name FROM CLIPDATA"_s);
        while (cursor.step())
            if (cursor.text(0) == u"captured beside another manager"_s)
                return true;
        return false;
    };
    EXPECT_TRUE(pollUntil(stored)) << "the copy was not captured";
    EXPECT_EQ(selectionOwner("CLIPBOARD_MANAGER"), other.window());

    terminateProgram();
    const QString log = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(log.contains(u"another program is the clipboard manager"_s)) << log.toStdString();
    EXPECT_EQ(selectionOwner("CLIPBOARD_MANAGER"), other.window())
        << "the program's exit took the role from the other manager";
}

} // namespace
