// vb_generate_db: fills a new clip database with N clips of mixed types and
// sizes over many categories, for benchmarks against large stores.
#include "bench/ClipGenerator.h"
#include "store/ClipStore.h"
#include "store/StoreError.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

// Refuses a missing or existing --out file with exit code 2, creates the database, runs the
// generator with live progress and prints one summary line; a StoreError ends it with code 1.
int main(int argc, char **argv) {
    // A value the caller already set is kept; otherwise offscreen lets the QGuiApplication start
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fills a new clip database for benchmarks."));
    parser.addHelpOption();
    const QCommandLineOption clipsOption(QStringLiteral("clips"),
                                         QStringLiteral("Number of clips."), QStringLiteral("n"),
                                         QStringLiteral("100000"));
    const QCommandLineOption categoriesOption(QStringLiteral("categories"),
                                              QStringLiteral("Number of categories."),
                                              QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption picturesOption(QStringLiteral("pictures"),
                                            QStringLiteral("Percent of picture clips."),
                                            QStringLiteral("percent"), QStringLiteral("3"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Random seed."),
                                        QStringLiteral("n"), QStringLiteral("20261215"));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("Database file to create (must not exist)."),
                                       QStringLiteral("path"));
    const QCommandLineOption oneCategoryOption(
        QStringLiteral("one-category"),
        QStringLiteral("Put every clip in the default category (one large list)."));
    parser.addOptions(
        {clipsOption, categoriesOption, picturesOption, seedOption, outOption, oneCategoryOption});
    parser.process(app);

    const QString out = parser.value(outOption);
    // Writing only to a new file means an existing database is never filled or overwritten.
    if (out.isEmpty() || QFile::exists(out)) {
        std::fprintf(stderr, "vb_generate_db: give --out with a file that does not exist yet\n");
        return 2;
    }
    vb::bench::GeneratorOptions options;
    // Text that is not a number gives 0 here, so a bad --clips value runs with 0 clips instead of
    // failing.
    options.clips = parser.value(clipsOption).toLongLong();
    // Clamped to at least 2: for example --categories 1, or a value that is not a number (0),
    // becomes 2.
    options.categories = qMax(2, parser.value(categoriesOption).toInt());
    // For example 150 becomes 100 and -5 becomes 0.
    options.picturePercent = qBound(0, parser.value(picturesOption).toInt(), 100);
    options.seed = parser.value(seedOption).toUInt();
    options.oneCategory = parser.isSet(oneCategoryOption);

    try {
        vb::ClipStore store;
        store.open(out);
        store.createTables();
        // Started after the open and table creation, so the printed seconds cover only the
        // generation.
        QElapsedTimer timer;
        timer.start();
        vb::bench::ClipGenerator generator(store, options);
        const auto result = generator.run([&](qint64 done) {
            std::fprintf(stderr, "\r%lld / %lld clips", static_cast<long long>(done),
                         static_cast<long long>(options.clips));
        });
        std::fprintf(stderr, "\n");
        // Megabytes are decimal: 52,400,000 payload bytes print as 52.4 MB, and 8,250 ms print as
        // 8.2 s or 8.3 s.
        std::printf("%lld clips in %lld categories, %.1f MB of payloads, %.1f s\n",
                    static_cast<long long>(result.clips), static_cast<long long>(result.categories),
                    static_cast<double>(result.payloadBytes) / 1e6,
                    static_cast<double>(timer.elapsed()) / 1000.0);
    } catch (const vb::StoreError &error) {
        std::fprintf(stderr, "vb_generate_db: %s\n", error.what());
        return 1;
    }
    return 0;
}
