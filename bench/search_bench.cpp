// search_bench: clip search against a generated database, before and after
// the search index is built.
//
//   ./build/bench/vb_generate_db --clips 100000 --out /tmp/clips.db3
//   ./build/bench/search_bench /tmp/clips.db3
//   ./build/bench/search_bench --indexed /path/to/indexed.db3
//   ./build/bench/search_bench --capture
//
// The generator writes clips the way another program would (not through the
// store's clip writer), so the file starts without index rows: the bench
// first times the plain scans, then builds the index with SearchIndexer (its
// rate and the file's growth), then times the same searches through the
// index and the type-to-filter queries, and last the cost the index adds to
// storing a 1 KB text clip. The
// file is changed (it gains the index).
//
// With --indexed the file is only read (opened read-only): it must hold the
// index already, and only the searches through it and the filter are timed.
// Where the index covers only the newest clips (an indexer stopped early),
// the searches are timed over the clips it covers and the bench says how
// many those are.
//
// Each time is given as the first run's (cold caches), the median of the
// runs' wall times and the median of their CPU times (the process's, so it
// counts no waiting for the disk nor for other programs on a loaded machine).
#include "store/ClipSearch.h"
#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/ListFilterWorker.h"
#include "store/RtfWriter.h"
#include "store/SearchIndexer.h"
#include "store/StoreTransaction.h"
#include "ui/ClipListModel.h"
#include "ui/ClipListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <sys/resource.h>

using namespace vb;

namespace {

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Timing {
    double first = 0;
    double median = 0;
    double cpuMedian = 0;
};

Timing timeRuns(int runs, const std::function<void()> &work) {
    std::vector<double> times;
    std::vector<double> cpu;
    Timing timing;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpuBefore = cpuMs();
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMs() - cpuBefore);
    }
    timing.first = times.front();
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    timing.median = times[times.size() / 2];
    timing.cpuMedian = cpu[cpu.size() / 2];
    return timing;
}

void printTiming(const Timing &timing) {
    std::printf("first %9.1f ms  median %9.1f ms  cpu %9.1f ms", timing.first, timing.median,
                timing.cpuMedian);
}

struct Needle {
    const char *label;
    QString text;
};

// Six-character needles: a generated word (in about half the clips), the
// seam of two words (in a few percent), and one that occurs nowhere.
std::vector<Needle> sixCharNeedles() {
    return {{"6 chars, many", QStringLiteral("review")},
            {"6 chars, few", QStringLiteral("iew dr")},
            {"6 chars, none", QStringLiteral("qzxqzx")}};
}

void timeSearches(ClipStore &store, ClipSearch::Route route, const char *how, int runs,
                  bool withText, qint64 clips) {
    ClipSearch search(store);
    for (const Needle &needle : sixCharNeedles()) {
        for (const SearchField field : {SearchField::Text, SearchField::Name}) {
            if (field == SearchField::Text && !withText)
                continue;
            qsizetype found = 0;
            const Timing timing = timeRuns(runs, [&] {
                found = search.find({field, needle.text, std::nullopt}, route).size();
            });
            std::printf("%-6s mode %d (%s) %-14s ", how, int(field),
                        field == SearchField::Text ? "Text" : "Name", needle.label);
            printTiming(timing);
            std::printf("  %lld clips (%.1f%%)\n", static_cast<long long>(found),
                        clips > 0 ? 100.0 * double(found) / double(clips) : 0.0);
        }
    }
}

// What "Find Now" waits for before the dialog closes over the first rows
// (ClipSearch::findOldest, the oldest matches).
void timeFirstRows(ClipStore &store, int runs) {
    ClipSearch search(store);
    for (const Needle &needle : sixCharNeedles()) {
        for (const SearchField field : {SearchField::Text, SearchField::Name}) {
            qsizetype found = 0;
            const Timing timing = timeRuns(runs, [&] {
                found = search.findOldest({field, needle.text, std::nullopt}, 100).size();
            });
            std::printf("first rows mode %d (%s) %-14s ", int(field),
                        field == SearchField::Text ? "Text" : "Name", needle.label);
            printTiming(timing);
            std::printf("  %lld clips\n", static_cast<long long>(found));
        }
    }
}

// A keystroke in the filter box to the list painted with its result: the
// query started on a ListFilterWorker, its first report taken on this
// thread, the list model given the clips and the shown rows painted (an
// offscreen list of the largest category, 800 x 600).
void timeKeystrokeToPaint(ClipStore &store, int runs) {
    qint64 largest = 0;
    {
        Cursor cursor = store.query(QStringLiteral(
            "SELECT CATID FROM CLIPDATA GROUP BY CATID ORDER BY count(*) DESC LIMIT 1"));
        largest = cursor.step() ? cursor.int64(0) : 0;
    }
    ClipListModel model;
    ClipListView view;
    view.setModel(&model);
    view.setColumnHidden(ClipListModel::ClipId, true);
    view.resize(800, 600);
    view.show();
    model.load(store, largest, false);
    view.viewport()->repaint();

    QEventLoop loop;
    std::vector<ClipRecord> reported;
    quint64 awaited = 0;
    ListFilterWorker worker(
        store, [&](quint64 ticket, std::vector<ClipRecord> clips, bool, std::optional<QString>) {
            QMetaObject::invokeMethod(
                &loop,
                [&, ticket, clips = std::move(clips)]() mutable {
                    // A report of a run before this one is passed over.
                    if (ticket != awaited)
                        return;
                    reported = std::move(clips);
                    loop.quit();
                },
                Qt::QueuedConnection);
        });
    for (const Needle &needle : sixCharNeedles()) {
        size_t shown = 0;
        // Where the time goes: until the report is taken, the model, the paint.
        std::vector<double> parts[3];
        const Timing timing = timeRuns(runs, [&] {
            QElapsedTimer timer;
            timer.start();
            awaited = worker.start({needle.text, largest, std::nullopt, false,
                                    qEnvironmentVariableIsSet("VB_PAGE_ONLY") ? 100 : -1});
            loop.exec();
            parts[0].push_back(double(timer.nsecsElapsed()) / 1e6);
            model.showFilteredClips(reported);
            parts[1].push_back(double(timer.nsecsElapsed()) / 1e6);
            view.viewport()->repaint();
            parts[2].push_back(double(timer.nsecsElapsed()) / 1e6);
            shown = reported.size();
        });
        worker.cancel();
        for (std::vector<double> &part : parts)
            std::sort(part.begin(), part.end());
        std::printf("keystroke to painted list %-14s ", needle.label);
        printTiming(timing);
        std::printf("  %zu rows (median: reported %.1f, model %.1f, painted %.1f ms)\n", shown,
                    parts[0][parts[0].size() / 2], parts[1][parts[1].size() / 2],
                    parts[2][parts[2].size() / 2]);
    }
}

// Type to filter: what a keystroke waits for before the list can be
// painted (the newest page of matches, records read, in the largest category
// and over every category), and the whole filtered list that follows it.
void timeFilter(ClipStore &store, int runs, bool withScan) {
    qint64 largest = 0;
    {
        Cursor cursor = store.query(QStringLiteral(
            "SELECT CATID FROM CLIPDATA GROUP BY CATID ORDER BY count(*) DESC LIMIT 1"));
        largest = cursor.step() ? cursor.int64(0) : 0;
    }
    std::vector<Needle> needles = sixCharNeedles();
    needles.push_back({"2 chars (scan)", QStringLiteral("re")});
    for (const Needle &needle : needles) {
        for (const std::optional<qint64> category :
             {std::optional<qint64>(largest), std::optional<qint64>()}) {
            for (const qint64 limit : {ListFilterWorker::kFirstPage, qint64(-1)}) {
                // A short text's whole list is the scan timed above.
                if (needle.text.size() < 3 && (limit < 0 || !withScan))
                    continue;
                // As the clip list asks: it reads the rows it shows itself.
                ListFilterQuery query{needle.text, category, std::nullopt, false, limit, false};
                size_t found = 0;
                const Timing timing = timeRuns(limit < 0 ? std::max(1, runs / 3) : runs, [&] {
                    found = ListFilterWorker::find(store, query).size();
                });
                std::printf("filter %-15s %-14s %-10s ", needle.label,
                            category ? "largest categ." : "all categories",
                            limit < 0 ? "whole list" : "first page");
                printTiming(timing);
                std::printf("  %zu clips\n", found);
            }
        }
    }
}

qint64 fileSize(const QString &path) {
    return QFileInfo(path).size();
}

void timeCapture(bool withIndex) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.db3"));
    {
        ClipStore setup;
        setup.open(path);
        setup.createTables();
    }
    ClipStore store;
    store.open(path);
    if (withIndex)
        store.createTables(); // the index is kept only once createTables saw it
    QTextDocument document;
    QString text;
    for (int i = 0; text.size() < 1024; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    document.setPlainText(text.left(1024));
    const QByteArray payload = RtfWriter::write(document);
    NewClip clip{1,
                 QStringLiteral("name"),
                 payload.size(),
                 QStringLiteral("12/16/2026 10:00:00"),
                 QStringLiteral("Window"),
                 QStringLiteral("Text"),
                 QString()};
    const Timing timing = timeRuns(501, [&] { ClipWriter(store).insert(clip, payload); });
    std::printf("store a 1 KB text clip %s the index: median %.3f ms, cpu %.3f ms\n",
                withIndex ? "with   " : "without", timing.median, timing.cpuMedian);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList arguments = app.arguments().mid(1);
    const bool indexedOnly = arguments.removeAll(QStringLiteral("--indexed")) > 0;
    // Only the keystroke to the painted list (with --indexed).
    const bool keystrokeOnly = arguments.removeAll(QStringLiteral("--keystroke")) > 0;
    // Only the cost of the index to storing a clip (a file of its own).
    if (arguments.removeAll(QStringLiteral("--capture")) > 0) {
        timeCapture(false);
        timeCapture(true);
        timeCapture(false);
        timeCapture(true);
        return 0;
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: search_bench [--indexed [--keystroke]] <database made by "
                             "vb_generate_db>\n       search_bench --capture\n");
        return 2;
    }
    const QString path = arguments.front();
    ClipStore store;
    if (indexedOnly) {
        QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        uri.setScheme(QStringLiteral("file"));
        store.open(uri.toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"));
    } else {
        store.open(path);
    }
    store.createTables();
    qint64 clips = 0;
    {
        // Finished before the indexer writes: an open read would hold it off.
        Cursor count = store.query(QStringLiteral("SELECT count(*) FROM CLIPDATA"));
        clips = count.step() ? count.int64(0) : 0;
    }
    std::printf("%lld clips, file %.1f MB\n", static_cast<long long>(clips),
                double(fileSize(path)) / 1e6);

    if (indexedOnly) {
        if (!store.hasSearchIndex()) {
            std::fprintf(stderr, "the file holds no search index\n");
            return 1;
        }
        // The indexer works from the newest clip down: the lowest id in the
        // index marks where it stopped.
        qint64 lowest = 1;
        qint64 covered = clips;
        {
            Cursor cursor =
                store.query(QStringLiteral("SELECT rowid FROM CLIPSEARCH ORDER BY rowid LIMIT 1"));
            lowest = cursor.step() ? cursor.int64(0) : 1;
        }
        {
            Cursor cursor = store.query(
                QStringLiteral("SELECT count(*) FROM CLIPDATA WHERE ROWID>=?"), {lowest});
            covered = cursor.step() ? cursor.int64(0) : 0;
        }
        std::printf("the index covers the %lld clips from id %lld up (%.1f%%); searches are timed "
                    "over those\n",
                    static_cast<long long>(covered), static_cast<long long>(lowest),
                    clips > 0 ? 100.0 * double(covered) / double(clips) : 0.0);
        store.setSearchIndexedFrom(1);
        if (keystrokeOnly) {
            timeKeystrokeToPaint(store, 9);
            return 0;
        }
        timeSearches(store, ClipSearch::Route::Auto, "index", 5, true, covered);
        timeFirstRows(store, 9);
        timeKeystrokeToPaint(store, 9);
        timeFilter(store, 5, false);
        return 0;
    }

    // Before: the scans (the Text scan once, it reads every payload).
    timeSearches(store, ClipSearch::Route::Scan, "scan", 1, true, clips);

    QElapsedTimer build;
    build.start();
    const qint64 before = fileSize(path);
    SearchIndexer indexer(store);
    indexer.runToEnd();
    const double seconds = double(build.elapsed()) / 1000.0;
    const qint64 after = fileSize(path);
    std::printf("index built: %.1f s, %.0f clips/s, file %.1f MB -> %.1f MB (index %.0f%% of "
                "the file before)\n",
                seconds, double(clips) / seconds, double(before) / 1e6, double(after) / 1e6,
                100.0 * double(after - before) / double(before));

    // After: through the index.
    timeSearches(store, ClipSearch::Route::Auto, "index", 9, true, clips);
    timeFirstRows(store, 9);
    timeKeystrokeToPaint(store, 9);
    timeFilter(store, 9, true);

    timeCapture(false);
    timeCapture(true);
    return 0;
}
