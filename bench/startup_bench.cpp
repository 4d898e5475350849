// How long Vellumbox takes to start and to end, with an empty database.
// Run by hand on a private desktop, after building the program:
//
//   tests/desktop/run-with-xvfb.sh <build>/bench/startup_bench <build>/app/vellumbox [rounds]
//
// Each round starts the program in a fresh home (the first start creates the
// data directory, the database and its settings), ends it with SIGTERM, then
// starts it again over the database it made (an ordinary start) and ends it
// again. Start-up is timed from spawning the process until its main window
// is mapped and viewable; shutdown from SIGTERM until the process has exited
// (the close sequence: layout and start count saved, database closed).
// Idle memory is the process's resident and proportional set sizes a second
// after its window showed, on the ordinary start (the web tab never opened).
//
// With VB_BENCH_STARTUP_DB naming a database (e.g. one of a million clips
// from vb_generate_db --one-category), each round's home links to that file
// instead of starting empty: both starts then open it and show its default
// category's list. The program writes to it (settings, start count): pass a
// copy.
//
// With an idle time in seconds as the third argument, the last ordinary
// start is also left alone that long (after 5 s to settle) while its CPU
// time and its threads' context switches are counted: a thread that sleeps
// and wakes counts one switch per wake-up, so switches per second stand for
// wake-ups per second.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct XcbDeleter {
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether a viewable top-level window titled "Vellumbox" is on the desktop.
class WindowWatcher {
public:
    WindowWatcher()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
        m_clientList = atom(m_connection.get(), "_NET_CLIENT_LIST");
        m_name = atom(m_connection.get(), "_NET_WM_NAME");
        m_utf8 = atom(m_connection.get(), "UTF8_STRING");
    }

    bool mainWindowShown() {
        xcb_connection_t *c = m_connection.get();
        Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            c, xcb_get_property(c, 0, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr));
        if (!list)
            return false;
        const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
        const int count = xcb_get_property_value_length(list.get()) / 4;
        for (int index = 0; index < count; ++index) {
            Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
                c, xcb_get_property(c, 0, windows[index], m_name, m_utf8, 0, 64), nullptr));
            if (!name)
                continue;
            const std::string title(static_cast<const char *>(xcb_get_property_value(name.get())),
                                    static_cast<size_t>(xcb_get_property_value_length(name.get())));
            if (title != "Vellumbox")
                continue;
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                c, xcb_get_window_attributes(c, windows[index]), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                return true;
        }
        return false;
    }

private:
    std::unique_ptr<xcb_connection_t, XcbDeleter> m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_clientList = 0;
    xcb_atom_t m_name = 0;
    xcb_atom_t m_utf8 = 0;
};

struct Timings {
    std::vector<double> firstStart, start, shutdown, idleRss, idlePss;
};

// A "Name:   value kB" line of a /proc file, in megabytes; negative when absent.
double procKilobytes(pid_t pid, const char *file, const char *name) {
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QString::fromLatin1(file)));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

pid_t spawnProgram(const char *program, const QString &home) {
    const QByteArray homeBytes = home.toLocal8Bit();
    setenv("HOME", homeBytes.constData(), 1);
    setenv("XDG_CONFIG_HOME", QByteArray(homeBytes + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", QByteArray(homeBytes + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", QByteArray(homeBytes + "/cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", QByteArray(homeBytes + "/runtime").constData(), 1);
    pid_t pid = 0;
    char *argv[] = {const_cast<char *>(program), nullptr};
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

// Milliseconds until the window shows; negative on failure.
double timeStart(WindowWatcher &watcher, const char *program, const QString &home, pid_t &pid) {
    QElapsedTimer timer;
    timer.start();
    pid = spawnProgram(program, home);
    if (pid < 0)
        return -1;
    while (!watcher.mainWindowShown()) {
        if (timer.elapsed() > 30000)
            return -1;
        usleep(1000);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double timeShutdown(pid_t pid) {
    QElapsedTimer timer;
    timer.start();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "exit status %d (signal %d)\n",
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                     WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return -1;
    }
    return ms;
}

// CPU time (user + system) in clock ticks.
long long cpuTicks(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which may hold blanks and parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Context switches of each thread of the process, by thread id.
std::map<QString, long long> contextSwitches(pid_t pid) {
    std::map<QString, long long> byThread;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                byThread[task] += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return byThread;
}

void measureIdle(pid_t pid, int seconds) {
    sleep(5);
    const long long ticksBefore = cpuTicks(pid);
    const std::map<QString, long long> before = contextSwitches(pid);
    sleep(static_cast<unsigned>(seconds));
    const long long ticks = cpuTicks(pid) - ticksBefore;
    // Threads started meanwhile count whole; those that ended are not seen.
    long long switches = 0;
    for (const auto &[thread, count] : contextSwitches(pid)) {
        const auto earlier = before.find(thread);
        switches += count - (earlier == before.end() ? 0 : earlier->second);
    }
    const double cpuSeconds =
        static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("idle %d s: CPU %.3f %% (%.2f s), %.1f wake-ups per second\n", seconds,
                100.0 * cpuSeconds / seconds, cpuSeconds, static_cast<double>(switches) / seconds);
}

void report(const char *what, std::vector<double> values) {
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    std::printf("%-34s median %7.1f ms   min %7.1f   max %7.1f   (%zu runs)\n", what,
                values[values.size() / 2], values.front(), values.back(), values.size());
}

void reportMegabytes(const char *what, std::vector<double> values) {
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    std::printf("%-34s median %7.1f MB   min %7.1f   max %7.1f   (%zu runs)\n", what,
                values[values.size() / 2], values.front(), values.back(), values.size());
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_bench <path to vellumbox> [rounds [idle seconds]]\n");
        return 2;
    }
    const char *program = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int idleSeconds = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    const QString prepared = qEnvironmentVariable("VB_BENCH_STARTUP_DB");
    WindowWatcher watcher;
    Timings timings;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home;
        for (const char *folder : {"config", "data", "cache", "runtime"})
            QDir(home.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!prepared.isEmpty()) {
            const QString folder = home.path() + QStringLiteral("/data/Vellumbox");
            QDir().mkpath(folder);
            if (!QFile::link(QFileInfo(prepared).absoluteFilePath(),
                             folder + QStringLiteral("/vellumbox.db3"))) {
                std::fprintf(stderr, "cannot link %s\n", qPrintable(prepared));
                return 1;
            }
        }
        for (int pass = 0; pass < 2; ++pass) {
            pid_t pid = -1;
            const double started = timeStart(watcher, program, home.path(), pid);
            if (started < 0) {
                std::fprintf(stderr, "round %d: the window did not appear\n", round);
                return 1;
            }
            // Let the window settle before asking it to end.
            usleep(pass == 0 ? 300000 : 1000000);
            if (pass == 1) {
                timings.idleRss.push_back(procKilobytes(pid, "status", "VmRSS"));
                timings.idlePss.push_back(procKilobytes(pid, "smaps_rollup", "Pss"));
                if (idleSeconds > 0 && round == rounds - 1)
                    measureIdle(pid, idleSeconds);
            }
            const double ended = timeShutdown(pid);
            if (ended < 0) {
                std::fprintf(stderr, "round %d: the program did not end cleanly\n", round);
                return 1;
            }
            (pass == 0 ? timings.firstStart : timings.start).push_back(started);
            timings.shutdown.push_back(ended);
        }
    }
    report(prepared.isEmpty() ? "first start (fresh home) to window"
                              : "first start (prepared database)",
           timings.firstStart);
    report(prepared.isEmpty() ? "start (empty database) to window" : "start (prepared database)",
           timings.start);
    report("shutdown (SIGTERM to exit)", timings.shutdown);
    reportMegabytes("idle resident set (RSS)", timings.idleRss);
    reportMegabytes("idle proportional set (PSS)", timings.idlePss);
    return 0;
}
