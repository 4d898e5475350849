// Throughput of the clip store and the text payload codec on realistic
// clips of 1 KB, 100 KB and 5 MB.
#include "bench/BenchData.h"
#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "store/RtfReader.h"
#include "store/StoreTransaction.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <map>

using namespace vb;

namespace {

// Payload sizes by benchmark argument, in bytes.
constexpr qint64 kSizes[] = {1 << 10, 100 << 10, 5 << 20};

// A formatted rich-text payload of about `bytes` bytes, made once per size.
const QByteArray &richPayload(qint64 bytes) {
    static std::map<qint64, QByteArray> cache;
    auto it = cache.find(bytes);
    if (it == cache.end()) {
        const QByteArray payload = bench::BenchData(7).richPayload(bytes);
        it = cache.emplace(bytes, payload).first;
    }
    return it->second;
}

void setSizes(benchmark::internal::Benchmark *b) {
    for (qint64 size : kSizes)
        b->Arg(size);
}

void BM_InsertClipWithPayload(benchmark::State &state) {
    QTemporaryDir dir;
    ClipStore store;
    store.open(dir.filePath(QStringLiteral("bench.db3")));
    store.createTables();
    const QByteArray payload = richPayload(state.range(0));
    for (auto _ : state) {
        store.execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, "
                                     "URL) VALUES (1, ?, ?, ?, ?, 'RTF', '')"),
                      {QStringLiteral("name"), qint64(payload.size()),
                       QStringLiteral("12/15/2026 10:00:00"), QStringLiteral("Window")});
        store.writePayload(store.lastInsertId(), payload);
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_InsertClipWithPayload)->Apply(setSizes)->Unit(benchmark::kMicrosecond);

// What storing a copy costs the copy: one 1 KB text clip written as
// capture writes it (record, payload, search-index and day rows, one
// transaction) and committed, into a store of 2,000 such clips. By journal
// mode: 0 the rollback journal an older version kept (synchronous FULL),
// 1 the write-ahead log with each commit synced (the program's), 2 the log
// synced only at checkpoints (durable against a crash of the program, not
// of the machine), for comparison. The file is in the temporary folder:
// put TMPDIR on the disk that holds the data directory.
void BM_CaptureCommit(benchmark::State &state) {
    QTemporaryDir dir;
    ClipStore store;
    store.open(dir.filePath(QStringLiteral("bench.db3")));
    if (state.range(0) == 0)
        store.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
    if (state.range(0) == 2)
        store.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    store.createTables();
    const QByteArray text = bench::BenchData(3).text(1 << 10).toUtf8();
    ClipWriter writer(store);
    const auto insert = [&writer, &text](qint64 serial) {
        writer.insert(NewClip{1, QStringLiteral("clip %1").arg(serial), text.size(),
                              QStringLiteral("12/15/2026 10:00:00"), QStringLiteral("Window"),
                              QStringLiteral("Text"), QString()},
                      text);
    };
    qint64 serial = 0;
    {
        StoreTransaction fill(store);
        for (; serial < 2000; ++serial)
            insert(serial);
        fill.commit();
    }
    for (auto _ : state)
        insert(++serial);
}
BENCHMARK(BM_CaptureCommit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReadPayload(benchmark::State &state) {
    QTemporaryDir dir;
    ClipStore store;
    store.open(dir.filePath(QStringLiteral("bench.db3")));
    store.createTables();
    const QByteArray payload = richPayload(state.range(0));
    // The payload read scans BLOBS for its clip: give it company.
    for (int i = 0; i < 200; ++i) {
        store.execute(QStringLiteral("INSERT INTO CLIPDATA (CatID) VALUES (1)"));
        store.writePayload(store.lastInsertId(), i == 100 ? payload : QByteArray(512, 'x'));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(store.readPayload(101));
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_ReadPayload)->Apply(setSizes)->Unit(benchmark::kMicrosecond);

void BM_RtfWrite(benchmark::State &state) {
    EditCache edit;
    edit.loadPayload(richPayload(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = edit.payload();
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RtfWrite)->Apply(setSizes)->Unit(benchmark::kMicrosecond);

void BM_RtfReadIntoDocument(benchmark::State &state) {
    const QByteArray &payload = richPayload(state.range(0));
    EditCache edit;
    for (auto _ : state)
        edit.loadPayload(payload);
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_RtfReadIntoDocument)->Apply(setSizes)->Unit(benchmark::kMicrosecond);

void BM_RtfToPlainText(benchmark::State &state) {
    const QByteArray &payload = richPayload(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::plainText(payload));
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_RtfToPlainText)->Apply(setSizes)->Unit(benchmark::kMicrosecond);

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
