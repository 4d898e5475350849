// The running program's menu bar and toolbar as the desktop sees them: read
// through the accessibility bus (AT-SPI, as a screen reader reads them),
// each menu opened as a user opens it, and compared with the tables the
// window's layout test uses.

#include "ProgramSession.h"
#include "ui/MenuTables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A session bus of the test's own with the accessibility bus started on it,
// so the program registers its windows there as it starts.
class AccessibilityBus {
public:
    AccessibilityBus() {
        if (m_bus.address().isEmpty())
            return;
        QProcess send;
        send.setProcessEnvironment(m_bus.environment(QProcessEnvironment::systemEnvironment()));
        send.start(u"dbus-send"_s, {u"--session"_s, u"--print-reply"_s, u"--dest=org.a11y.Bus"_s,
                                    u"/org/a11y/bus"_s, u"org.a11y.Bus.GetAddress"_s});
        m_ready = send.waitForFinished(15000) && send.exitCode() == 0;
    }

    bool isReady() const { return m_ready; }

    // `base` with this bus as the session bus and Qt's accessibility on.
    QProcessEnvironment environment(const QProcessEnvironment &base) const {
        QProcessEnvironment environment = m_bus.environment(base);
        environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        return environment;
    }

private:
    PrivateSessionBus m_bus;
    bool m_ready = false;
};

// "Ctrl+N" for a table's shortcut; the bus spells them as Qt's portable text.
QString keyText(const QKeySequence &key) {
    return key.toString(QKeySequence::PortableText);
}

// One line per entry: "-" for a separator, else the caption without its
// mnemonic marker and, where the table names a shortcut, " (shortcut)".
QStringList expectedLines(const QList<MenuEntry> &entries, bool withKeys) {
    QStringList lines;
    for (const MenuEntry &entry : entries) {
        QString line = entry.caption == u"-" ? entry.caption : QString(entry.caption).remove(u'&');
        if (withKeys && !entry.key.isEmpty())
            line += u" ("_s + keyText(entry.key) + u')';
        lines << line;
    }
    return lines;
}

QStringList actualLines(const QJsonArray &items, const QList<MenuEntry> &table,
                        const QString &nameField) {
    QStringList lines;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        if (item.value(u"separator"_s).toBool()) {
            lines << u"-"_s;
            continue;
        }
        QString line = item.value(nameField).toString();
        if (i < table.size() && !table[i].key.isEmpty())
            line += u" ("_s + item.value(u"key"_s).toString() + u')';
        lines << line;
    }
    return lines;
}

TEST(MenusOnTheDesktop, TheMenuBarAndToolbarHoldEveryEntryInOrder) {
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady()) << "no accessibility bus (dbus-daemon, at-spi2-core)";
    ProgramHome home;
    QProcess program;
    program.setProcessEnvironment(bus.environment(home.environment()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VB_PROGRAM), {});
    ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); }, 30000));

    QProcess walker;
    walker.setProcessEnvironment(bus.environment(home.environment()));
    walker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    walker.start(QStringLiteral(VB_ACCESSIBLE_MENUS), {u"Vellumbox"_s, u"30"_s});
    ASSERT_TRUE(walker.waitForFinished(120000));
    ASSERT_EQ(walker.exitCode(), 0);
    const QJsonObject read = QJsonDocument::fromJson(walker.readAllStandardOutput()).object();
    stopProcess(program);

    const QJsonArray menus = read.value(u"menus"_s).toArray();
    const QList<MenuTable> tables = menuBarTables();
    QStringList titles, expectedTitles;
    for (const QJsonValue &menu : menus)
        titles << menu.toObject().value(u"name"_s).toString();
    for (const MenuTable &table : tables)
        expectedTitles << QString(table.title).remove(u'&');
    ASSERT_EQ(titles, expectedTitles);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        EXPECT_EQ(actualLines(menus[i].toObject().value(u"items"_s).toArray(), tables[i].entries,
                              u"name"_s)
                      .join(u" | "_s)
                      .toStdString(),
                  expectedLines(tables[i].entries, true).join(u" | "_s).toStdString());
    }
    // Toolbar buttons by their tooltips.
    EXPECT_EQ(actualLines(read.value(u"toolbar"_s).toArray(), {}, u"tooltip"_s)
                  .join(u" | "_s)
                  .toStdString(),
              expectedLines(toolbarEntries(), false).join(u" | "_s).toStdString());
}

} // namespace
