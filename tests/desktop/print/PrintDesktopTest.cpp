// Printing through a real print system: a CUPS queue with the cups-pdf
// backend (made by cups-pdf-queue.sh), jobs from the program's own print
// commands, and the PDFs read back with pdfinfo, pdftotext and pdfimages.

#include "core/Core.h"
#include "platform/sim/SimDesktop.h"
#include "store/BmpCodec.h"
#include "store/ClipStore.h"
#include "store/KeyFileSecretStore.h"
#include "store/StoreTransaction.h"
#include "ui/CategoryController.h"
#include "ui/ClipListController.h"
#include "ui/ClipViewer.h"
#include "ui/MainWindow.h"
#include "ui/PagePrinter.h"
#include "ui/PrintCommands.h"
#include "ui/PrintPreviewWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Queue name handed to the queue script in main and set there as PRINTER; the first test expects
// the program's printer to carry exactly this name.
const QString kQueue = u"VellumboxTestPDF"_s;
// The cups-pdf backend writes each job's PDF here; SetUp empties and recreates the folder before
// every test, so a test only sees its own jobs.
const QString kOutput = u"/tmp/vellumbox-print-test"_s;

// Returns standard output only; after 60 s without an exit it returns "<timed out>", which the
// parsers below do not match, so a page count comes out as 0 and the test fails instead of
// hanging.
QString run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return u"<timed out>"_s;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The PDFs of the jobs printed since the folder was emptied, oldest job first.
QStringList waitForPdfs(int count) {
    // Polls every 200 ms for up to 60 s; on expiry it returns whatever files exist, possibly fewer
    // than count, which is why callers assert the size.
    const QDeadlineTimer deadline(60000);
    QStringList files;
    while (!deadline.hasExpired()) {
        files = QDir(kOutput).entryList({u"*.pdf"_s}, QDir::Files);
        // More files than asked for also end the wait.
        if (files.size() >= count)
            break;
        QThread::msleep(200);
    }
    // Let the last file be finished.
    QThread::msleep(500);
    // The job number comes from the "job_N" part of the file name, and a name without it counts as
    // 0. Sorting on the number keeps job_9 before job_10, which a plain name sort would reverse.
    const auto jobOf = [](const QString &name) {
        return QRegularExpression(u"job_(\\d+)"_s).match(name).captured(1).toInt();
    };
    std::sort(files.begin(), files.end(),
              [&](const QString &a, const QString &b) { return jobOf(a) < jobOf(b); });
    // entryList gives bare names, but the PDF tools need full paths.
    for (QString &file : files)
        file = QDir(kOutput).filePath(file);
    return files;
}

// Reads the number from pdfinfo's "Pages:" line; if pdfinfo fails or times out there is no match
// and the result is 0.
int pageCountOf(const QString &pdf) {
    return QRegularExpression(u"Pages:\\s+(\\d+)"_s)
        .match(run(u"pdfinfo"_s, {pdf}))
        .captured(1)
        .toInt();
}

QStringList pagesOf(const QString &pdf) {
    // pdftotext ends every page with a form feed, so element n holds page n + 1, followed by one
    // trailing piece after the last page.
    return run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).split(u'\f');
}

QString lastLine(const QString &page) {
    // Trimming drops the trailing blank lines, so last() is the footer row where the page number
    // sits. An empty page gives one empty string.
    const QStringList lines = page.trimmed().split(u'\n');
    return lines.last();
}

// The main window over clips of the default category, printing to the
// test queue with every print dialog answered OK.
class PrintDesktopFixture : public ::testing::Test {
protected:
    // Removing and recreating the output folder comes first, so PDFs left by an earlier test
    // cannot satisfy waitForPdfs.
    void SetUp() override {
        QDir(kOutput).removeRecursively();
        QDir().mkpath(kOutput);
        core = std::make_unique<Core>(CoreContext{
            .platform = desktop.platform(),
            .secrets = secrets,
            .dataDirectory = dataDir.path(),
            .dataDirectoryError = dataDirectoryError,
        });
        window = std::make_unique<MainWindow>(
            *core, MainContext{
                       .programDir = dataDir.path(),
                       .executablePath = dataDir.filePath(u"vellumbox"_s),
                       .splashProgress = {},
                       .trayAvailable = [] { return false; },
                       .quit = [] {},
                       .showError = [this](QWidget *, const QString &text) { errors << text; },
                       .showInformation = [](QWidget *, const QString &) {},
                       .askYesNo =
                           [this](QWidget *, const QString &text) {
                               // Every question is recorded and answered with answerYes, which the
                               // comments test turns to false for its second run.
                               questions << text;
                               return answerYes;
                           },
                   });
        core->startUp();
        // Read after startUp; addClip inserts into this category and listAndSelect lists it.
        defaultId = window->categories().defaultCategoryId().value();
        // The dialog hook replaces the modal print dialog and counts its calls.
        window->printing().setHooks({
            .printDialog = [this](QWidget *, QPrinter &,
                                  int) -> std::optional<PrintCommands::PrintRequest> {
                ++printDialogs;
                // copies is read when the hook runs, so a test that sets it before printing
                // changes this request.
                return PrintCommands::PrintRequest{.from = 0, .to = 0, .copies = copies};
            },
            .showPreview = {},
            .showPageSetup = {},
        });
    }

    qint64 addClip(const QString &name, const QString &type, const QByteArray &payload,
                   const QString &notes = {}) {
        ClipStore &store = core->store();
        // Record and payload in one transaction, as the program stores a
        // clip: the search indexer may be writing on its own connection.
        StoreTransaction transaction(store);
        store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Type) VALUES (?, ?, ?)"_s,
                      {defaultId, name, type});
        // The new row's id is read before writePayload, which stores the payload under it.
        const qint64 id = store.lastInsertId();
        store.writePayload(id, payload);
        if (!notes.isEmpty())
            store.setNotes(id, notes);
        transaction.commit();
        return id;
    }

    // Lists the default category and selects the rows whose first-column text is in names; names
    // that match no row are ignored.
    void listAndSelect(const QStringList &names) {
        window->categories().selectDefaultCategory();
        window->fillClipList(defaultId);
        list = window->findChild<QTreeView *>(u"clipListView"_s);
        // Clears the old selection so only the named rows end up selected.
        list->selectionModel()->clearSelection();
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (names.contains(list->model()->index(row, 0).data().toString()))
                list->selectionModel()->select(list->model()->index(row, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    }

    // Puts the selected clip into the viewer; the picture test checks isShowingPicture after this.
    void showFirstSelected() {
        window->clipList().forgetShownRow();
        window->clipList().showSelectedClip();
    }

    SimDesktop desktop;
    QTemporaryDir dataDir;
    QTemporaryDir keyDir;
    // The key file sits in its own temporary folder, apart from the data directory.
    KeyFileSecretStore secrets{keyDir.filePath(u"key"_s)};
    QString dataDirectoryError;
    std::unique_ptr<Core> core;
    std::unique_ptr<MainWindow> window;
    QTreeView *list = nullptr;
    qint64 defaultId = 0;
    QStringList errors;
    QStringList questions;
    bool answerYes = true;
    // Counts calls to the print dialog hook; the two-page test expects exactly one.
    int printDialogs = 0;
    int copies = 1;
};

// Joins the lines with newlines and adds none after the last. Eighty of them fill two pages in the
// first test.
QByteArray numberedText(int lines) {
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out << u"Line %1 of the long clip"_s.arg(i);
    return out.join(u'\n').toUtf8();
}

TEST_F(PrintDesktopFixture, ATwoPageTextClipPrintsWithHeaderFooterAndPageNumbers) {
    // Without a queue printer() is null, and the lines below would use it.
    ASSERT_NE(window->printing().printer(), nullptr) << "no CUPS queue";
    EXPECT_EQ(window->printing().printer()->printerName(), kQueue);
    addClip(u"long"_s, u"Text"_s, numberedText(80));
    listAndSelect({u"long"_s});
    showFirstSelected();
    // The header and footer are set on the page printer's options before the print action reads
    // them.
    TextOptions &options = window->printing().pagePrinter().textOptions();
    options.header = u"Clip Header"_s;
    options.footer = u"Clip Footer"_s;
    window->findChild<QAction *>(u"printAction"_s)->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(printDialogs, 1);
    const QStringList pdfs = waitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1);
    // The job's title ends up in the file name cups-pdf writes.
    EXPECT_TRUE(pdfs[0].contains(u"Vellumbox_Document"_s)) << pdfs[0].toStdString();
    // Asserted so that indexing the first two pages below stays in range.
    ASSERT_EQ(pageCountOf(pdfs[0]), 2);
    const QStringList pages = pagesOf(pdfs[0]);
    for (int page = 0; page < 2; ++page) {
        EXPECT_TRUE(pages[page].contains(u"Clip Header"_s)) << page;
        EXPECT_TRUE(pages[page].contains(u"Clip Footer"_s)) << page;
        // "Page n" at the bottom right: the end of the page's last line.
        EXPECT_TRUE(lastLine(pages[page]).endsWith(u"Page %1"_s.arg(page + 1)))
            << lastLine(pages[page]).toStdString();
    }
    // With the first line on page 1 and the last line on page 2, the text runs in order across the
    // page break.
    EXPECT_TRUE(pages[0].contains(u"Line 1 of the long clip"_s));
    EXPECT_TRUE(pages[1].contains(u"Line 80 of the long clip"_s));
}

TEST_F(PrintDesktopFixture, APictureClipPrintsAsOnePageWithTheImageOneJobPerCopy) {
    // The 160 by 90 size is what the pdfimages listing is checked for below.
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    addClip(u"picture"_s, u"Bitmap"_s, BmpCodec::encode(image));
    listAndSelect({u"picture"_s});
    showFirstSelected();
    ASSERT_TRUE(window->viewer().isShowingPicture());
    // Two copies should give two one-page PDFs, since each copy goes out as its own job.
    copies = 2;
    window->printing().print();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QStringList pdfs = waitForPdfs(2);
    ASSERT_EQ(pdfs.size(), 2);
    EXPECT_EQ(pageCountOf(pdfs[0]), 1);
    EXPECT_EQ(pageCountOf(pdfs[1]), 1);
    const QStringList images =
        run(u"pdfimages"_s, {u"-list"_s, pdfs[0]}).split(u'\n', Qt::SkipEmptyParts);
    // A header of two lines, then one line per image.
    ASSERT_GE(images.size(), 3) << images.join(u'\n').toStdString();
    // In the pdfimages -list rows, width and height stand between spaces; padding the numbers
    // keeps 160 from matching inside a larger value.
    EXPECT_TRUE(images[2].contains(u" 160 "_s) && images[2].contains(u" 90 "_s))
        << images[2].toStdString();
}

TEST_F(PrintDesktopFixture, PrintSelectedClipsPrintsOneJobPerClipInListOrderWithComments) {
    addClip(u"first"_s, u"Text"_s, "First clip text", u"note one"_s);
    addClip(u"skipped"_s, u"Text"_s, "Not selected");
    addClip(u"second"_s, u"Text"_s, "Second clip text", u"note two"_s);
    addClip(u"third"_s, u"Text"_s, "Third clip text");
    window->clipList().sortByColumn(0); // by name: first, second, skipped, third
    listAndSelect({u"first"_s, u"second"_s, u"third"_s});
    // Sorting again after selecting shows the selection follows its rows. If a repeated sort
    // leaves row 0 other than "first", one more sort brings back first, second, skipped, third.
    window->clipList().sortByColumn(0);
    if (list->model()->index(0, 0).data().toString() != u"first"_s)
        window->clipList().sortByColumn(0);
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->selectionModel()->isRowSelected(row))
            shown << list->model()->index(row, 0).data().toString();
    ASSERT_EQ(shown, (QStringList{u"first"_s, u"second"_s, u"third"_s}));
    // One question covers all three clips, and questions must hold it exactly once.
    window->findChild<QAction *>(u"popupPrintAction"_s)->trigger();
    EXPECT_EQ(questions, QStringList{u"Print comments with each clip ?"_s});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Sorted by job number, so texts[i] matches the list order of the selected clips.
    const QStringList pdfs = waitForPdfs(3);
    ASSERT_EQ(pdfs.size(), 3);
    const QString texts[3] = {pagesOf(pdfs[0]).join(u'\n'), pagesOf(pdfs[1]).join(u'\n'),
                              pagesOf(pdfs[2]).join(u'\n')};
    EXPECT_TRUE(texts[0].contains(u"First clip text"_s));
    EXPECT_TRUE(texts[1].contains(u"Second clip text"_s));
    EXPECT_TRUE(texts[2].contains(u"Third clip text"_s));
    EXPECT_TRUE(texts[0].contains(u"Comments:"_s) && texts[0].contains(u"note one"_s))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains(u"note two"_s));
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(u"Not selected"_s));

    // Without comments the block is left out.
    QDir(kOutput).removeRecursively();
    // Emptied again so the second wait counts only the new jobs.
    QDir().mkpath(kOutput);
    answerYes = false;
    // Called directly, on the selection left from the first run.
    window->printing().printSelectedClips();
    const QStringList plain = waitForPdfs(3);
    ASSERT_EQ(plain.size(), 3);
    EXPECT_FALSE(pagesOf(plain[0]).join(u'\n').contains(u"Comments:"_s));
}

// Run with no reachable print system (CUPS_SERVER pointing nowhere).
TEST_F(PrintDesktopFixture, NoPrinterPreviewsOnLetterAndPrintingSaysSo) {
    // Only true when main has pointed CUPS_SERVER at a socket that does not exist.
    ASSERT_TRUE(QPrinterInfo::availablePrinters().isEmpty());
    ASSERT_EQ(window->printing().printer(), nullptr);
    addClip(u"text"_s, u"Text"_s, numberedText(10));
    listAndSelect({u"text"_s});
    showFirstSelected();
    // -1 shows that the preview hook never ran.
    int previewPages = -1;
    window->printing().setHooks({
        .printDialog = {},
        .showPreview =
            [&](PrintPreviewWindow &preview) {
                // Read inside the hook, while the preview is open.
                previewPages = window->printing().pagePrinter().pageCount();
                EXPECT_EQ(preview.pageText(), u"Page 1 of 1"_s);
            },
        .showPageSetup = {},
    });
    window->findChild<QAction *>(u"printPreviewAction"_s)->trigger();
    EXPECT_EQ(previewPages, 1);
    // With no printer the page falls back to US Letter, 8.5 by 11 inches.
    EXPECT_EQ(window->printing().pagePrinter().pageSizeInches(), QSizeF(8.5, 11.0));
    EXPECT_TRUE(errors.isEmpty());
    window->findChild<QAction *>(u"printAction"_s)->trigger();
    // Printing without a printer reports through showError, which the fixture collects.
    EXPECT_EQ(errors, QStringList{u"No printer is installed."_s});
}

} // namespace

int main(int argc, char **argv) {
    // Without an X display the desktop tests cannot run, so the run stops here with exit code 1.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "desktop tests need an X display: run them through run-with-xvfb.sh\n");
        return 1;
    }
    const bool noPrinter = qEnvironmentVariableIsSet("VB_TEST_NO_PRINTER");
    if (!noPrinter) {
        // A failure to make the queue fails the run; it is never skipped.
        QProcess script;
        // VB_CUPS_PDF_QUEUE is the path to the queue script, given at build time; it receives the
        // queue name and the output folder.
        script.start(QStringLiteral(VB_CUPS_PDF_QUEUE), {kQueue, kOutput});
        script.waitForFinished(120000);
        if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
            std::fprintf(stderr, "cups-pdf-queue.sh failed:\n%s\n",
                         script.readAllStandardError().constData());
            return 1;
        }
        // PRINTER names the queue the program should take as its default.
        qputenv("PRINTER", kQueue.toUtf8());
    } else {
        // Nothing listens there: the program sees no print system at all.
        qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The QApplication is made after the environment is set, so Qt's print support starts under
    // these variables.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A run holds either the no-printer test alone or every other test, never both, since one
    // process cannot have the print system both present and absent.
    if (noPrinter)
        ::testing::GTEST_FLAG(filter) = "*NoPrinter*";
    else
        ::testing::GTEST_FLAG(filter) = "-*NoPrinter*";
    return RUN_ALL_TESTS();
}
