/*
 * Helpers for the desktop input tests. waitUntil polls a condition while pumping Qt events, and
 * waitForWindow uses it to find a visible top-level window with an exact title. runTool and
 * toolOutput run an external program to its end within 30 seconds, and kill it on timeout. Client
 * owns a started process and stops it when destroyed, first with terminate and then with kill.
 * TextWindow starts the VB_TEXT_WINDOW program with a title and a fresh temporary file path, then
 * reads that file to learn what the editor holds.
 */
#include "InputTestSupport.h"

#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

namespace vb::test {

// Events are pumped before each check so queued notices can reach the condition. The deadline is
// tested after the check, so the condition runs at least once even when timeoutMs is 0.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

bool runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // On timeout the child is killed and waited for before false is returned, so no process
    // outlives the call.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // A crash counts as failure even when the exit code happens to read 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray toolOutput(const QString &program, const QStringList &arguments) {
    QProcess process;
    // Only standard output is captured; standard error still reaches the test's own stream.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        // A timeout gives an empty array, the same answer as a tool that printed nothing.
        return {};
    }
    return process.readAllStandardOutput();
}

WindowHandle waitForWindow(WindowSystem &windows, const QString &title, int timeoutMs) {
    // Stays 0 if the wait times out; otherwise the first match in topLevelWindows() order is kept.
    WindowHandle found = 0;
    waitUntil(
        [&] {
            for (const WindowHandle window : windows.topLevelWindows()) {
                if (windows.windowTitle(window) == title && windows.isWindowVisible(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

Client::Client(const QString &program, const QStringList &arguments) {
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(program, arguments);
    // Waiting here means processId() already holds the child's id when the constructor returns.
    m_process.waitForStarted();
}

Client::~Client() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // The process gets 5 seconds to end after terminate before it is killed.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

// A UUID in the name gives each text window its own file in the temporary directory.
TextWindow::TextWindow(WindowSystem &windows, const QString &title)
    : m_file(QDir::temp().filePath(QStringLiteral("vb-text-window-") +
                                   QUuid::createUuid().toString(QUuid::WithoutBraces))) {
    m_client = std::make_unique<Client>(QStringLiteral(VB_TEXT_WINDOW), QStringList{title, m_file});
    m_window = waitForWindow(windows, title);
}

TextWindow::~TextWindow() {
    // The client is ended before the file is removed, so nothing writes to the file after removal.
    m_client.reset();
    QFile::remove(m_file);
}

QString TextWindow::text() const {
    QFile file(m_file);
    // A missing or unreadable file gives an empty string, the same answer as an empty editor.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool TextWindow::waitForText(const QString &expected, int timeoutMs) const {
    return waitUntil([&] { return text() == expected; }, timeoutMs);
}

} // namespace vb::test
