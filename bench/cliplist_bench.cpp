// The clip browser over one category of 100,000 clips: the list filled and
// painted, scrolled to its end, sorted by name and by date the way a header
// click sorts it, a 100 KB rich-text clip and a 5 MB picture shown after a
// click, and the memory the loaded list takes.
//
// The database comes from the generator, every clip in the default category:
//   <build>/bench/vb_generate_db --clips 100000 --one-category --out /tmp/list.db3
//   VB_BENCH_LIST_DB=/tmp/list.db3 <build>/bench/cliplist_bench
// Without VB_BENCH_LIST_DB the program generates one in a temporary folder
// first (about two minutes here; VB_BENCH_LIST_CLIPS sets another size). The two
// clips shown by the show benchmarks are added at the start and deleted at
// the end (the file keeps its clips; pass a copy all the same).
//
// Widgets run on the offscreen platform; a paint is a synchronous repaint of
// the list's (or the viewer's) visible area.
//
//   BM_MemoryWithListLoaded  resident memory before and after the first load
//                            (runs first; one iteration)
//   BM_LoadUntilPainted      ClipListModel::load + one paint of the shown list
//   BM_ScrollToEnd           page steps from the top to the end, a paint each
//                            (the mean and the longest step)
//   BM_Sort/0 ... BM_Sort/6  ClipListModel::sortRows by each column + paint
//   BM_SelectAllIds          Select All, then the selected rows' clip ids as
//                            a delete, move or drag collects them
//   BM_ShowClip/0, /1, /2    a click on the 100 KB rich-text row, on the 5 MB
//                            picture row (natural size, scaled to fit):
//                            selection, showSelectedClip, paint
#include "bench/BenchData.h"
#include "bench/ClipGenerator.h"
#include "platform/sim/SimDesktop.h"
#include "store/BmpCodec.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "store/HeldSettings.h"
#include "store/SettingsStore.h"
#include "store/StoreTransaction.h"
#include "ui/ClipListModel.h"
#include "ui/ClipListView.h"
#include "ui/ClipViewer.h"
#include "ui/ViewerHost.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Resident set size of this process in KB (VmRSS), 0 when unreadable.
double residentKilobytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

qint64 scalar(ClipStore &store, const QString &sql) {
    Cursor cursor = store.query(sql);
    return cursor.step() ? cursor.int64(0) : 0;
}

// A bitmap payload (a complete BMP file) of at least `bytes` bytes.
QByteArray picturePayload(qint64 bytes) {
    bench::BenchData data(12);
    int width = 1280;
    int height = 1024;
    QByteArray payload = BmpCodec::encode(data.picture(width, height));
    while (payload.size() < bytes) {
        width += width / 8;
        height += height / 8;
        payload = BmpCodec::encode(data.picture(width, height));
    }
    return payload;
}

// The main window's clip browser, reduced to the list and the viewer over
// one store: the list above (columns as a new layout sets them), the viewer
// below, in a window of a common size.
class Browser final : public ViewerHost {
public:
    explicit Browser(const QString &databasePath) {
        store.open(databasePath);
        store.createTables();
        settings = std::make_unique<SettingsStore>(store);
        category = settings->get(u"DefCat40"_s).toLongLong();
        StoreTransaction transaction(store);
        richClip = addClip(u"RTF"_s, bench::BenchData(11).richPayload(100 << 10));
        pictureClip = addClip(u"Bitmap"_s, picturePayload(5 << 20));
        transaction.commit();
        clips = scalar(store,
                       u"SELECT COUNT(*) FROM CLIPDATA WHERE CATID="_s + QString::number(category));

        splitter.setOrientation(Qt::Vertical);
        view = new ClipListView;
        view->setModel(&model);
        view->header()->setStretchLastSection(false);
        view->setColumnHidden(ClipListModel::ClipId, true);
        const int widths[] = {200, 50, 75, 100, 50, 200, 50};
        for (int column = 0; column < 7; ++column)
            view->header()->resizeSection(column, widths[column]);
        viewer = new ClipViewer(store, *settings, *this, desktop.clipboard());
        splitter.addWidget(view);
        splitter.addWidget(viewer);
        splitter.setSizes({420, 330});
        splitter.resize(800, 750);
        splitter.show();
        if (!QTest::qWaitForWindowExposed(&splitter))
            std::fprintf(stderr, "cliplist_bench: the window was not exposed\n");
    }

    ~Browser() override {
        splitter.hide();
        delete viewer; // before the store it reads
        viewer = nullptr;
        model.clear();
        // Committed (a write transaction held open would keep the list's
        // reader out), so taken out again here.
        store.deleteClips({richClip, pictureClip});
    }

    void paintList() { view->viewport()->repaint(); }

    // The list holds the category's clips, newest first (the newest listed
    // and painted, the rest still being read).
    void load() {
        model.load(store, category, false);
        paintList();
    }

    // The same with every clip listed, as after the user's first key or click.
    void loadAll() {
        load();
        model.finishLoading();
    }

    int rowOfClip(qint64 clipId) const { return model.rowOf(clipId); }

    // What a click on a row does: the row becomes the selection, the viewer
    // shows its clip, and the viewer is painted.
    void click(int row) {
        view->setCurrentIndex(model.index(row, 0));
        viewer->showSelectedClip();
        viewer->repaint();
    }

    // ViewerHost.
    std::optional<ViewerClip> selectedClip() const override {
        const int row = view->firstSelectedRow();
        if (row < 0)
            return std::nullopt;
        return ViewerClip{model.clipIdAt(row), model.typeAt(row)};
    }
    bool listEventsSuspended() const override { return false; }
    bool listDragInProgress() const override { return false; }
    void resetShownRow() override {}
    bool firstActivationPending() const override { return false; }
    QString dataDirectory() const override { return {}; }
    void showError(const QString &text) override {
        std::fprintf(stderr, "cliplist_bench: %s\n", qPrintable(text));
    }

    // The viewer's clipboard; the benchmarks copy nothing.
    SimDesktop desktop;
    ClipStore store;
    std::unique_ptr<SettingsStore> settings;
    qint64 category = 0;
    qint64 clips = 0;
    qint64 richClip = 0;
    qint64 pictureClip = 0;
    ClipListModel model;
    QSplitter splitter;
    ClipListView *view = nullptr;
    ClipViewer *viewer = nullptr;

private:
    // A clip newer than every generated one, at the top of the list.
    qint64 addClip(const QString &type, const QByteArray &payload) {
        store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, "
                      "HotKeyChars) VALUES (?, ?, ?, ?, 'cliplist_bench', ?, '', '')"_s,
                      {category, type + u" clip"_s, qint64(payload.size()),
                       ClipDate::format(QDateTime::currentDateTime()), type});
        const qint64 id = store.lastInsertId();
        store.writePayload(id, payload);
        return id;
    }
};

Browser *g_browser = nullptr;

void BM_MemoryWithListLoaded(benchmark::State &state) {
    Browser &browser = *g_browser;
    double before = 0, after = 0;
    for (auto _ : state) {
        browser.model.clear();
        before = residentKilobytes();
        browser.loadAll();
        after = residentKilobytes();
    }
    state.counters["rows"] = static_cast<double>(browser.model.rowCount());
    state.counters["rss_empty_MB"] = before / 1024;
    state.counters["rss_loaded_MB"] = after / 1024;
    state.counters["list_bytes_per_row"] =
        (after - before) * 1024 / qMax(1, browser.model.rowCount());
}
BENCHMARK(BM_MemoryWithListLoaded)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadUntilPainted(benchmark::State &state) {
    Browser &browser = *g_browser;
    for (auto _ : state) {
        state.PauseTiming();
        browser.model.clear();
        browser.paintList();
        state.ResumeTiming();
        browser.load();
    }
    state.counters["rows"] = static_cast<double>(browser.model.rowCount());
}
BENCHMARK(BM_LoadUntilPainted)->Iterations(5)->Unit(benchmark::kMillisecond);

// The same until every id is listed (the rest read in the background
// joined, the list painted again).
void BM_LoadUntilAllListed(benchmark::State &state) {
    Browser &browser = *g_browser;
    for (auto _ : state) {
        state.PauseTiming();
        browser.model.clear();
        browser.paintList();
        state.ResumeTiming();
        browser.load();
        browser.model.finishLoading();
        browser.paintList();
    }
    state.counters["rows"] = static_cast<double>(browser.model.rowCount());
}
BENCHMARK(BM_LoadUntilAllListed)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScrollToEnd(benchmark::State &state) {
    Browser &browser = *g_browser;
    browser.loadAll();
    QScrollBar *bar = browser.view->verticalScrollBar();
    qint64 pages = 0;
    qint64 nanoseconds = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bar->setValue(0);
        browser.paintList();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        while (bar->value() < bar->maximum()) {
            const qint64 before = timer.nsecsElapsed();
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            browser.paintList();
            longest = qMax(longest, timer.nsecsElapsed() - before);
            ++pages;
        }
        nanoseconds += timer.nsecsElapsed();
    }
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.counters["per_page_us"] =
        static_cast<double>(nanoseconds) / 1000.0 / static_cast<double>(qMax<qint64>(1, pages));
    state.counters["longest_page_us"] = static_cast<double>(longest) / 1000.0;
}
BENCHMARK(BM_ScrollToEnd)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the sort key (0 name ... 6 hotkey). Each sort starts from the list
// as loaded (newest first) with the top row selected, as after a click.
void BM_Sort(benchmark::State &state) {
    Browser &browser = *g_browser;
    const int key = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        browser.loadAll();
        browser.view->setCurrentIndex(browser.model.index(0, 0));
        state.ResumeTiming();
        browser.model.sortRows(browser.store, key, false);
        browser.paintList();
    }
    state.counters["rows"] = static_cast<double>(browser.model.rowCount());
}
BENCHMARK(BM_Sort)
    ->DenseRange(ClipListModel::Name, ClipListModel::Hotkey)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_SelectAllIds(benchmark::State &state) {
    Browser &browser = *g_browser;
    browser.loadAll();
    size_t selected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        browser.view->clearSelection();
        state.ResumeTiming();
        browser.view->selectAll();
        std::vector<qint64> ids;
        for (const int row : browser.view->selectedRowsAscending())
            ids.push_back(browser.model.clipIdAt(row));
        selected = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["rows"] = static_cast<double>(selected);
}
BENCHMARK(BM_SelectAllIds)->Iterations(5)->Unit(benchmark::kMillisecond);

// Argument: 0 the 100 KB rich-text clip, 1 the 5 MB picture at its natural
// size, 2 the picture scaled to fit the viewer (ImageScale 1). Between two
// timed clicks an untimed click on a short text row puts the viewer back.
void BM_ShowClip(benchmark::State &state) {
    Browser &browser = *g_browser;
    browser.loadAll();
    HeldSettings held;
    held.imageScale = state.range(0) == 2 ? ImageScale::ScaleToFit : ImageScale::NaturalSize;
    browser.viewer->applySettings(held);
    const qint64 clip = state.range(0) == 0 ? browser.richClip : browser.pictureClip;
    const int row = browser.rowOfClip(clip);
    int other = row + 1;
    while (other < browser.model.rowCount() && browser.model.typeAt(other) != u"Text"_s)
        ++other;
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        browser.click(other);
        state.ResumeTiming();
        browser.click(row);
        bytes = browser.model.cellAt(row, ClipListModel::Size).toLongLong();
    }
    state.counters["payload_KB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_ShowClip)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir scratch;
    QString path = qEnvironmentVariable("VB_BENCH_LIST_DB");
    if (path.isEmpty()) {
        path = scratch.filePath(u"list.db3"_s);
        bench::GeneratorOptions options;
        options.clips = qEnvironmentVariableIntValue("VB_BENCH_LIST_CLIPS");
        if (options.clips <= 0)
            options.clips = 100000;
        options.oneCategory = true;
        std::fprintf(stderr, "cliplist_bench: generating %lld clips (VB_BENCH_LIST_DB not set)\n",
                     static_cast<long long>(options.clips));
        QElapsedTimer timer;
        timer.start();
        ClipStore store;
        store.open(path);
        store.createTables();
        bench::ClipGenerator(store, options).run();
        std::fprintf(stderr, "cliplist_bench: generated in %.1f s\n",
                     static_cast<double>(timer.elapsed()) / 1000.0);
    } else if (!QFile::exists(path)) {
        std::fprintf(stderr, "cliplist_bench: %s does not exist\n", qPrintable(path));
        return 2;
    }

    {
        Browser browser(path);
        std::fprintf(stderr, "cliplist_bench: %lld clips in the listed category\n",
                     static_cast<long long>(browser.clips));
        g_browser = &browser;
        benchmark::RunSpecifiedBenchmarks();
        g_browser = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
