#pragma once

// What the desktop tests of the program share: running X clients, waiting
// for the desktop to settle, a private home for the program, and a terminal
// of known title in front to copy from.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

namespace vb::test {

// What an X client prints (trimmed); empty when it fails or hangs.
inline QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Polls until `condition` holds or `ms` pass; the answer is the condition's last value.
template <typename Condition> bool pollUntil(Condition condition, int ms = 15000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

// The first visible window whose title matches the xdotool pattern; empty for none.
inline QString visibleWindow(const QString &titlePattern) {
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), titlePattern})
        .split(u'\n', Qt::SkipEmptyParts)
        .value(0);
}

inline QString visibleMainWindow() {
    return visibleWindow(QStringLiteral("^Vellumbox$"));
}

// A private home for the program: its own config, data, cache and runtime
// folders, so every test starts as a new user would.
class ProgramHome {
public:
    ProgramHome() {
        for (const char *folder : {"config", "data", "cache", "runtime"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString database() const { return path(QStringLiteral("data/Vellumbox/vellumbox.db3")); }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

    // Starts the program in this home (not waiting for its window).
    void launch(QProcess &program, const QStringList &arguments = {}) const {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VB_PROGRAM), arguments);
    }

private:
    QTemporaryDir m_dir;
};

// Ends a process politely, then for good.
inline void stopProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A D-Bus session bus of the test's own (dbus-daemon): nothing else on it
// answers for the desktop services a test stands in for. Ended with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return;
        QByteArray printed;
        while (!printed.contains('\n') && m_daemon.waitForReadyRead(10000))
            printed += m_daemon.readAllStandardOutput();
        m_address = QString::fromUtf8(printed).trimmed();
    }
    ~PrivateSessionBus() { stopProcess(m_daemon); }

    // Empty when the daemon did not start or printed no address.
    QString address() const { return m_address; }

    // `base` with this bus as the session bus.
    QProcessEnvironment environment(QProcessEnvironment base) const {
        base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return base;
    }

private:
    QProcess m_daemon;
    QString m_address;
};

// An xterm titled "Capture Source" brought to the front: the window the
// copies that follow come from, whose title their clips carry. Returns its
// window, or empty when it could not be brought forward.
inline QString startSourceTerminal(QProcess &terminal) {
    terminal.start(QStringLiteral("xterm"),
                   {QStringLiteral("-title"), QStringLiteral("Capture Source"),
                    QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("120")});
    QString window;
    if (!pollUntil([&] {
            return !(window = visibleWindow(QStringLiteral("^Capture Source$"))).isEmpty();
        }))
        return {};
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    if (!pollUntil([&] {
            return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}) ==
                   window;
        }))
        return {};
    return window;
}

// Programs that own the clipboard for a test, each serving one copy until
// another program takes the selection; all of them are ended with the object.
class ClipboardOwners {
public:
    ~ClipboardOwners() {
        for (auto &owner : m_owners) {
            owner->kill();
            owner->waitForFinished(5000);
        }
    }

    // xclip serving `input` as the given xclip arguments say (its parent
    // exits once it owns the selection; the child serves). False when it
    // did not get that far.
    bool copyWithXclip(const QStringList &arguments, const QByteArray &input) {
        auto owner = std::make_unique<QProcess>();
        owner->start(QStringLiteral("xclip"),
                     QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} +
                         arguments);
        if (!owner->waitForStarted(5000))
            return false;
        owner->write(input);
        owner->closeWriteChannel();
        const bool owned = owner->waitForFinished(5000);
        m_owners.push_back(std::move(owner));
        return owned;
    }

    bool copyText(const QByteArray &text) {
        return copyWithXclip({QStringLiteral("-t"), QStringLiteral("UTF8_STRING")}, text);
    }

    // The tests' own owner offering several targets at once, each TARGET=FILE;
    // it prints "request TARGET" for every request it answers.
    QProcess *copyTargets(const QStringList &offers) {
        auto owner = std::make_unique<QProcess>();
        owner->start(QStringLiteral(VB_CLIP_OWNER), offers);
        if (!owner->waitForReadyRead(10000) || !owner->readAllStandardOutput().contains("ready"))
            return nullptr;
        m_owners.push_back(std::move(owner));
        return m_owners.back().get();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_owners;
};

} // namespace vb::test
