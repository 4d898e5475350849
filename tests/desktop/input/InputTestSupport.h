#pragma once

#include "platform/PlatformTypes.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vb {
class WindowSystem;
}

namespace vb::test {

// Polls `condition` while Qt's events run, for at most `timeoutMs`.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// Runs a command line tool (xdotool, setxkbmap, xclip) to its end; true when
// it exits with 0.
bool runTool(const QString &program, const QStringList &arguments);
// Runs a tool and gives what it wrote to its standard output.
QByteArray toolOutput(const QString &program, const QStringList &arguments);

// The first visible top-level window with exactly this title; 0 when none
// appears in time.
WindowHandle waitForWindow(WindowSystem &windows, const QString &title, int timeoutMs = 15000);

// An X client started for one test and ended with it.
class Client {
public:
    Client(const QString &program, const QStringList &arguments);
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// The tests' own text window (tools/text_window): a plain-text editor that
// keeps what it received in a file.
class TextWindow {
public:
    TextWindow(WindowSystem &windows, const QString &title);
    ~TextWindow();
    TextWindow(const TextWindow &) = delete;
    TextWindow &operator=(const TextWindow &) = delete;
    WindowHandle window() const { return m_window; }
    // What the editor holds now.
    QString text() const;
    // Waits until the editor holds `expected`; false on timeout.
    bool waitForText(const QString &expected, int timeoutMs = 15000) const;

private:
    QString m_file;
    std::unique_ptr<Client> m_client;
    WindowHandle m_window = 0;
};

} // namespace vb::test
