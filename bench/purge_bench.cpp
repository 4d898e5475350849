// The start-up purge as the program runs it: on a background thread and
// connection (BackgroundPurge), against a copy of a database made by
// vb_generate_db. A plain program, run by hand:
//
//   vb_purge_bench GENERATED.db3 [WORK_DIRECTORY]
//
// The file is copied into the work directory (a temporary one by default)
// and the copy is changed. In order, on the one copy:
//   1. nothing due, first start: the day rows are missing (a file from
//      before them) and are filled in the background
//   2. nothing due, next start: the day rows are there
//   3. a tenth due: every category "D" with the days that make about a tenth
//      of the clips old enough
//   4. keep newest: every category keeps all but 400,000 of the clips (or
//      40% of them in a smaller file), "L" with the count
// For each: the main thread's time to open the file and start the purge
// (the window's wait), the purge's time to its end, the clips deleted, and
// in 3 and 4 the time to store a 1 KB text clip on the main connection
// while the purge runs against the same when idle (median and maximum).
#include "categories/BackgroundPurge.h"
#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

double msSince(const QElapsedTimer &timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

struct Latency {
    double median = 0;
    double max = 0;
    int samples = 0;
    int refused = 0;
};

Latency summarise(std::vector<double> samples) {
    Latency latency;
    latency.refused = static_cast<int>(
        std::count_if(samples.begin(), samples.end(), [](double ms) { return ms < 0; }));
    for (double &ms : samples)
        ms = std::abs(ms);
    if (samples.empty())
        return latency;
    std::sort(samples.begin(), samples.end());
    latency.median = samples[samples.size() / 2];
    latency.max = samples.back();
    latency.samples = static_cast<int>(samples.size());
    return latency;
}

// The time to store a 1 KB text clip; negative when the store refused it
// (the file stayed locked past the busy timeout).
double insertTextClip(ClipStore &store, qint64 categoryId) {
    static const QByteArray text(1024, 'x');
    QElapsedTimer timer;
    timer.start();
    NewClip clip;
    clip.catId = categoryId;
    clip.name = u"bench"_s;
    clip.size = text.size();
    clip.date = ClipWriter::dateText(QDateTime::currentDateTime());
    clip.type = u"Text"_s;
    try {
        ClipWriter(store).insert(clip, text);
    } catch (const StoreError &) {
        return -msSince(timer);
    }
    return msSince(timer);
}

qint64 scalar(ClipStore &store, const QString &sql) {
    Cursor cursor = store.query(sql);
    return cursor.step() ? cursor.int64(0) : 0;
}

// One start: open, start the purge, measure, wait for its end.
void runStart(const QString &path, const char *name, bool measureCapture) {
    QElapsedTimer wall;
    wall.start();
    ClipStore store;
    store.open(path);
    store.createTables();
    const double openMs = msSince(wall);
    const qint64 category =
        scalar(store, u"SELECT CatID FROM CLIPDATA ORDER BY ROWID DESC LIMIT 1"_s);

    Latency idle;
    if (measureCapture) {
        std::vector<double> samples;
        for (int i = 0; i < 20; ++i) {
            samples.push_back(insertTextClip(store, category));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        idle = summarise(samples);
    }

    std::atomic<qint64> deleted{0};
    std::atomic<bool> finished{false};
    BackgroundPurge purge(store);
    QElapsedTimer timer;
    timer.start();
    purge.start([&](const BackgroundPurge::Progress &progress) {
        deleted = progress.deleted;
        if (progress.finished)
            finished = true;
    });
    const double startMs = msSince(timer);

    std::vector<double> busy;
    while (!finished.load()) {
        if (measureCapture && deleted.load() > 0)
            busy.push_back(insertTextClip(store, category));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    purge.wait();
    const double purgeMs = msSince(timer);
    const Latency during = summarise(busy);

    std::printf("%-28s open %8.1f ms  start %6.2f ms  purge done %9.1f ms  deleted %8lld\n", name,
                openMs, startMs, purgeMs, static_cast<long long>(deleted.load()));
    if (measureCapture)
        std::printf("%-28s 1 KB capture idle median %.2f max %.2f ms; during purge median %.2f "
                    "max %.2f ms (%d samples, %d refused)\n",
                    "", idle.median, idle.max, during.median, during.max, during.samples,
                    during.refused);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vb_purge_bench GENERATED.db3 [WORK_DIRECTORY]\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QString directory = args.size() > 2 ? args.at(2) : temporary.path();
    const QString path = QDir(directory).filePath(u"vellumbox.db3"_s);
    QFile::remove(path);
    QElapsedTimer copying;
    copying.start();
    if (!QFile::copy(args.at(1), path) ||
        !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(args.at(1)), qPrintable(path));
        return 1;
    }
    std::printf("copied in %.1f s\n", msSince(copying) / 1000);

    qint64 clips = 0;
    {
        ClipStore store;
        store.open(path);
        store.createTables();
        clips = scalar(store, u"SELECT COUNT(*) FROM CLIPDATA"_s);
        store.execute(u"DROP TABLE IF EXISTS CLIPDAYS"_s); // a file from before the day rows
        store.execute(u"UPDATE CATEGORIES SET PurgeOpts='D99999'"_s);
    }
    std::printf("%lld clips\n", static_cast<long long>(clips));
    runStart(path, "nothing due, first start", false);
    runStart(path, "nothing due, next start", false);

    {
        // The day before which a tenth of the clips lie.
        ClipStore store;
        store.open(path);
        const qint64 tenthDay =
            scalar(store, u"SELECT Day FROM CLIPDAYS ORDER BY Day LIMIT 1 OFFSET "_s +
                              QString::number(clips / 10));
        const qint64 days = QDate::currentDate().toJulianDay() - tenthDay;
        store.execute(u"UPDATE CATEGORIES SET PurgeOpts=?"_s,
                      {u"D%1"_s.arg(days, 5, 10, QLatin1Char('0'))});
    }
    runStart(path, "a tenth due", true);

    {
        ClipStore store;
        store.open(path);
        const qint64 left = scalar(store, u"SELECT COUNT(*) FROM CLIPDATA"_s);
        const qint64 goes = std::min<qint64>(400000, left * 4 / 10);
        // Written as the program reads it: the number from the second
        // character on, so counts past five digits are kept whole.
        store.execute(u"UPDATE CATEGORIES SET PurgeOpts=?"_s, {u"L%1"_s.arg(left - goes)});
    }
    runStart(path, "keep newest", true);
    return 0;
}
