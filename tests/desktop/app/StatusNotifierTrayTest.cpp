// The tray icon under a StatusNotifier host, as panels of most desktops show
// it: a private session bus (dbus-daemon) with a watcher and host of the
// tests' own (tray/status_notifier_host.py) on it before the program starts,
// so Qt exports the icon as a StatusNotifierItem and its menu over
// com.canonical.dbusmenu instead of docking it through XEmbed. The host reads
// the item and the menu as a panel does and sends the menu's events.

#include "ProgramSession.h"
#include "store/ClipStore.h"
#include "store/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The host's JSON lines, read with a bound on every wait.
class StatusNotifierHost {
public:
    ~StatusNotifierHost() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            stopProcess(m_process);
    }

    bool start(const QProcessEnvironment &environment) {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VB_SYSTEM_PYTHON), {QStringLiteral(VB_SNI_HOST)});
        return m_process.waitForStarted(5000) && waitFor(u"ready"_s).has_value();
    }

    // The next message of this kind (earlier ones of other kinds are kept
    // for their own waits); nothing when none came in `ms`.
    std::optional<QJsonObject> waitFor(const QString &event, int ms = 15000) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            for (auto each = m_messages.begin(); each != m_messages.end(); ++each) {
                if (each->value(u"event"_s).toString() == event) {
                    const QJsonObject found = *each;
                    m_messages.erase(each);
                    return found;
                }
                if (each->value(u"event"_s).toString() == u"error"_s)
                    ADD_FAILURE() << "host: " << each->value(u"message"_s).toString().toStdString();
            }
            std::erase_if(m_messages, [](const QJsonObject &message) {
                return message.value(u"event"_s).toString() == u"error"_s;
            });
            while (m_process.canReadLine())
                m_messages.push_back(QJsonDocument::fromJson(m_process.readLine()).object());
            if (!m_messages.empty())
                continue;
            if (deadline.hasExpired() || m_process.state() != QProcess::Running ||
                !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return m_process.canReadLine() ? waitFor(event, 0) : std::nullopt;
        }
    }

    void send(const QJsonObject &command) {
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        m_process.waitForBytesWritten(5000);
    }

    // The menu as the host sees it on opening it.
    QJsonArray menu() {
        send({{u"command"_s, u"menu"_s}});
        const std::optional<QJsonObject> answer = waitFor(u"menu"_s);
        return answer ? answer->value(u"menu"_s).toArray() : QJsonArray();
    }

    bool click(int id) {
        send({{u"command"_s, u"click"_s}, {u"id"_s, id}});
        return waitFor(u"clicked"_s).has_value();
    }

    bool activate() {
        send({{u"command"_s, u"activate"_s}});
        return waitFor(u"activated"_s).has_value();
    }

private:
    QProcess m_process;
    std::deque<QJsonObject> m_messages;
};

QJsonObject entryLabelled(const QJsonArray &menu, const QString &label) {
    for (const QJsonValue &entry : menu) {
        if (entry.toObject().value(u"label"_s).toString() == label)
            return entry.toObject();
    }
    return {};
}

class TrayUnderStatusNotifierHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // A bus of the test's own: nothing else on it answers for the tray.
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start or printed no address";
        const QProcessEnvironment environment = bus.environment(home.environment());
        ASSERT_TRUE(host.start(environment)) << "the StatusNotifier host did not start";

        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VB_PROGRAM));
        ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
        const std::optional<QJsonObject> registered = host.waitFor(u"item"_s);
        ASSERT_TRUE(registered) << "no StatusNotifierItem registered with the watcher";
        item = *registered;
    }

    void TearDown() override { stopProcess(program); }

    QString setting(const QString &key) {
        ClipStore store;
        store.open(home.database());
        SettingsStore settings(store);
        return settings.get(key);
    }

    ProgramHome home;
    PrivateSessionBus bus;
    StatusNotifierHost host;
    QProcess program;
    QJsonObject item;
};

TEST_F(TrayUnderStatusNotifierHost, TheItemCarriesTheProgramsNameIconAndTheTrayMenuInOrder) {
    const QJsonObject properties = item.value(u"properties"_s).toObject();
    EXPECT_EQ(properties.value(u"Status"_s).toString(), u"Active"_s);
    EXPECT_EQ(properties.value(u"Category"_s).toString(), u"ApplicationStatus"_s);
    EXPECT_EQ(properties.value(u"Title"_s).toString(), u"Vellumbox"_s);
    // ToolTip is (icon name, icon pixmaps, title, text).
    EXPECT_EQ(properties.value(u"ToolTip"_s).toArray().at(2).toString(), u"Vellumbox"_s);
    EXPECT_FALSE(properties.value(u"IconPixmap"_s).toArray().isEmpty())
        << "the item has no icon pictures";
    EXPECT_FALSE(properties.value(u"ItemIsMenu"_s).toBool())
        << "a left click would open the menu instead of bringing the window back";
    EXPECT_FALSE(properties.value(u"Menu"_s).toString().isEmpty());

    QStringList entries;
    for (const QJsonValue &entry : item.value(u"menu"_s).toArray()) {
        const QJsonObject each = entry.toObject();
        entries << (each.value(u"type"_s).toString() == u"separator"_s
                        ? u"-"_s
                        : each.value(u"label"_s).toString());
        EXPECT_TRUE(each.value(u"enabled"_s).toBool()) << entries.last().toStdString();
        EXPECT_TRUE(each.value(u"visible"_s).toBool()) << entries.last().toStdString();
    }
    EXPECT_EQ(entries,
              (QStringList{u"Hide Vellumbox"_s, u"Capture On"_s, u"RelayPaste On"_s,
                           u"Options ..."_s, u"Set Default Category"_s, u"-"_s, u"Capture Screen"_s,
                           u"Capture Screen Area"_s, u"-"_s, u"Exit Vellumbox"_s, u"-"_s,
                           u"Move Last Clip ..."_s, u"Copy Clip ..."_s}));
    // The two switches are check marks that show the settings.
    const QJsonArray menu = item.value(u"menu"_s).toArray();
    for (const auto &[label, state] : {std::pair{u"Capture On"_s, 1}, {u"RelayPaste On"_s, 0}}) {
        const QJsonObject entry = entryLabelled(menu, label);
        EXPECT_EQ(entry.value(u"toggle-type"_s).toString(), u"checkmark"_s) << label.toStdString();
        EXPECT_EQ(entry.value(u"toggle-state"_s).toInt(), state) << label.toStdString();
    }
}

TEST_F(TrayUnderStatusNotifierHost, ShowHideHidesAndShowsTheWindowAndActivateBringsItBack) {
    const int showHide = entryLabelled(host.menu(), u"Hide Vellumbox"_s).value(u"id"_s).toInt();
    ASSERT_NE(showHide, 0) << "no Hide Vellumbox entry while the window shows";
    ASSERT_TRUE(host.click(showHide));
    ASSERT_TRUE(pollUntil([] { return visibleMainWindow().isEmpty(); }))
        << "the window did not hide";

    // Opened again, the same entry offers to show the window.
    EXPECT_EQ(entryLabelled(host.menu(), u"Show Vellumbox"_s).value(u"id"_s).toInt(), showHide);
    ASSERT_TRUE(host.click(showHide));
    ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); }))
        << "the window did not come back";

    // A left click on the icon (the item's Activate) brings a hidden window back.
    ASSERT_TRUE(host.click(showHide));
    ASSERT_TRUE(pollUntil([] { return visibleMainWindow().isEmpty(); }));
    ASSERT_TRUE(host.activate());
    EXPECT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); }))
        << "Activate did not bring the window back";
}

TEST_F(TrayUnderStatusNotifierHost, CaptureOnSwitchesCapturingAndItsCheckMarkFollows) {
    const int captureOn = entryLabelled(host.menu(), u"Capture On"_s).value(u"id"_s).toInt();
    ASSERT_NE(captureOn, 0);
    ASSERT_TRUE(host.click(captureOn));
    ASSERT_TRUE(pollUntil([&] { return setting(u"CaptureOff"_s) == u"1"_s; }));
    EXPECT_EQ(entryLabelled(host.menu(), u"Capture On"_s).value(u"toggle-state"_s).toInt(), 0);

    ASSERT_TRUE(host.click(captureOn));
    ASSERT_TRUE(pollUntil([&] { return setting(u"CaptureOff"_s) == u"0"_s; }));
    EXPECT_EQ(entryLabelled(host.menu(), u"Capture On"_s).value(u"toggle-state"_s).toInt(), 1);
}

TEST_F(TrayUnderStatusNotifierHost, ExitEndsTheProgramAndTheItemLeavesTheBus) {
    const int exitEntry = entryLabelled(host.menu(), u"Exit Vellumbox"_s).value(u"id"_s).toInt();
    ASSERT_NE(exitEntry, 0);
    ASSERT_TRUE(host.click(exitEntry));
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program is still running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(host.waitFor(u"item-gone"_s).has_value()) << "the item outlived the program";
}

} // namespace
