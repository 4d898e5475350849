/*
 * Tests the tools that write clips and lists to files. ListExporter is driven by an eight-column
 * TableSource and checked through Python's csv and html.parser modules. The tests also cover
 * PlainTextFile's encoding, how ClipSaver picks a format from the extension, OutputFile's handling
 * of failed and refused writes, and ClipMerger's joining of stored text clips. Helpers here read
 * and write files and run a Python snippet whose JSON output is read back.
 */
#include "store/BmpCodec.h"
#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "store/RtfWriter.h"
#include "tests/store/StoreTestUtil.h"
#include "tools/ClipMerger.h"
#include "tools/ClipSaver.h"
#include "tools/ListExportSource.h"
#include "tools/ListExporter.h"
#include "tools/OutputFile.h"
#include "tools/PlainTextFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace vb {
namespace {

using namespace Qt::StringLiterals;

// A list of eight columns (the clip list's) over a table of cells.
class TableSource final : public ListExportSource {
public:
    // The display order starts as 0 to 7; tests may replace the public `order` to check that
    // exporters follow it.
    explicit TableSource(QList<QStringList> rows)
        : m_rows(std::move(rows)) {
        for (int column = 0; column < 8; ++column)
            order.append(column);
    }

    int columnCount() const override { return 8; }
    int rowCount() const override { return int(m_rows.size()); }
    QString caption(int column) const override {
        static const QStringList captions{u"Name"_s, u"Size"_s, u"Date"_s,   u"Window"_s,
                                          u"Type"_s, u"URL"_s,  u"Hotkey"_s, QString()};
        return captions[column];
    }
    // Column 7 has width 0 and an empty caption, while the others get distinct widths so the list
    // file shows which width belongs to which column.
    int width(int column) const override { return column == 7 ? 0 : 100 + column; }
    Qt::Alignment alignment(int column) const override {
        return column == 1 ? Qt::AlignRight : Qt::AlignLeft;
    }
    QList<int> displayOrder() const override { return order; }
    QString cell(int row, int column) const override { return m_rows[row].value(column); }
    // Each row reports icon 8; the list file below writes it only for a row's first column.
    int iconIndex(int) const override { return 8; }
    ListCellStyle cellStyle(int, int column) const override {
        ListCellStyle style;
        // Only the URL column is styled blue and underlined, like a link.
        if (column == 5) {
            style.foreground = QColor(Qt::blue);
            style.underline = true;
        }
        return style;
    }
    QColor headerBackground() const override { return QColor(0xD4, 0xD0, 0xC8); }

    QList<int> order;

private:
    QList<QStringList> m_rows;
};

QByteArray readAll(const QString &path) {
    QFile file(path);
    // A missing file reads as the text "<missing>", so comparisons fail with something visible
    // rather than matching an empty expectation.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // ASSERT in a void helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs a Python program over a file; its output is JSON.
QJsonValue python(const QString &program, const QString &path) {
    QProcess process;
    process.start(u"python3"_s, {u"-c"_s, program, path});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object().value(u"v"_s);
}

// Cells with HTML markup, quotes, ampersands, CRLF and tabs, plus empty cells, to check escaping
// in every format.
const QList<QStringList> kAwkwardRows{
    {u"<script>alert(1)</script>"_s, u"12"_s, u"12/01/2026"_s, u"a & b \"quoted\""_s, u"Text"_s,
     u"https://example.com/?q=\"x\"&y=<1>"_s, QString(), u"3"_s},
    {u"two\r\nlines"_s, u"7"_s, u"12/01/2026"_s, u"tab\there"_s, u"RTF"_s, QString(), u"Ctrl+1"_s,
     u"4"_s},
};

TEST(ListExporter, DelimitedFileReadsBackCellForCellInPythonsCsvModule) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.csv"_s);
    TableSource source(kAwkwardRows);
    // Swapping the first two columns checks that the exported columns follow displayOrder rather
    // than column index.
    source.order = {1, 0, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(ListExporter::write(source, path), std::nullopt);
    // The file starts with a UTF-16 little-endian byte order mark, and Python reads it back as
    // tab-delimited CSV.
    EXPECT_TRUE(readAll(path).startsWith("\xFF\xFE"));
    const QJsonArray rows =
        python(u"import csv,json,sys\n"
               "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
               "    print(json.dumps({'v': list(csv.reader(f, delimiter='\\t'))}))"_s,
               path)
            .toArray();
    ASSERT_EQ(rows.size(), 2);
    for (int r = 0; r < 2; ++r) {
        QStringList expected;
        for (int column : source.order)
            expected << kAwkwardRows[r].value(column);
        QStringList actual;
        for (const QJsonValue &cell : rows[r].toArray())
            actual << cell.toString();
        EXPECT_EQ(actual, expected) << "row " << r;
    }
}

TEST(ListExporter, HtmlFileEscapesCellsQuotesLinksAndDeclaresItsCharset) {
    QTemporaryDir dir;
    // The upper-case extension still selects HTML output.
    const QString path = dir.filePath(u"list.HTML"_s);
    QList<QStringList> rows = kAwkwardRows;
    rows[1][0] = u"Grüße €"_s;
    ASSERT_EQ(ListExporter::write(TableSource(rows), path), std::nullopt);
    const QByteArray html = readAll(path);
    EXPECT_TRUE(
        html.startsWith("<meta charset=\"utf-8\">\r\n<table border=\"1\" cellspacing=\"0\" "
                        "width=\"100%\">\r\n<tr>\r\n<td nowrap BGCOLOR=\"#D4D0C8\"><B>Name"));
    EXPECT_TRUE(html.endsWith("</table><p>\r\n"));
    // What a browser's parser makes of it: the cells' texts, the links' addresses.
    const QJsonObject parsed =
        python(
            u"import html.parser,json,sys\n"
            "class P(html.parser.HTMLParser):\n"
            "    def __init__(s):\n"
            "        super().__init__(); s.rows=[]; s.hrefs=[]; s.charset=None; s.cell=None\n"
            "    def handle_starttag(s, tag, attrs):\n"
            "        a=dict(attrs)\n"
            "        if tag=='meta': s.charset=a.get('charset')\n"
            "        if tag=='tr': s.rows.append([])\n"
            "        if tag=='td': s.cell=''\n"
            "        if tag=='a': s.hrefs.append(a.get('href'))\n"
            "    def handle_endtag(s, tag):\n"
            "        if tag=='td': s.rows[-1].append(s.cell); s.cell=None\n"
            "    def handle_data(s, d):\n"
            "        if s.cell is not None: s.cell+=d\n"
            "p=P()\n"
            "p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
            "print(json.dumps({'v': {'rows': p.rows, 'hrefs': p.hrefs, 'charset': p.charset}}))"_s,
            path)
            .toObject();
    EXPECT_EQ(parsed[u"charset"_s].toString(), u"utf-8"_s);
    const QJsonArray tableRows = parsed[u"rows"_s].toArray();
    // Three rows: the header row plus the two data rows.
    ASSERT_EQ(tableRows.size(), 3);
    EXPECT_EQ(tableRows[1].toArray()[0].toString(), u"<script>alert(1)</script>"_s);
    EXPECT_EQ(tableRows[1].toArray()[3].toString(), u"a & b \"quoted\""_s);
    EXPECT_EQ(tableRows[1].toArray()[5].toString(), u"example.com/?q=\"x\"&y=<1>"_s);
    EXPECT_EQ(tableRows[2].toArray()[0].toString(), u"Grüße €"_s);
    EXPECT_EQ(parsed[u"hrefs"_s].toArray(), QJsonArray{u"https://example.com/?q=\"x\"&y=<1>"_s});
}

// The expected text, traced: "8,1" is columns and rows, then one "cw column,width" line per
// column. Each cell line is "column,0,icon,text", where only column 0 carries the icon (8) and the
// rest carry -1. Empty cells 2 to 6 are left out. In the cell text, <BR> becomes tab plus
// backspace, <z>hidden</Z> is removed with its contents, and <i> tags are removed while keeping
// "c".
TEST(ListExporter, ListFileHoldsCountsWidthsAndCleanedCells) {
    const QByteArray bytes =
        ListExporter::listFile(TableSource({{u"a<BR>b<z>hidden</Z><i>c</i>"_s, u"5"_s, QString(),
                                             QString(), QString(), QString(), QString(), u"9"_s}}));
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text, u"8,1\r\ncw 0,100\r\ncw 1,101\r\ncw 2,102\r\ncw 3,103\r\ncw 4,104\r\ncw "
                    "5,105\r\ncw 6,106\r\ncw 7,0\r\n0,0,8,a\t\bbc\r\n1,0,-1,5\r\n7,0,-1,9\r\n"_s);
}

TEST(ListExporter, AnEmptyListWritesOnlyTheListFileAndOtherNamesNothing) {
    QTemporaryDir dir;
    const TableSource empty({});
    // An empty list writes nothing for CSV, HTML, .doc or no extension, and still reports success.
    for (const char *name : {"e.csv", "e.htm", "e.doc", "noextension"}) {
        ASSERT_EQ(ListExporter::write(empty, dir.filePath(QString::fromLatin1(name))),
                  std::nullopt);
        EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(name)))) << name;
    }
    // A .TXT name writes the list file even with no rows, starting "8,0" after the byte order
    // mark.
    ASSERT_EQ(ListExporter::write(empty, dir.filePath(u"e.TXT"_s)), std::nullopt);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(
                                     readAll(dir.filePath(u"e.TXT"_s)).constData() + 2))
                  .left(10),
              u"8,0\r\ncw 0,"_s);
    // A .doc name writes no file even when there are rows, yet reports success.
    EXPECT_EQ(ListExporter::write(TableSource(kAwkwardRows), dir.filePath(u"e.doc"_s)),
              std::nullopt);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"e.doc"_s)));
}

TEST(PlainTextFile, IsUtf8WithCrLfAfterEveryLineAndNoByteOrderMark) {
    // Both LF and CRLF become CRLF, the last line also gets one, and an empty string encodes to no
    // bytes at all.
    EXPECT_EQ(PlainTextFile::encode(u"Grüße €\n漢字\r\nlast"_s),
              QByteArray("Gr\xC3\xBC\xC3\x9F"
                         "e \xE2\x82\xAC\r\n\xE6\xBC\xA2\xE5\xAD\x97\r\nlast\r\n"));
    EXPECT_EQ(PlainTextFile::encode(u"ends\n"_s), QByteArray("ends\r\n"));
    EXPECT_EQ(PlainTextFile::encode(QString()), QByteArray());
}

TEST(ClipSaver, PicturesFollowTheExtensionAndOtherNamesKeepTheirOwnForm) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The second member holds metafile bytes; the bitmap picture has none.
    const ShownPicture bitmap{image, {}};
    const ShownPicture metafile{image, QByteArray("EMF-BYTES")};
    const struct {
        const char *name;
        const ShownPicture *picture;
        QByteArray start;
    } cases[] = {
        {"p.png", &bitmap, "\x89PNG"},   {"p.JPG", &bitmap, "\xFF\xD8"},
        {"p.jpeg", &bitmap, "\xFF\xD8"}, {"p.bmp", &bitmap, "BM"},
        {"p.gif", &bitmap, "BM"},        {"p", &bitmap, "BM"},
        {"m.png", &metafile, "\x89PNG"}, {"m.emf", &metafile, "EMF-BYTES"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_EQ(ClipSaver::savePicture(path, *c.picture), std::nullopt) << c.name;
        EXPECT_TRUE(readAll(path).startsWith(c.start)) << c.name;
    }
    EXPECT_EQ(QImage(dir.filePath(u"p.png"_s)).size(), QSize(4, 3));
}

TEST(ClipSaver, TextIsRtfOnlyUnderAnRtfName) {
    QTextDocument document;
    document.setPlainText(u"Grüße\nzwei"_s);
    QTemporaryDir dir;
    // The extension check ignores case, so "a.Rtf" gets RTF output.
    ASSERT_EQ(ClipSaver::saveText(dir.filePath(u"a.Rtf"_s), document), std::nullopt);
    EXPECT_TRUE(readAll(dir.filePath(u"a.Rtf"_s)).startsWith("{\\rtf1"));
    ASSERT_EQ(ClipSaver::saveText(dir.filePath(u"a.txt"_s), document), std::nullopt);
    // Any other name gets plain UTF-8 text with CRLF line ends, through the same encoding as
    // PlainTextFile.
    EXPECT_EQ(readAll(dir.filePath(u"a.txt"_s)), QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                            "e\r\nzwei\r\n"));
}

TEST(OutputFile, AFailedWriteLeavesTheOldFileAndNoLeftovers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.txt"_s);
    writeAll(path, "the user's old file");
    // A disk that fills up mid-write: the file size limit makes every write
    // past 4 KiB fail as a full disk would.
    struct rlimit previous {};
    // The current limit is saved so it can be put back right after the write.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failure = OutputFile::write(path, QByteArray(100000, 'x'));
    // The limit and handler are restored before any ASSERT can return early and leave them in
    // place for later tests.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(u"old.txt"_s)) << failure->toStdString();
    EXPECT_EQ(readAll(path), QByteArray("the user's old file"));
    // Only the original file remains, so no temporary file from the failed write was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"old.txt"_s});
}

TEST(OutputFile, NamesInMissingOrUnusableFoldersAreRefusedWithTheirReason) {
    QTemporaryDir dir;
    writeAll(dir.filePath(u"plainfile"_s), "x");
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {dir.filePath(u"no/such/folder/a.txt"_s), "does not exist"},
        {dir.filePath(u"plainfile/a.txt"_s), "does not exist"},
        {dir.path(), "folder of that name"},
    };
    for (const auto &c : cases) {
        const auto failure = OutputFile::write(c.path, "bytes");
        ASSERT_TRUE(failure.has_value()) << c.path.toStdString();
        EXPECT_TRUE(failure->contains(QLatin1String(c.reason))) << failure->toStdString();
    }
}

TEST(ClipMerger, JoinsTextClipsInListOrderSkippingPictures) {
    test::TempStore temp;
    ClipStore &store = temp.store;
    EditCache cache;
    // Inserts a clip in category 1 and stores its payload; a null payload leaves the clip with
    // none, for the missing-payload case.
    const auto textClip = [&](const QByteArray &payload) {
        const qint64 id = test::insertClip(store, 1, u"c"_s);
        if (!payload.isNull())
            store.writePayload(id, payload);
        return id;
    };
    QTextDocument rich;
    rich.setHtml(u"<b>Bold</b> B"_s);
    const qint64 a = textClip("A line\nsecond");
    const qint64 b = textClip(RtfWriter::write(rich));
    const qint64 picture = textClip("BM-not-read");
    const qint64 missing = textClip(QByteArray());
    ClipMerger merger(store, cache, u"Arial"_s, 10);
    // The clips are merged in list order: text, picture, RTF, then missing. The picture is
    // skipped, the RTF is reduced to its plain text "Bold B", LF is turned into CRLF, and the clip
    // with no payload adds nothing but is counted in missingPayloads.
    const ClipMerger::Result result =
        merger.merge({{a, u"Text"_s}, {picture, u"Bitmap"_s}, {b, u"RTF"_s}, {missing, u"Text"_s}});
    EXPECT_EQ(result.text, u"\r\nA line\r\nsecond\r\nBold B\r\n"_s);
    EXPECT_EQ(result.missingPayloads, 1);
    // The merged clip's size text is the character count of the merged text.
    EXPECT_EQ(ClipMerger::mergedClip(result, 5).sizeText, QString::number(result.text.size()));
    // A list holding only pictures merges to an empty text.
    EXPECT_EQ(merger.merge({{picture, u"Metafile"_s}}).text, QString());
}

} // namespace
} // namespace vb
