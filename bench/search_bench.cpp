// search_bench: clip search against a generated database, before and after
// the search index is built.
//
//   ./build/bench/vb_generate_db --clips 100000 --out /tmp/clips.db3
//   ./build/bench/search_bench /tmp/clips.db3
//
// The generator writes clips the way another program would (not through the
// store's clip writer), so the file starts without index rows: the bench
// first times the plain scans, then builds the index with SearchIndexer (its
// rate and the file's growth), then times the same searches through the
// index and the type-to-filter queries, and last the cost the index adds to
// storing a 1 KB text clip. The
// file is changed (it gains the index). Times are the median of several runs.
#include "store/ClipSearch.h"
#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/ListFilterWorker.h"
#include "store/RtfWriter.h"
#include "store/SearchIndexer.h"
#include "store/StoreTransaction.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace vb;

namespace {

double medianMs(int runs, const std::function<void()> &work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Needle {
    const char *label;
    QString text;
};

void timeSearches(ClipStore &store, ClipSearch::Route route, const char *how, int runs,
                  bool withText) {
    // A six-character needle that occurs in the generated words, and one
    // that occurs nowhere.
    const Needle needles[] = {{"6 chars, found", QStringLiteral("review")},
                              {"6 chars, none", QStringLiteral("qzxqzx")}};
    ClipSearch search(store);
    for (const Needle &needle : needles) {
        for (const SearchField field : {SearchField::Text, SearchField::Name}) {
            if (field == SearchField::Text && !withText)
                continue;
            qsizetype found = 0;
            const double ms = medianMs(runs, [&] {
                found = search.find({field, needle.text, std::nullopt}, route).size();
            });
            std::printf("%-6s mode %d (%s) %-15s %10.1f ms  %lld clips\n", how, int(field),
                        field == SearchField::Text ? "Text" : "Name", needle.label, ms,
                        static_cast<long long>(found));
        }
    }
}

// Type to filter: what a keystroke waits for before the list can be
// painted (the newest page of matches, records read, in the largest category
// and over every category), and the whole filtered list that follows it.
void timeFilter(ClipStore &store, int runs) {
    qint64 largest = 0;
    {
        Cursor cursor = store.query(QStringLiteral(
            "SELECT CATID FROM CLIPDATA GROUP BY CATID ORDER BY count(*) DESC LIMIT 1"));
        largest = cursor.step() ? cursor.int64(0) : 0;
    }
    const Needle needles[] = {{"6 chars, found", QStringLiteral("review")},
                              {"6 chars, none", QStringLiteral("qzxqzx")},
                              {"2 chars (scan)", QStringLiteral("re")}};
    for (const Needle &needle : needles) {
        for (const std::optional<qint64> category :
             {std::optional<qint64>(largest), std::optional<qint64>()}) {
            for (const qint64 limit : {ListFilterWorker::kFirstPage, qint64(-1)}) {
                // A short text's whole list is the scan timed above.
                if (limit < 0 && needle.text.size() < 3)
                    continue;
                ListFilterQuery query{needle.text, category, std::nullopt, false, limit};
                size_t found = 0;
                const double ms = medianMs(limit < 0 ? std::max(1, runs / 3) : runs, [&] {
                    found = ListFilterWorker::find(store, query).size();
                });
                std::printf("filter %-15s %-14s %-10s %10.1f ms  %zu clips\n", needle.label,
                            category ? "largest categ." : "all categories",
                            limit < 0 ? "whole list" : "first page", ms, found);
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
    const double ms = medianMs(201, [&] { ClipWriter(store).insert(clip, payload); });
    std::printf("store a 1 KB text clip %s the index: %.3f ms (median)\n",
                withIndex ? "with   " : "without", ms);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_bench <database made by vb_generate_db>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    ClipStore store;
    store.open(path);
    store.createTables();
    qint64 clips = 0;
    {
        // Finished before the indexer writes: an open read would hold it off.
        Cursor count = store.query(QStringLiteral("SELECT count(*) FROM CLIPDATA"));
        clips = count.step() ? count.int64(0) : 0;
    }
    std::printf("%lld clips, file %.1f MB\n", static_cast<long long>(clips),
                double(fileSize(path)) / 1e6);

    // Before: the scans (the Text scan once, it reads every payload).
    timeSearches(store, ClipSearch::Route::Scan, "scan", 1, true);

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
    timeSearches(store, ClipSearch::Route::Auto, "index", 9, true);
    timeFilter(store, 9);

    timeCapture(false);
    timeCapture(true);
    return 0;
}
