// The category tree and the start-up purge against large stores.
//
// The purge runs against databases made by vb_generate_db (clips spread
// over two years, oldest first), named by the environment:
//   VB_BENCH_DB_100K, VB_BENCH_DB_1M  paths of generated databases
// A missing variable skips that size. The purge benchmarks change no file:
// each run happens inside a transaction rolled back outside the timing.
// Their second argument is 1 with the store's index on BLOBS.ClipID and 0
// with it dropped (inside that transaction), for figures before and after.
//
//   BM_PurgeNothingDue   every category "D99999": each clip's date is read,
//                        none is old enough
//   BM_PurgeTenthDue     every category "D00657": the clips older than 657
//                        days (about a tenth of two years) go, payloads too
//   BM_PurgeKeepLatest   every category keeps its newest 90% ("L" codes)
//   BM_SaveTree, BM_LoadTree, BM_RebuildTree  a tree of 1,000 categories
#include "categories/CategoryTree.h"
#include "categories/CategoryTreeModel.h"
#include "categories/PurgeRunner.h"
#include "store/CategoryRecord.h"
#include "store/ClipStore.h"
#include "store/SettingsStore.h"
#include "store/StoreTransaction.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

QString databasePath(int64_t clips) {
    const char *name = clips >= 1000000 ? "VB_BENCH_DB_1M" : "VB_BENCH_DB_100K";
    return qEnvironmentVariable(name);
}

qint64 scalar(ClipStore &store, const QString &sql) {
    Cursor cursor = store.query(sql);
    return cursor.step() ? cursor.int64(0) : 0;
}

// Runs the purge on a generated database with every category given the
// code `setup` makes, inside a transaction that is rolled back untimed.
template <typename Setup> void runPurge(benchmark::State &state, Setup setup) {
    const QString path = databasePath(state.range(0));
    if (path.isEmpty() || !QFile::exists(path)) {
        state.SkipWithError("database not generated (see the file's comment)");
        return;
    }
    ClipStore store;
    store.open(path);
    store.createTables();
    const qint64 clips = scalar(store, u"SELECT COUNT(*) FROM CLIPDATA"_s);
    qint64 purged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto transaction = std::make_unique<StoreTransaction>(store);
            if (state.range(1) == 0)
                store.execute(u"DROP INDEX IF EXISTS BLOBS_CLIPID"_s);
            setup(store);
            state.ResumeTiming();
            const PurgeRunner::Result result = PurgeRunner::run(store);
            state.PauseTiming();
            purged = result.byAge + result.byCount;
            transaction.reset(); // rolled back: the next run starts alike
        }
        state.ResumeTiming();
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["purged"] = static_cast<double>(purged);
}

void BM_PurgeNothingDue(benchmark::State &state) {
    runPurge(state, [](ClipStore &store) {
        store.execute(u"UPDATE CATEGORIES SET PURGEOPTS='D99999'"_s);
    });
}
BENCHMARK(BM_PurgeNothingDue)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PurgeTenthDue(benchmark::State &state) {
    runPurge(state, [](ClipStore &store) {
        store.execute(u"UPDATE CATEGORIES SET PURGEOPTS='D00657'"_s);
    });
}
BENCHMARK(BM_PurgeTenthDue)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PurgeKeepLatest(benchmark::State &state) {
    runPurge(state, [](ClipStore &store) {
        // Each category keeps 90% of its clips (counted in one pass).
        store.execute(
            u"UPDATE CATEGORIES SET PURGEOPTS='L' || substr('00000' || (c.n * 9 / 10), -5) "
            u"FROM (SELECT CATID, COUNT(*) AS n FROM CLIPDATA GROUP BY CATID) AS c "
            u"WHERE c.CATID=CATEGORIES.ROWID"_s);
    });
}
BENCHMARK(BM_PurgeKeepLatest)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A store with 1,000 categories: 100 top-level ones with 9 children each,
// plus the default category and the Trash made by the first load.
struct TreeStore {
    TreeStore() {
        store.open(dir.filePath(u"tree.db3"_s));
        store.createTables();
        CategoryTreeModel model;
        CategoryTree tree(store, settings, model);
        tree.load();
        StoreTransaction transaction(store);
        for (int top = 0; top < 100; ++top) {
            const qint64 id = CategoryRecord::create(store, 0, u"Category %1"_s.arg(top));
            for (int child = 0; child < 9; ++child)
                CategoryRecord::create(store, id, u"Subcategory %1.%2"_s.arg(top).arg(child));
        }
        transaction.commit();
        store.execute(u"DELETE FROM CATS"_s);
        tree.load(); // rebuilt with every row, and saved
    }
    QTemporaryDir dir;
    ClipStore store;
    SettingsStore settings{store};
};

void BM_SaveTree(benchmark::State &state) {
    TreeStore data;
    CategoryTreeModel model;
    CategoryTree tree(data.store, data.settings, model);
    tree.load();
    for (auto _ : state)
        tree.save();
    state.counters["nodes"] = model.nodeCount();
    state.counters["bytes"] = static_cast<double>(model.serialize().size());
}
BENCHMARK(BM_SaveTree)->Unit(benchmark::kMicrosecond);

void BM_LoadTree(benchmark::State &state) {
    TreeStore data;
    CategoryTreeModel model;
    CategoryTree tree(data.store, data.settings, model);
    for (auto _ : state) {
        if (tree.load().freshlyBuilt)
            state.SkipWithError("the saved tree did not restore");
    }
    state.counters["nodes"] = model.nodeCount();
}
BENCHMARK(BM_LoadTree)->Unit(benchmark::kMicrosecond);

void BM_RebuildTree(benchmark::State &state) {
    TreeStore data;
    CategoryTreeModel model;
    CategoryTree tree(data.store, data.settings, model);
    for (auto _ : state) {
        state.PauseTiming();
        data.store.execute(u"DELETE FROM CATS"_s);
        state.ResumeTiming();
        tree.load();
    }
    state.counters["nodes"] = model.nodeCount();
}
BENCHMARK(BM_RebuildTree)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
