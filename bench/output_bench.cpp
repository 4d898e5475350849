// Writing clips out: the list exports of 100,000 rows in each format, the
// page printer's layout of a 1 MB text clip with its first page drawn as
// the preview shows it, a page flip in the preview, and a merge of 1,000
// selected text clips.
//
//   BM_Export/0, /1, /2   ListExporter::write of 100,000 rows to a file:
//                         the list file, the delimited file, HTML
//   BM_LayoutAndFirstPage PagePrinter::layoutText of a 1 MB text clip, then
//                         its first page drawn at fit-to-page size
//   BM_PageFlip           one further page drawn at that size
//   BM_Merge1000          ClipMerger::merge of 1,000 text clips (payloads
//                         read from a database file, about 1 KB of RTF each)
//
// Offscreen; run by hand (not in CI): <build>/bench/output_bench
#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "store/StoreTransaction.h"
#include "tools/ClipMerger.h"
#include "tools/ListExportSource.h"
#include "tools/ListExporter.h"
#include "ui/PagePrinter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// 100,000 rows of the clip list's eight columns, texts of realistic lengths,
// made once and held the way the list's model holds its rows.
class GeneratedList final : public ListExportSource {
public:
    explicit GeneratedList(int rows)
        : m_rows(rows) {
        m_cells.reserve(rows * 8);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < 8; ++column)
                m_cells.append(make(row, column));
    }
    int columnCount() const override { return 8; }
    int rowCount() const override { return m_rows; }
    QString caption(int column) const override {
        return column == 7 ? QString() : u"Column %1"_s.arg(column);
    }
    int width(int column) const override { return column == 7 ? 0 : 120; }
    Qt::Alignment alignment(int column) const override {
        return column == 1 ? Qt::AlignRight : Qt::AlignLeft;
    }
    QList<int> displayOrder() const override { return {0, 1, 2, 3, 4, 5, 6, 7}; }
    QString cell(int row, int column) const override { return m_cells[row * 8 + column]; }
    static QString make(int row, int column) {
        switch (column) {
        case 0:
            return u"Copied text number %1 with \"quotes\" & <tags>"_s.arg(row);
        case 1:
            return QString::number(100 + row % 5000);
        case 2:
            return u"12/%1/2026 10:%2"_s.arg(1 + row % 28).arg(row % 60, 2, 10, QChar(u'0'));
        case 3:
            return u"Document %1 - Editor"_s.arg(row % 300);
        case 4:
            return row % 7 ? u"Text"_s : u"RTF"_s;
        case 5:
            return row % 3 ? QString() : u"https://example.com/page/%1?q=a&b=c"_s.arg(row);
        case 6:
            return row % 50 ? QString() : u"Ctrl+Alt+1"_s;
        default:
            return QString::number(row + 1);
        }
    }
    int iconIndex(int row) const override { return row % 3 ? 8 : 10; }
    ListCellStyle cellStyle(int, int column) const override {
        ListCellStyle style;
        if (column == 5) {
            style.foreground = QColor(Qt::blue);
            style.underline = true;
        }
        return style;
    }
    QColor headerBackground() const override { return QColor(0xD4, 0xD0, 0xC8); }

private:
    int m_rows;
    QStringList m_cells;
};

void BM_Export(benchmark::State &state) {
    const GeneratedList list(100000);
    QTemporaryDir dir;
    const char *names[] = {"list.txt", "list.csv", "list.htm"};
    const QString path = dir.filePath(QString::fromLatin1(names[state.range(0)]));
    for (auto _ : state) {
        if (ListExporter::write(list, path))
            state.SkipWithError("export failed");
    }
    state.counters["rows"] = 100000;
}
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

QString megabyteOfText() {
    QString text;
    int line = 0;
    while (text.size() < 1024 * 1024)
        text += u"Line %1: the quick brown fox jumps over the lazy dog, again and again.\n"_s.arg(
            ++line);
    return text;
}

// Draws page `index` as the preview shows it fitted into an 800 pixel high view.
void drawPreviewPage(const PagePrinter &pages, int index) {
    const double zoom = 780.0 / 96.0 / pages.pageSizeInches().height();
    QImage view(qRound(96 * zoom * pages.pageSizeInches().width()), 780, QImage::Format_RGB32);
    view.fill(Qt::white);
    QPainter painter(&view);
    pages.drawPage(painter, index, view.logicalDpiY() * zoom / PagePrinter::layoutDpi());
}

void BM_LayoutAndFirstPage(benchmark::State &state) {
    QTextDocument document;
    document.setPlainText(megabyteOfText());
    PagePrinter pages;
    pages.measure(nullptr);
    for (auto _ : state) {
        pages.layoutText(document);
        drawPreviewPage(pages, 0);
    }
    state.counters["pages"] = pages.pageCount();
}
BENCHMARK(BM_LayoutAndFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PageFlip(benchmark::State &state) {
    QTextDocument document;
    document.setPlainText(megabyteOfText());
    PagePrinter pages;
    pages.measure(nullptr);
    pages.layoutText(document);
    int page = 0;
    for (auto _ : state) {
        page = (page + 1) % pages.pageCount();
        drawPreviewPage(pages, page);
    }
}
BENCHMARK(BM_PageFlip)->Unit(benchmark::kMillisecond);

void BM_Merge1000(benchmark::State &state) {
    QTemporaryDir dir;
    ClipStore store;
    store.open(dir.filePath(u"merge.db3"_s));
    store.createTables();
    EditCache cache;
    QList<ClipMerger::Row> rows;
    {
        StoreTransaction transaction(store);
        for (int i = 0; i < 1000; ++i) {
            cache.setCapturedText(u"Clip %1: "_s.arg(i) +
                                      QString(u"some copied words "_s).repeated(40),
                                  u"Arial"_s, 10);
            store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Type) VALUES (1, ?, 'Text')"_s,
                          {u"clip"_s});
            const qint64 id = store.lastInsertId();
            store.writePayload(id, cache.payload());
            rows.append({id, u"Text"_s});
        }
        transaction.commit();
    }
    ClipMerger merger(store, cache, u"Arial"_s, 10);
    qsizetype size = 0;
    for (auto _ : state)
        size = merger.merge(rows).text.size();
    state.counters["chars"] = double(size);
}
BENCHMARK(BM_Merge1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
