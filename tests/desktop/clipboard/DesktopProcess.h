#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vb::test {

using namespace std::chrono_literals;

// Runs Qt's event loop until `condition` holds (true) or `timeout` passes
// (false). The clipboard backend answers and notifies only from the loop.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 10s);

// A helper program of the tests (xclip, the tests' clipboard owner) that
// runs while the object lives; it is killed at the end.
class DesktopProcess {
public:
    enum class Input { Close, KeepOpen };
    // Starts `program`; `input` is written to its standard input, which is
    // then closed unless `mode` keeps it open (see closeInput()).
    DesktopProcess(const QString &program, const QStringList &arguments,
                   const QByteArray &input = {}, Input mode = Input::Close);
    ~DesktopProcess();
    DesktopProcess(const DesktopProcess &) = delete;
    DesktopProcess &operator=(const DesktopProcess &) = delete;

    bool started() const { return m_started; }
    // Closes the program's standard input.
    void closeInput();
    // Everything it has printed so far.
    QByteArray output();
    // Runs the event loop until the output contains `text`.
    bool waitForOutput(const QByteArray &text, std::chrono::milliseconds timeout = 10s);
    // Runs the event loop until the program has exited.
    bool waitForExit(std::chrono::milliseconds timeout = 10s);
    // The exit code once the program has exited normally; -1 otherwise.
    int exitCode() const;
    // Kills the program at once (its X connection closes without a goodbye).
    void kill();

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    bool m_started = false;
};

// What `xclip -o -selection clipboard -t TARGET` prints, read while the event
// loop runs (the program's own clipboard answers from it); nullopt when
// xclip fails or does not finish in time.
std::optional<QByteArray> readWithXclip(const QByteArray &target);

// The current owner of `selection` (0: none), asked on a connection of its own.
quint32 selectionOwner(const char *selection);
quint32 clipboardOwner();

} // namespace vb::test
