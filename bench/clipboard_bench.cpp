// How fast the X11 clipboard backend takes copies made by other programs.
// Run by hand on a private desktop:
//
//   tests/desktop/run-with-xvfb.sh <build>/bench/clipboard_bench [rounds]
//
// 1. Latency: from starting a copy (an xclip process) to the complete
//    snapshot, for a short text and a 2 MB PNG (which arrives with INCR);
//    split into the time until the change is notified and the snapshot's
//    own time.
// 2. Burst: 200 distinct texts copied 10 ms apart. Counts the copies whose
//    snapshot was complete and held exactly that copy's text; the goal is
//    all of them. Read by the handler when the notification reaches the UI
//    thread, and by the backend's watcher the moment the change happens (a
//    change reader, as the capture installs one); each with the copies made
//    by vb_burst_copier (200 windows of programs already running), and the
//    watcher's reading again with each copy made by an xclip process started
//    10 ms after the one before (whose start-up blurs the spacing).
#include "BenchProcess.h"
#include "platform/x11/X11Clipboard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vb::bench;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Copy owners left running to the end: ending the last owner is a change.
std::vector<pid_t> spawnedProcesses;

// Runs the event loop, waiting for events rather than spinning (a spinning
// loop would take a core from the backend's own thread), and looks at the
// clock at least every few milliseconds.
void pumpOnce() {
    static QTimer *tick = [] {
        auto *timer = new QTimer(QCoreApplication::instance());
        timer->start(5);
        return timer;
    }();
    Q_UNUSED(tick);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout) {
    const Clock::time_point until = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        pumpOnce();
    }
    return true;
}

struct Sample {
    double notified = 0; // copy started -> change notified
    double snapshot = 0; // notified -> snapshot complete
    double total = 0;
};

void printSamples(const char *name, std::vector<Sample> samples) {
    if (samples.empty()) {
        std::printf("%-10s no samples\n", name);
        return;
    }
    const auto quantile = [&](double Sample::*field, double q) {
        std::vector<double> values;
        for (const Sample &s : samples)
            values.push_back(s.*field);
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
    };
    std::printf("%-10s n=%zu  copy->notified median %.2f ms (p90 %.2f)  snapshot median %.2f ms "
                "(p90 %.2f)  copy->snapshot median %.2f ms (p90 %.2f)\n",
                name, samples.size(), quantile(&Sample::notified, 0.5),
                quantile(&Sample::notified, 0.9), quantile(&Sample::snapshot, 0.5),
                quantile(&Sample::snapshot, 0.9), quantile(&Sample::total, 0.5),
                quantile(&Sample::total, 0.9));
}

// Copies `file` with xclip `rounds` times and times each copy to its
// complete snapshot.
std::vector<Sample> measureLatency(vb::X11Clipboard &clipboard, int &updates, int rounds,
                                   const QString &file, const QByteArray &target,
                                   vb::ClipboardFormat format) {
    std::vector<Sample> samples;
    std::vector<pid_t> pids;
    for (int i = 0; i < rounds; ++i) {
        const int before = updates;
        const Clock::time_point start = Clock::now();
        const pid_t pid = spawnXclip(file, target);
        if (pid < 0)
            break;
        pids.push_back(pid);
        if (!pumpUntil([&] { return updates > before; }, 10s)) {
            std::printf("  round %d: no notification\n", i);
            continue;
        }
        const Clock::time_point notified = Clock::now();
        const vb::ClipboardSnapshot snapshot =
            clipboard.snapshot({format}, vb::X11Clipboard::RecommendedDeadline);
        const Clock::time_point done = Clock::now();
        const bool ok = snapshot.complete &&
                        (format == vb::ClipboardFormat::Bitmap ? snapshot.bitmap.has_value()
                                                               : snapshot.text.has_value());
        if (!ok)
            std::printf("  round %d: incomplete snapshot\n", i);
        else
            samples.push_back({ms(notified - start), ms(done - notified), ms(done - start)});
    }
    // Killing the last copy's owner now would be one more change: the
    // processes end with the program.
    spawnedProcesses.insert(spawnedProcesses.end(), pids.begin(), pids.end());
    return samples;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: run it through tests/desktop/run-with-xvfb.sh\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    vb::X11Clipboard clipboard;
    if (!clipboard.isValid()) {
        std::fprintf(stderr, "the clipboard backend could not start\n");
        return 1;
    }
    int updates = 0;
    std::function<void(const vb::ClipboardMessage &)> onChange;
    clipboard.setMessageHandler([&](const vb::ClipboardMessage &message) {
        ++updates;
        if (onChange)
            onChange(message);
    });
    clipboard.addFormatListener();

    QTemporaryDir dir;
    const QString textFile = dir.filePath(QStringLiteral("text.txt"));
    {
        QFile file(textFile);
        file.open(QIODevice::WriteOnly);
        file.write("A short text copied for the benchmark: Gr\xc3\xbc\xc3\x9f"
                   "e \xe2\x82\xac\n");
    }
    // Random pixels compress to nothing: the PNG is as large as its pixels.
    const QString pngFile = dir.filePath(QStringLiteral("large.png"));
    {
        QImage image(1024, 680, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        image.save(pngFile, "PNG");
    }
    // Other work on the machine shows in every figure: say how busy it was.
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    loadAverage.open(QIODevice::ReadOnly);
    std::printf("clipboard_bench: %d rounds; PNG of %lld bytes; %d cores, load average %s\n",
                rounds, static_cast<long long>(QFile(pngFile).size()), QThread::idealThreadCount(),
                loadAverage.readLine().trimmed().constData());

    printSamples("text", measureLatency(clipboard, updates, rounds, textFile, {},
                                        vb::ClipboardFormat::UnicodeText));
    printSamples("png 2 MB", measureLatency(clipboard, updates, std::max(1, rounds / 3), pngFile,
                                            "image/png", vb::ClipboardFormat::Bitmap));

    // The burst, twice: the handler behaves as the clipboard monitor does (a
    // notification whose change number was already seen is a repeat) and
    // takes one snapshot per change, either read at once when it handles
    // the notification, or read by the watcher at the change.
    constexpr int Copies = 200;
    QStringList files;
    for (int i = 0; i < Copies; ++i) {
        files.append(dir.filePath(QStringLiteral("copy-%1.txt").arg(i)));
        QFile file(files.last());
        file.open(QIODevice::WriteOnly);
        file.write("spawned copy " + QByteArray::number(i));
    }
    enum class Maker { Copier, Xclip };
    const auto burst = [&](bool readAtChange, Maker maker) {
        const QString prefix = maker == Maker::Copier ? QStringLiteral("burst copy ")
                                                      : QStringLiteral("spawned copy ");
        QList<bool> seen(Copies, false);
        int snapshots = 0;
        int incomplete = 0;
        quint32 lastSequence = clipboard.sequenceNumber();
        if (readAtChange) {
            clipboard.setChangeReader([](vb::ClipboardReader &reader, vb::WindowSystem &) {
                vb::ClipboardChange change;
                change.snapshot = reader.snapshot({vb::ClipboardFormat::UnicodeText},
                                                  vb::X11Clipboard::RecommendedDeadline);
                return change;
            });
        }
        onChange = [&](const vb::ClipboardMessage &message) {
            const quint32 sequence =
                message.sequence != 0 ? message.sequence : clipboard.sequenceNumber();
            if (sequence == lastSequence)
                return;
            lastSequence = sequence;
            const vb::ClipboardSnapshot snapshot =
                message.change && message.change->snapshot
                    ? *message.change->snapshot
                    : clipboard.snapshot({vb::ClipboardFormat::UnicodeText},
                                         vb::X11Clipboard::RecommendedDeadline);
            ++snapshots;
            if (!snapshot.complete || !snapshot.text) {
                ++incomplete;
                return;
            }
            if (!snapshot.text->startsWith(prefix))
                return;
            bool ok = false;
            const int index = snapshot.text->mid(prefix.size()).toInt(&ok);
            if (ok && index >= 0 && index < Copies)
                seen[index] = true;
        };
        std::atomic<bool> made = false;
        std::atomic<bool> burstOver = false;
        const int updatesBefore = updates;
        const Clock::time_point burstStart = Clock::now();
        std::thread making([&] {
            std::vector<pid_t> pids;
            if (maker == Maker::Copier) {
                pids.push_back(spawnProgram(
                    {VB_BURST_COPIER, QByteArray::number(Copies), "10", "burst copy"}, false));
                std::this_thread::sleep_for(Copies * 10ms);
            } else {
                Clock::time_point next = Clock::now();
                for (int i = 0; i < Copies; ++i) {
                    std::this_thread::sleep_until(next);
                    next += 10ms;
                    pids.push_back(spawnXclip(files.at(i)));
                }
            }
            made = true;
            // The last copy keeps the selection until the reading is over.
            while (!burstOver)
                std::this_thread::sleep_for(10ms);
            reap(pids);
        });
        // Until the last copy has been read (or nothing has changed for 2 s).
        int lastUpdates = -1;
        Clock::time_point quietSince = Clock::now();
        while (!made || Clock::now() - quietSince < 2s) {
            pumpOnce();
            if (updates != lastUpdates) {
                lastUpdates = updates;
                quietSince = Clock::now();
            }
        }
        const double burstMs = ms(quietSince - burstStart);
        onChange = nullptr;
        clipboard.setChangeReader({});
        burstOver = true;
        making.join();
        // The last owner's exit is one more change; let it pass unheard.
        pumpUntil([] { return false; }, 300ms);
        const auto correct = std::count(seen.cbegin(), seen.cend(), true);
        std::printf("burst, read %s: %d copies 10 ms apart %s: %lld read complete and correct; "
                    "%d notifications, %d snapshots (%d incomplete), %.0f ms from the first copy "
                    "to the last change\n",
                    readAtChange ? "at the change" : "when handled", Copies,
                    maker == Maker::Copier ? "by programs already running"
                                           : "by xclip processes started 10 ms apart",
                    static_cast<long long>(correct), updates - updatesBefore, snapshots, incomplete,
                    burstMs);
        std::fflush(stdout);
        return correct;
    };
    burst(false, Maker::Copier);
    const auto correct = burst(true, Maker::Copier);
    burst(true, Maker::Xclip);
    reap(spawnedProcesses);
    return correct == Copies ? 0 : 2;
}
