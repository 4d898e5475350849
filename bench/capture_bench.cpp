// How fast the running program turns copies into stored clips, and what it
// costs while idle. Run by hand on a private desktop, after building the
// program:
//
//   tests/desktop/run-with-xvfb.sh <build>/bench/capture_bench <build>/app/vellumbox
//       [rounds] [idle seconds]
//
// The program starts in a fresh home; a terminal with a known title is put in
// front (copies made while the program's own window is in front are not
// captured). Then:
// 1. Latency: from spawning the copying process to the clip being committed,
//    for 1 KB of text (xclip), 100 KB of rich text (text/rtf with its plain
//    text, from the tests' clipboard owner) and a 1 MB PNG (xclip, which
//    sends it in pieces). A commit is seen as the deletion of the database's
//    rollback journal (inotify), then confirmed by reading the new row over a
//    second SQLite connection; with the write-ahead log, as the first read
//    that finds the new row, looked for every millisecond once the log is
//    written to (readers never block the writer there).
// 2. Burst: 200 distinct texts copied 10 ms apart; once the program has
//    been quiet for 3 s, how many of them are stored. The goal is all 200.
//    Made twice: by vb_burst_copier, which stands for 200 programs already
//    running (each copy its own window, readable only until the next), and
//    by 200 xclip processes started 10 ms apart, whose copies land as each
//    finishes starting.
// 3. Idle: CPU time and resident memory of the program over a quiet period
//    (its 500 ms source timer runs), from /proc/<pid>/stat and status.
#include "BenchProcess.h"
#include "store/ClipStore.h"
#include "store/StoreError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vb::bench;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A file descriptor closed on destruction.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Sees the program's writes: with a rollback journal a write transaction
// ends by deleting "<database>-journal"; with the write-ahead log each commit
// appends to "<database>-wal" (several writes, the commit's last).
class CommitWatcher {
public:
    CommitWatcher(const QString &directory, const QString &databaseName)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_journal(QString(databaseName + QStringLiteral("-journal")).toStdString())
        , m_log(QString(databaseName + QStringLiteral("-wal")).toStdString()) {
        if (m_fd.get() >= 0)
            inotify_add_watch(m_fd.get(), QFile::encodeName(directory).constData(),
                              IN_DELETE | IN_MODIFY);
    }
    bool isValid() const { return m_fd.get() >= 0; }
    // Whether the database uses the write-ahead log (its log exists now).
    bool isLogged() const { return QFile::exists(QString::fromStdString(m_logPath)); }
    void setDirectory(const QString &directory) {
        m_logPath = QString(directory + u'/').toStdString() + m_log;
    }

    // Commits seen within `timeout`; 0 when none.
    int wait(std::chrono::milliseconds timeout) {
        pollfd entry{m_fd.get(), POLLIN, 0};
        if (::poll(&entry, 1, int(timeout.count())) <= 0)
            return 0;
        return drain();
    }
    // Commits seen since the last call, without waiting.
    int drain() {
        int commits = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(m_fd.get(), buffer, sizeof buffer);
            if (length <= 0)
                return commits;
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && (((event->mask & IN_DELETE) && m_journal == event->name) ||
                                       ((event->mask & IN_MODIFY) && m_log == event->name)))
                    ++commits;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    Fd m_fd;
    std::string m_journal;
    std::string m_log;
    std::string m_logPath;
};

bool pollFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout) {
    const Clock::time_point until = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

struct Row {
    qint64 id = 0;
    QString name, type;
};

// The newest clip, read over the bench's own connection; nothing while the
// database is locked.
std::optional<Row> newestClip(vb::ClipStore &store) {
    try {
        vb::Cursor cursor =
            store.query(QStringLiteral("SELECT ROWID, Name, Type FROM CLIPDATA ORDER BY ROWID "
                                       "DESC LIMIT 1"));
        if (cursor.step())
            return Row{cursor.int64(0), cursor.text(1), cursor.text(2)};
        return Row{};
    } catch (const vb::StoreError &) {
        return std::nullopt;
    }
}

struct Process {
    double cpuMs = 0;  // user + system time
    qint64 rssKb = 0;  // VmRSS
    qint64 peakKb = 0; // VmHWM
};

Process readProcess(pid_t pid) {
    Process out;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // Fields after the command name, which is in parentheses and may
        // hold blanks: state is field 3, utime 14, stime 15.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const double tick = double(sysconf(_SC_CLK_TCK));
        if (fields.size() > 12)
            out.cpuMs =
                double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 / tick;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() < 2)
                continue;
            if (words.at(0) == "VmRSS:")
                out.rssKb = words.at(1).toLongLong();
            else if (words.at(0) == "VmHWM:")
                out.peakKb = words.at(1).toLongLong();
        }
    }
    return out;
}

void report(const char *what, std::vector<double> values, int attempts) {
    if (values.empty()) {
        std::printf("%-34s none of %d copies stored\n", what, attempts);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-34s median %7.1f ms   min %7.1f   max %7.1f   (%zu of %d stored)\n", what,
                values[values.size() / 2], values.front(), values.back(), values.size(), attempts);
}

class Bench {
public:
    Bench(const char *program, const QString &home)
        : m_program(program)
        , m_home(home) {}
    ~Bench() {
        reap(m_owners);
        m_terminal.terminate();
        if (!m_terminal.waitForFinished(5000))
            m_terminal.kill();
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool start() {
        for (const char *folder : {"config", "data", "cache", "runtime"})
            QDir(m_home).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(m_home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray home = QFile::encodeName(m_home);
        setenv("HOME", home.constData(), 1);
        setenv("XDG_CONFIG_HOME", QByteArray(home + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", QByteArray(home + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", QByteArray(home + "/cache").constData(), 1);
        setenv("XDG_RUNTIME_DIR", QByteArray(home + "/runtime").constData(), 1);
        m_pid = spawnProgram({m_program}, false);
        if (m_pid < 0 || !pollFor([] { return !mainWindows().isEmpty(); }, 30s)) {
            std::fprintf(stderr, "the program's window did not appear\n");
            return false;
        }
        const QString directory = m_home + QStringLiteral("/data/Vellumbox");
        m_commits = std::make_unique<CommitWatcher>(directory, QStringLiteral("vellumbox.db3"));
        m_commits->setDirectory(directory);
        if (!m_commits->isValid()) {
            std::fprintf(stderr, "inotify is not available\n");
            return false;
        }
        m_store.open(directory + QStringLiteral("/vellumbox.db3"));

        m_terminal.start(QStringLiteral("xterm"),
                         {QStringLiteral("-title"), QStringLiteral("Capture Bench Source"),
                          QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("100000")});
        QString window;
        if (!pollFor(
                [&] {
                    window = toolOutput(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"),
                                         QStringLiteral("^Capture Bench Source$")})
                                 .split(u'\n', Qt::SkipEmptyParts)
                                 .value(0);
                    return !window.isEmpty();
                },
                20s))
            return false;
        toolOutput(QStringLiteral("xdotool"),
                   {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        if (!pollFor(
                [&] {
                    return toolOutput(QStringLiteral("xdotool"),
                                      {QStringLiteral("getactivewindow")}) == window;
                },
                10s)) {
            std::fprintf(stderr, "the terminal did not come to the front\n");
            return false;
        }
        // Start-up writes (settings, tree, the welcome clip) are over.
        waitQuiet(2s, 30s);
        return true;
    }

    pid_t pid() const { return m_pid; }

    // Spawns one copy and waits for the clip named `name` (any name when
    // empty) of type `type`. Returns the milliseconds from the spawn to the
    // commit, or a negative number when nothing came within 15 s.
    double timeCopy(const std::function<pid_t()> &copy, const QString &name, const QString &type) {
        m_commits->drain();
        const std::optional<Row> before = newestClip(m_store);
        const qint64 lastId = before ? before->id : 0;
        const Clock::time_point start = Clock::now();
        const pid_t owner = copy();
        if (owner < 0)
            return -1;
        m_owners.push_back(owner);
        const Clock::time_point until = start + 15s;
        while (Clock::now() < until) {
            if (m_commits->wait(100ms) == 0)
                continue;
            Clock::time_point committed = Clock::now();
            // The journal goes just before the program lets go of its lock:
            // a read at once finds the file locked. A write to the log comes
            // before the commit it belongs to is synced and shown to
            // readers (who never wait for it): the commit's time is when the
            // row is first read, looked for every millisecond.
            std::optional<Row> row;
            for (int attempt = 0; attempt < 200; ++attempt) {
                row = newestClip(m_store);
                if (row && (row->id > lastId || !m_commits->isLogged()))
                    break;
                std::this_thread::sleep_for(1ms);
            }
            if (m_commits->isLogged())
                committed = Clock::now();
            if (row && row->id > lastId) {
                if (row->type != type || (!name.isEmpty() && row->name != name)) {
                    std::printf("  stored \"%s\" (%s), expected \"%s\" (%s)\n",
                                qPrintable(row->name.left(40)), qPrintable(row->type),
                                qPrintable(name.left(40)), qPrintable(type));
                    return -1;
                }
                return ms(committed - start);
            }
        }
        return -1;
    }

    // Waits until no commit has been seen for `quiet`, at most `limit`.
    // Returns the commit notifications seen (inotify folds identical events
    // that are not read yet into one, so a burst of commits can count less).
    int waitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
        int commits = 0;
        const Clock::time_point until = Clock::now() + limit;
        while (Clock::now() < until) {
            const int seen = m_commits->wait(quiet);
            if (seen == 0)
                break;
            commits += seen;
        }
        return commits;
    }

    int countClips(const QString &likePattern) {
        try {
            vb::Cursor cursor =
                m_store.query(QStringLiteral("SELECT COUNT(DISTINCT Name) FROM CLIPDATA WHERE "
                                             "Name LIKE ?"),
                              {likePattern});
            return cursor.step() ? int(cursor.int64(0)) : -1;
        } catch (const vb::StoreError &) {
            return -1;
        }
    }

    std::vector<pid_t> &owners() { return m_owners; }

private:
    static QString mainWindows() {
        return toolOutput(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), QStringLiteral("^Vellumbox$")});
    }

    QByteArray m_program;
    QString m_home;
    pid_t m_pid = -1;
    QProcess m_terminal;
    std::unique_ptr<CommitWatcher> m_commits;
    vb::ClipStore m_store;
    std::vector<pid_t> m_owners;
};

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

// About `size` bytes of printable text, distinct for each `round`.
QByteArray textOf(int round, qsizetype size) {
    QByteArray text = "Round " + QByteArray::number(round) + " of the capture benchmark.";
    int line = 0;
    while (text.size() < size)
        text += "\nLine " + QByteArray::number(++line) +
                ": the quick brown fox jumps over the lazy dog again";
    text.truncate(size);
    return text;
}

// About `size` bytes of RTF with fonts, colours and styled runs, and the
// plain text a rich-text program offers beside it.
std::pair<QByteArray, QByteArray> richTextOf(int round, qsizetype size) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
                     "{\\f1\\froman Times New Roman;}}{\\colortbl;\\red192\\green0\\blue0;"
                     "\\red0\\green0\\blue160;}\\pard\\f0\\fs20 ";
    QByteArray plain;
    int paragraph = 0;
    while (rtf.size() < size - 200) {
        const QByteArray number = QByteArray::number(round) + "." + QByteArray::number(++paragraph);
        rtf += "{\\b Paragraph " + number +
               "} set in {\\i italic}, {\\cf1 red}, {\\f1\\fs28 "
               "a larger serif} and {\\ul\\cf2 underlined blue} words.\\par\n";
        plain += "Paragraph " + number +
                 " set in italic, red, a larger serif and underlined blue words.\n";
    }
    rtf += "}";
    return {rtf, plain};
}

// A PNG of random pixels (which do not compress) of about `size` bytes.
QByteArray pictureOf(int round, qsizetype size) {
    const int side = int(std::sqrt(double(size) / 3.0));
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(quint32(round + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: capture_bench <path to vellumbox> [rounds] [idle seconds]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: run it through tests/desktop/run-with-xvfb.sh\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int idleSeconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 60;

    QTemporaryDir home;
    QTemporaryDir files;
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    loadAverage.open(QIODevice::ReadOnly);
    std::printf("capture_bench: %d rounds, %d s idle; %d cores, load average %s\n", rounds,
                idleSeconds, QThread::idealThreadCount(),
                loadAverage.readLine().trimmed().constData());

    Bench bench(argv[1], home.path());
    if (!bench.start())
        return 1;

    // 1. Latency, one copy at a time.
    std::vector<double> text, rich, picture;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray bytes = textOf(round, 1024);
        const QString file = writeFile(files, QStringLiteral("text-%1.txt").arg(round), bytes);
        const double t = bench.timeCopy([&] { return spawnXclip(file); },
                                        QString::fromUtf8(bytes.left(200)), QStringLiteral("Text"));
        if (t >= 0)
            text.push_back(t);
    }
#ifdef VB_CLIP_OWNER
    for (int round = 0; round < rounds; ++round) {
        const auto [rtf, plain] = richTextOf(round, 100 * 1024);
        const QString rtfFile = writeFile(files, QStringLiteral("rich-%1.rtf").arg(round), rtf);
        const QString plainFile = writeFile(files, QStringLiteral("rich-%1.txt").arg(round), plain);
        const double t = bench.timeCopy(
            [&] {
                return spawnProgram({VB_CLIP_OWNER, "text/rtf=" + QFile::encodeName(rtfFile),
                                     "UTF8_STRING=" + QFile::encodeName(plainFile)});
            },
            {}, QStringLiteral("RTF"));
        if (t >= 0)
            rich.push_back(t);
    }
#endif
    QByteArray pngSize;
    for (int round = 0; round < std::max(1, rounds / 2); ++round) {
        const QByteArray png = pictureOf(round, 1024 * 1024);
        pngSize = QByteArray::number(png.size());
        const QString file = writeFile(files, QStringLiteral("picture-%1.png").arg(round), png);
        const double t = bench.timeCopy([&] { return spawnXclip(file, "image/png"); }, {},
                                        QStringLiteral("Bitmap"));
        if (t >= 0)
            picture.push_back(t);
    }
    report("text 1 KB: copy to commit", text, rounds);
#ifdef VB_CLIP_OWNER
    report("rich text 100 KB: copy to commit", rich, rounds);
#else
    std::printf("rich text: skipped (built without the tests' clipboard owner)\n");
#endif
    report(QByteArray("PNG " + pngSize + " bytes: copy to commit").constData(), picture,
           std::max(1, rounds / 2));

    // 2. Bursts.
    constexpr int Copies = 200;
    const auto burst = [&](const char *how, const std::function<void()> &copy,
                           const QString &pattern) {
        reap(bench.owners());
        bench.waitQuiet(2s, 10s);
        const Process before = readProcess(bench.pid());
        const Clock::time_point start = Clock::now();
        copy();
        const double madeMs = ms(Clock::now() - start);
        bench.waitQuiet(3s, 120s);
        const double settledMs = ms(Clock::now() - start) - 3000.0;
        const Process after = readProcess(bench.pid());
        std::printf("burst, %d distinct texts copied 10 ms apart %s (made in %.0f ms): %d "
                    "stored; the last commit about %.0f ms after the first copy; the program's "
                    "CPU time %.0f ms\n",
                    Copies, how, madeMs, bench.countClips(pattern), settledMs,
                    after.cpuMs - before.cpuMs);
        std::fflush(stdout);
    };
    burst(
        "by programs already running",
        [&] {
            const pid_t copier = spawnProgram(
                {VB_BURST_COPIER, QByteArray::number(Copies), "10", "burst copy"}, false);
            bench.owners().push_back(copier);
            // The copier is done once its last copy stands.
            std::this_thread::sleep_for(Copies * 10ms);
        },
        QStringLiteral("burst copy %"));
    QStringList burstFiles;
    for (int i = 0; i < Copies; ++i)
        burstFiles << writeFile(files, QStringLiteral("spawned-%1.txt").arg(i),
                                "spawned copy " + QByteArray::number(i) +
                                    " of the capture benchmark");
    // Each xclip copies once it has started, which takes a few
    // milliseconds, more under load: some copies land less than 10 ms apart.
    burst(
        "by xclip processes started 10 ms apart",
        [&] {
            Clock::time_point next = Clock::now();
            for (int i = 0; i < Copies; ++i) {
                std::this_thread::sleep_until(next);
                next += 10ms;
                bench.owners().push_back(spawnXclip(burstFiles.at(i)));
            }
        },
        QStringLiteral("spawned copy %"));

    // 3. Idle. The last copy's owner keeps the clipboard: nothing changes.
    bench.waitQuiet(3s, 30s);
    const Process before = readProcess(bench.pid());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const Process after = readProcess(bench.pid());
    const double cpu = after.cpuMs - before.cpuMs;
    std::printf("idle %d s: CPU %.0f ms (%.3f %% of one core); RSS %lld kB before, %lld kB after "
                "(peak %lld kB)\n",
                idleSeconds, cpu, cpu / (idleSeconds * 10.0), static_cast<long long>(before.rssKb),
                static_cast<long long>(after.rssKb), static_cast<long long>(after.peakKb));
    std::fflush(stdout);
    return 0;
}
