// The running program under a long stream of copies: whether its memory and
// open files stay level, whether it stores every copy, and how long its
// window ever waits to answer. Run by hand on a private desktop, after
// building the program and the desktop tests' helpers:
//
//   tests/desktop/run-with-xvfb.sh <build>/bench/soak_bench <build>/app/vellumbox [seconds]
//
// (600 seconds unless told otherwise). The program starts in a fresh home
// with one clip that has a paste hotkey (Ctrl+Alt+P), and the tests' text
// window in front, the window the copies come from and the pastes go into.
// Then, every 50 ms, a copy made by the tests' clipboard owner, in turn one
// of the kinds real programs offer (tests/fixtures/clipboard): a plain text
// of its own, browser HTML, word-processor rich text, a browser picture, a
// file manager's file list, an editor's document, a drawing (PNG, BMP, EMF),
// and every 100th copy a 2 MB PNG. Every 5 s the hotkey is pressed (XTest,
// through xdotool) and the copies pause for 400 ms, so what arrives in the
// window is the hotkey's clip and not the copy made meanwhile. The program's
// own messages go to standard error.
//
// It reports, every 30 s and at the end, the program's resident memory
// (VmRSS) and its open file descriptors (the goal: no growth after the
// first minute); at the end, the copies made against the clips stored (every
// text copy is distinct, so they are counted one by one), the copies
// replaced on the clipboard before the program could ask for all it reads
// against those read but not stored (the goal: none), the pastes that
// arrived, and the longest wait of the window's event loop over the run: a
// _NET_WM_PING sent to the main window every 25 ms from a thread of its own,
// answered by Qt from the event loop (as a window manager asks), so a stall
// shows however it is caused; every wait over 500 ms is listed with its
// time.
#include "../tests/desktop/app/WindowPing.h"
#include "BenchProcess.h"
#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "store/SettingsStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using namespace vb::bench;
using Clock = std::chrono::steady_clock;

constexpr auto kCopyEvery = 50ms;
constexpr auto kPasteEvery = 5s;
// Copies wait this long after a paste: a copy made while the program pastes
// would be what the window in front pastes.
constexpr auto kPasteQuiet = 400ms;
constexpr auto kSampleEvery = 30s;
constexpr int kBigPictureEvery = 100;
const char kPastedText[] = "soak hotkey paste;";

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Sample {
    double at = 0; // seconds since the copies began
    qint64 rssKb = 0;
    int fds = 0;
};

Sample sampleOf(pid_t pid, Clock::time_point start) {
    Sample sample;
    sample.at = seconds(Clock::now() - start);
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                sample.rssKb = line.mid(6).simplified().split(' ').value(0).toLongLong();
        }
    }
    sample.fds = int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                         .size());
    return sample;
}

// One kind of copy: the owner's TARGET=FILE arguments.
struct Kind {
    const char *name;
    std::vector<QByteArray> offers;
    // The clip type it is stored as, and the targets the program asks for
    // to store it: the copy was read once its owner was asked for each.
    const char *storedAs;
    std::vector<QByteArray> reads;
};

std::vector<Kind> fixtureKinds() {
    const QByteArray f = VB_FIXTURES "/";
    return {
        {"html",
         {"text/html=" + f + "firefox/text_html.bin",
          "UTF8_STRING=" + f + "firefox/UTF8_STRING.bin",
          "text/x-moz-url-priv=" + f + "firefox/text_x-moz-url-priv.bin"},
         "Text",
         {"UTF8_STRING", "text/html", "text/x-moz-url-priv"}},
        {"rich text",
         {"text/rtf=" + f + "lo-writer-gen/text_rtf.bin",
          "text/richtext=" + f + "lo-writer-gen/text_richtext.bin",
          "text/html=" + f + "lo-writer-gen/text_html.bin",
          "UTF8_STRING=" + f + "lo-writer-gen/UTF8_STRING.bin"},
         "RTF",
         {"text/rtf", "UTF8_STRING", "text/html"}},
        {"picture",
         {"image/png=" + f + "chromium-image/image_png.bin",
          "text/html=" + f + "chromium-image/text_html.bin"},
         "Bitmap",
         {"image/png", "text/html"}},
        {"file list",
         {"text/uri-list=" + f + "pcmanfm-copy/text_uri-list.bin",
          "x-special/gnome-copied-files=" + f + "pcmanfm-copy/x-special_gnome-copied-files.bin"},
         "Drop Files",
         {"text/uri-list"}},
        {"document",
         {"text/html=" + f + "qt6-qtextedit-probe/text_html.bin",
          "application/vnd.oasis.opendocument.text=" + f +
              "qt6-qtextedit-probe/application_vnd.oasis.opendocument.text.bin",
          "text/markdown=" + f + "qt6-qtextedit-probe/text_markdown.bin",
          "UTF8_STRING=" + f + "qt6-qtextedit-probe/UTF8_STRING.bin"},
         "Text",
         {"UTF8_STRING", "text/html"}},
        {"drawing",
         {"image/png=" + f + "lo-draw-gen/image_png.bin",
          "image/bmp=" + f + "lo-draw-gen/image_bmp.bin",
          "application/x-openoffice-emf;windows_formatname=\"Image EMF\"=" + f +
              "lo-draw-gen/application_x-openoffice-emf_windows_formatname__Image_EMF_.bin"},
         "Bitmap",
         {"image/png"}},
    };
}

// A PNG of about 2 MB: noise does not compress.
QByteArray bigPicture() {
    QImage noise(820, 640, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG", 0);
    return png;
}

QString writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// What became of the copies, from their owners' logs.
struct Fates {
    int neverOwned = 0;  // another copy took the selection first
    int neverAsked = 0;  // owned, but no request came before the next copy
    int onlyTargets = 0; // asked what it offers, not for any of it
    int contentRead = 0; // asked for content
    // Copies whose owner was asked for every target the program reads, by
    // the clip type they are stored as.
    std::map<std::string, int> readInFull;
};

Fates fatesOf(const QString &folder, const std::vector<const Kind *> &copyKinds) {
    Fates fates;
    for (int i = 0; i < int(copyKinds.size()); ++i) {
        QFile file(QStringLiteral("%1/owner-%2.log").arg(folder).arg(i));
        const QByteArray log = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const Kind &kind = *copyKinds[size_t(i)];
        if (std::all_of(kind.reads.cbegin(), kind.reads.cend(), [&](const QByteArray &target) {
                return log.contains(QByteArray("request " + target + '\n'));
            }))
            ++fates.readInFull[kind.storedAs];
        if (!log.contains("ready"))
            ++fates.neverOwned;
        else if (!log.contains("request "))
            ++fates.neverAsked;
        else if (log.count("request ") == log.count("request TARGETS"))
            ++fates.onlyTargets;
        else
            ++fates.contentRead;
    }
    return fates;
}

// Waits until `condition` holds, up to `timeout`.
template <typename Condition> bool waitFor(Condition condition, Clock::duration timeout) {
    const auto until = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

QString mainWindow() {
    return toolOutput(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("^Vellumbox$")})
        .split(u'\n', Qt::SkipEmptyParts)
        .value(0);
}

void stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The clip that pastes kPastedText on Ctrl+Alt+P.
bool seedHotkeyClip(const QString &database) {
    try {
        vb::ClipStore store;
        store.open(database);
        vb::SettingsStore values(store);
        vb::EditCache cache;
        cache.setPlainText(QString::fromLatin1(kPastedText));
        vb::NewClip clip;
        clip.catId = values.get(QStringLiteral("DefCat40")).toLongLong();
        clip.name = QString::fromLatin1(kPastedText);
        clip.type = QStringLiteral("Text");
        clip.size = cache.payload().size();
        const qint64 id = vb::ClipWriter(store).insert(clip, cache.payload());
        store.execute(QStringLiteral("UPDATE CLIPDATA SET HotKeyChars=?, HotKeyAction=? WHERE "
                                     "ROWID=?"),
                      {QStringLiteral("1P"), qint64(1), id});
        return clip.catId != 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "cannot seed the hotkey clip: %s\n", error.what());
        return false;
    }
}

struct Counts {
    qint64 clips = -1;
    qint64 texts = -1;
    QString byType; // "Text 120, Bitmap 40, ..."
    std::map<std::string, qint64> types;
};

Counts countClips(const QString &database) {
    Counts counts;
    try {
        vb::ClipStore store;
        store.open(database);
        vb::Cursor all = store.query(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA"));
        if (all.step())
            counts.clips = all.int64(0);
        vb::Cursor texts = store.query(
            QStringLiteral("SELECT COUNT(DISTINCT Name) FROM CLIPDATA WHERE Name LIKE ?"),
            {QStringLiteral("soak text %")});
        if (texts.step())
            counts.texts = texts.int64(0);
        vb::Cursor types = store.query(
            QStringLiteral("SELECT Type, COUNT(*) FROM CLIPDATA GROUP BY Type ORDER BY Type"));
        QStringList parts;
        while (types.step()) {
            parts.append(types.text(0) + u' ' + QString::number(types.int64(1)));
            counts.types[types.text(0).toStdString()] = types.int64(1);
        }
        counts.byType = parts.join(QStringLiteral(", "));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "cannot read the database: %s\n", error.what());
    }
    return counts;
}

// Pings the window every 25 ms until told to stop; keeps the longest round
// trip and when it happened.
class Responsiveness {
public:
    // A wait over kLongWait: when it began (seconds into the run) and how
    // long it lasted.
    struct LongWait {
        double at = 0;
        double ms = 0;
    };
    static constexpr auto kLongWait = 500ms;

    explicit Responsiveness(xcb_window_t window, Clock::time_point start)
        : m_ping(window)
        , m_start(start) {}

    bool isValid() { return m_ping.isValid() && m_ping.roundTrip(10s).has_value(); }
    void start() {
        m_thread = std::thread([this] { run(); });
    }
    void finish() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    Clock::duration longest() const { return m_longest; }
    double longestAt() const { return m_longestAt; }
    int unanswered() const { return m_unanswered; }
    int pings() const { return m_pings; }
    // Round trips over 100 ms.
    int slow() const { return m_slow; }
    // Read after finish().
    const std::vector<LongWait> &longWaits() const { return m_longWaits; }

private:
    void run() {
        while (!m_stop) {
            const auto sent = Clock::now();
            const auto trip = m_ping.roundTrip(30s);
            ++m_pings;
            const auto took = trip ? *trip : Clock::now() - sent;
            if (!trip)
                ++m_unanswered;
            if (took > 100ms)
                ++m_slow;
            if (took > kLongWait)
                m_longWaits.push_back({seconds(sent - m_start), ms(took)});
            if (took > m_longest) {
                m_longest = took;
                m_longestAt = seconds(sent - m_start);
            }
            std::this_thread::sleep_for(25ms);
        }
    }

    vb::test::WindowPing m_ping;
    Clock::time_point m_start;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    Clock::duration m_longest{};
    double m_longestAt = 0;
    int m_unanswered = 0;
    int m_pings = 0;
    int m_slow = 0;
    std::vector<LongWait> m_longWaits;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: soak_bench <path to vellumbox> [seconds]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: run it through tests/desktop/run-with-xvfb.sh\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const auto duration = std::chrono::seconds(argc > 2 ? std::max(10, std::atoi(argv[2])) : 600);

    // The program's home, which the helpers it starts share.
    QTemporaryDir home;
    QTemporaryDir files;
    QTemporaryDir logs;
    for (const char *folder : {"config", "data", "cache", "runtime"})
        QDir(home.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const auto &[variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                           {"XDG_DATA_HOME", "data"},
                                           {"XDG_CACHE_HOME", "cache"},
                                           {"XDG_RUNTIME_DIR", "runtime"}})
        qputenv(variable, QFile::encodeName(home.filePath(QString::fromLatin1(folder))));
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QString database = home.filePath(QStringLiteral("data/Vellumbox/vellumbox.db3"));

    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    loadAverage.open(QIODevice::ReadOnly);
    std::printf("soak_bench: %lld s, a copy every %lld ms; %d cores, load average %s\n",
                static_cast<long long>(duration.count()),
                static_cast<long long>(std::chrono::milliseconds(kCopyEvery).count()),
                QThread::idealThreadCount(), loadAverage.readLine().trimmed().constData());
    std::fflush(stdout);

    // A first start makes the database and the default category; the
    // hotkey clip goes in between.
    const QByteArray program = QFile::encodeName(QString::fromLocal8Bit(argv[1]));
    pid_t programPid = spawnProgram({program}, false);
    if (programPid <= 0 || !waitFor([] { return !mainWindow().isEmpty(); }, 30s)) {
        std::fprintf(stderr, "the program did not show its window\n");
        stop(programPid);
        return 1;
    }
    stop(programPid);
    if (!seedHotkeyClip(database))
        return 1;
    programPid = spawnProgram({program}, false);
    QString window;
    if (programPid <= 0 || !waitFor([&] { return !(window = mainWindow()).isEmpty(); }, 30s)) {
        std::fprintf(stderr, "the program did not show its window again\n");
        stop(programPid);
        return 1;
    }

    // The window the copies come from and the pastes go into.
    const QString pasted = files.filePath(QStringLiteral("pasted.txt"));
    const pid_t target =
        spawnProgram({VB_TEXT_WINDOW, "Soak Paste Target", QFile::encodeName(pasted)});
    QString targetWindow;
    const bool inFront = waitFor(
        [&] {
            targetWindow =
                toolOutput(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--name"), QStringLiteral("^Soak Paste Target$")});
            if (targetWindow.isEmpty())
                return false;
            toolOutput(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QStringLiteral("--sync"), targetWindow});
            return toolOutput(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}) ==
                   targetWindow;
        },
        30s);
    if (!inFront) {
        std::fprintf(stderr, "the text window did not come to the front\n");
        stop(target);
        stop(programPid);
        return 1;
    }
    // Settled: the first copies' work (fonts, the viewer) is done before
    // the first sample.
    std::this_thread::sleep_for(3s);

    const std::vector<Kind> kinds = fixtureKinds();
    const Kind textKind{"text", {}, "Text", {"UTF8_STRING"}};
    const Kind bigPictureKind{"2 MB picture", {}, "Bitmap", {"image/png"}};
    std::vector<const Kind *> copyKinds;
    const QString big = writeFile(files.filePath(QStringLiteral("big.png")), bigPicture());
    const auto start = Clock::now();
    Responsiveness responsiveness(window.toUInt(), start);
    if (!responsiveness.isValid()) {
        std::fprintf(stderr, "the main window does not answer pings\n");
        stop(target);
        stop(programPid);
        return 1;
    }
    responsiveness.start();

    std::vector<Sample> samples{sampleOf(programPid, start)};
    std::printf("%6.0f s  %8lld kB resident  %4d descriptors\n", samples.back().at,
                static_cast<long long>(samples.back().rssKb), samples.back().fds);
    std::fflush(stdout);
    int copies = 0;
    std::map<std::string, int> made;
    int textCopies = 0;
    int pastes = 0;
    int lateCopies = 0; // made more than one period after their time
    bool programDied = false;
    auto nextCopy = start;
    auto nextPaste = start + kPasteEvery;
    auto nextSample = start + kSampleEvery;
    const auto end = start + duration;
    while (Clock::now() < end && !programDied) {
        std::this_thread::sleep_until(nextCopy);
        if (Clock::now() - nextCopy > kCopyEvery)
            ++lateCopies;
        std::vector<QByteArray> arguments{VB_CLIP_OWNER};
        const int turn = copies % int(kinds.size() + 1);
        if (copies % kBigPictureEvery == kBigPictureEvery - 1) {
            arguments.push_back("image/png=" + QFile::encodeName(big));
            ++made["2 MB picture"];
            copyKinds.push_back(&bigPictureKind);
        } else if (turn == int(kinds.size())) {
            ++made["text"];
            copyKinds.push_back(&textKind);
            // Each text copy distinct, and its file not the one an owner
            // that has not started yet may still read.
            const QString file =
                writeFile(files.filePath(QStringLiteral("text-%1.txt").arg(textCopies % 16)),
                          QByteArrayLiteral("soak text ") + QByteArray::number(textCopies));
            arguments.push_back("UTF8_STRING=" + QFile::encodeName(file));
            ++textCopies;
        } else {
            const Kind &kind = kinds.at(size_t(turn));
            ++made[kind.name];
            copyKinds.push_back(&kind);
            arguments.insert(arguments.end(), kind.offers.begin(), kind.offers.end());
        }
        spawnLogged(arguments,
                    QFile::encodeName(logs.filePath(QStringLiteral("owner-%1.log").arg(copies))));
        ++copies;
        nextCopy += kCopyEvery;
        if (Clock::now() > nextCopy + 1s)
            nextCopy = Clock::now(); // fell far behind: the rate is reported

        if (Clock::now() >= nextPaste) {
            spawnProgram({"xdotool", "key", "ctrl+alt+p"});
            ++pastes;
            nextPaste += kPasteEvery;
            nextCopy = std::max(nextCopy, Clock::now() + kPasteQuiet);
        }
        // Owners exit when the next copy takes the selection.
        for (pid_t pid; (pid = waitpid(-1, nullptr, WNOHANG)) > 0;)
            programDied = programDied || pid == programPid;
        if (Clock::now() >= nextSample) {
            samples.push_back(sampleOf(programPid, start));
            std::printf("%6.0f s  %8lld kB resident  %4d descriptors  %d copies\n",
                        samples.back().at, static_cast<long long>(samples.back().rssKb),
                        samples.back().fds, copies);
            std::fflush(stdout);
            nextSample += kSampleEvery;
        }
    }
    const double copySeconds = seconds(Clock::now() - start);
    // The last copies are stored and the pastes typed.
    std::this_thread::sleep_for(5s);
    responsiveness.finish();
    if (!programDied)
        samples.push_back(sampleOf(programPid, start));

    const QByteArray pastedText = [&] {
        QFile file(pasted);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const int pastesArrived = int(pastedText.count(kPastedText));

    stop(programPid);
    stop(target);
    for (pid_t pid; (pid = waitpid(-1, nullptr, WNOHANG)) > 0;) {
    }
    const Counts counts = countClips(database);
    const Fates fates = fatesOf(logs.path(), copyKinds);

    std::printf("\nsoak_bench results over %.0f s\n", copySeconds);
    if (programDied)
        std::printf("  THE PROGRAM ENDED during the run\n");
    std::printf("  copies made: %d (%.1f a second; %d made late), %d of them distinct texts\n",
                copies, copies / copySeconds, lateCopies, textCopies);
    std::printf("  copies by kind:");
    for (const auto &[kind, count] : made)
        std::printf(" %s %d;", kind.c_str(), count);
    std::printf("\n");
    std::printf("  their owners: %d never owned the clipboard (a later copy came first), %d were "
                "never asked, %d asked only what they offer, %d asked for content\n",
                fates.neverOwned, fates.neverAsked, fates.onlyTargets, fates.contentRead);
    std::printf("  clips stored: %lld (1 seeded; %s), distinct texts stored: %lld of %d\n",
                static_cast<long long>(counts.clips), qPrintable(counts.byType),
                static_cast<long long>(counts.texts), textCopies);
    // Every copy is either replaced on the clipboard before the program
    // could ask for all it reads (nothing the program can do about that
    // once its owner is gone) or read; every copy read must be stored.
    int readInFull = 0;
    int readNotStored = 0;
    std::printf("  read in full, by the type stored (read / stored):");
    for (const auto &[type, read] : fates.readInFull) {
        const auto stored = counts.types.find(type);
        // The seeded hotkey clip is a text.
        const qint64 storedCopies =
            (stored == counts.types.end() ? 0 : stored->second) - (type == "Text" ? 1 : 0);
        std::printf(" %s %d / %lld;", type.c_str(), read, static_cast<long long>(storedCopies));
        readInFull += read;
        readNotStored += std::max(0, read - int(storedCopies));
    }
    std::printf("\n  replaced before they were read: %d; read but not stored: %d\n",
                copies - readInFull, readNotStored);
    std::printf("  hotkey pastes: %d pressed, %d arrived in the window in front\n", pastes,
                pastesArrived);
    const auto nearest = [&](double at) {
        return *std::min_element(samples.begin(), samples.end(),
                                 [at](const auto &a, const auto &b) {
                                     return std::abs(a.at - at) < std::abs(b.at - at);
                                 });
    };
    const Sample first = samples.front();
    const Sample minute = nearest(60);
    const Sample middle = nearest(copySeconds / 2);
    const Sample last = samples.back();
    for (const auto &[label, sample] :
         {std::pair{"start", first}, {"1 min", minute}, {"middle", middle}, {"end", last}})
        std::printf("  %-6s (%4.0f s): %8lld kB resident, %4d descriptors\n", label, sample.at,
                    static_cast<long long>(sample.rssKb), sample.fds);
    std::printf("  growth after the first minute: %+lld kB resident, %+d descriptors\n",
                static_cast<long long>(last.rssKb - minute.rssKb), last.fds - minute.fds);
    std::printf("  window: longest wait for an answer %.0f ms (at %.0f s), %d of %d pings over "
                "100 ms, %d unanswered\n",
                ms(responsiveness.longest()), responsiveness.longestAt(), responsiveness.slow(),
                responsiveness.pings(), responsiveness.unanswered());
    for (const auto &wait : responsiveness.longWaits())
        std::printf("    waited %.0f ms at %.1f s\n", wait.ms, wait.at);
    return programDied ? 1 : 0;
}
