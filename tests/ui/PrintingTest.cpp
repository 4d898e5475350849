/*
 * Tests the printing pieces. PagePrinter lays text out into pages that are replayed into a PDF and
 * read back through the external pdftotext tool. PrintPreviewWindow's navigation, zoom and actions
 * are exercised with a go-to-page hook in place of a dialog. PageSetupDialog's validation and its
 * defaults are checked through a QSettings INI file in a temporary directory.
 */
#include "ui/PagePrinter.h"
#include "ui/PageSetupDialog.h"
#include "ui/PrintPreviewWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

QString numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << u"Line %1 of the clip"_s.arg(i);
    return lines.join(u'\n');
}

// Runs pdftotext in layout mode with its output sent to stdout ("-"), waiting up to 30 seconds. If
// the tool cannot start, the result is empty, the page split yields one element and the caller's
// ASSERT_GE fails.
QString pdfText(const QString &path) {
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PagePrinter, LaysTextOverPagesWithHeaderFooterAndNumbersOnALetterPageWithoutPrinter) {
    PagePrinter pages;
    // Measuring with no printer falls back to a Letter page of 8.5 x 11 inches.
    pages.measure(nullptr);
    EXPECT_EQ(pages.pageSizeInches(), QSizeF(8.5, 11.0));
    pages.textOptions().header = u"The Header"_s;
    pages.textOptions().footer = u"The Footer"_s;
    QTextDocument document;
    document.setPlainText(numberedLines(80));
    pages.layoutText(document);
    // Eighty numbered lines with a header and footer fill exactly two pages.
    ASSERT_EQ(pages.pageCount(), 2);

    // The same pages, replayed into a PDF, read back.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"out.pdf"_s));
    pages.setTitle(u"Vellumbox Document"_s);
    // An empty string means success. Pages 1 to 2 are the inclusive range to print.
    ASSERT_EQ(pages.printPages(printer, 1, 2), QString());
    // pdftotext separates pages with form feeds, so element n of the split is page n + 1.
    const QStringList pdfPages = pdfText(dir.filePath(u"out.pdf"_s)).split(u'\f');
    ASSERT_GE(pdfPages.size(), 2);
    for (int page = 0; page < 2; ++page) {
        const QString text = pdfPages[page];
        EXPECT_TRUE(text.contains(u"The Header"_s)) << page << text.toStdString();
        EXPECT_TRUE(text.contains(u"The Footer"_s)) << page;
        // The number sits at the bottom right: the last line ends with it.
        const QStringList lines = text.trimmed().split(u'\n');
        EXPECT_TRUE(lines.last().trimmed().endsWith(u"Page %1"_s.arg(page + 1)))
            << lines.last().toStdString();
    }
    EXPECT_TRUE(pdfPages[0].contains(u"Line 1 of the clip"_s));
    EXPECT_TRUE(pdfPages[1].contains(u"Line 80 of the clip"_s));
}

// newPage opens a page that nothing is drawn on, and endDoc is expected to drop it, leaving one
// page.
TEST(PagePrinter, AnUndrawnLastPageIsDropped) {
    PagePrinter pages;
    pages.beginDoc();
    pages.canvas().drawText(10, 10, u"one"_s);
    pages.newPage();
    pages.endDoc();
    EXPECT_EQ(pages.pageCount(), 1);
}

TEST(PrintPreviewWindow, NavigatesZoomsAndShowsItsStatus) {
    PagePrinter pages;
    pages.measure(nullptr);
    QTextDocument document;
    document.setPlainText(numberedLines(200));
    pages.layoutText(document);
    ASSERT_GE(pages.pageCount(), 4);
    int asked = 0;
    // The hook receives the page count and answers page 3. The window then reports current page 2,
    // so currentPage counts from zero while the hook's answer counts from one.
    PrintPreviewWindow window(pages,
                              {.print = {}, .pageSetup = {}, .goToPage = [&](QWidget *, int count) {
                                   asked = count;
                                   return 3;
                               }});
    EXPECT_EQ(window.windowTitle(), u"Print Preview"_s);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    const auto button = [&](const char16_t *name) {
        return window.findChild<QToolButton *>(QString::fromUtf16(name));
    };
    EXPECT_EQ(window.pageText(), u"Page 1 of %1"_s.arg(pages.pageCount()));
    // On page 1 the first-page button is disabled while the last-page and go-to buttons are
    // enabled.
    EXPECT_FALSE(button(u"firstPageButton")->isEnabled());
    EXPECT_TRUE(button(u"lastPageButton")->isEnabled());
    EXPECT_TRUE(button(u"goToPageButton")->isEnabled());
    button(u"goToPageButton")->click();
    EXPECT_EQ(asked, pages.pageCount());
    EXPECT_EQ(window.currentPage(), 2);
    button(u"lastPageButton")->click();
    EXPECT_FALSE(button(u"nextPageButton")->isEnabled());
    EXPECT_TRUE(button(u"previousPageButton")->isEnabled());

    const auto *zoomBox = window.findChild<QComboBox *>(u"zoomBox"_s);
    ASSERT_EQ(zoomBox->count(), 12);
    // Choosing the "150%" entry sets a zoom factor of 1.5 and shows the same text in the zoom
    // label.
    window.selectZoom(u"150%"_s);
    EXPECT_DOUBLE_EQ(window.zoom(), 1.5);
    EXPECT_EQ(window.findChild<QLabel *>(u"zoomLabel"_s)->text(), u"150%"_s);
    for (const char16_t *name :
         {u"previewPrint", u"previewPrev", u"previewNext", u"previewGrid", u"previewZoomTool",
          u"previewHandTool", u"previewOnePage", u"previewTwoPages", u"previewPageSetup",
          u"previewClose", u"previewFitPage", u"previewFitWidth"})
        EXPECT_NE(window.findChild<QAction *>(QString::fromUtf16(name)), nullptr);
}

TEST(PageSetupDialog, ABadNumberChangesNothingAndSetDefaultIsReadBack) {
    QTemporaryDir dir;
    QSettings defaults(dir.filePath(u"defaults.ini"_s), QSettings::IniFormat);
    PagePrinter pages;
    QStringList errors;
    // The hooks stand in for message boxes: every question is answered with true, and each error
    // text is collected in `errors`.
    PageSetupDialog dialog(pages, nullptr, defaults,
                           {.askYesNoCancel = [](QWidget *, const QString &) { return true; },
                            .showError = [&](QWidget *, const QString &text) { errors << text; },
                            .printerSetup = {}});
    // Margins are shown with three decimals, starting from a 1-inch left margin.
    EXPECT_EQ(dialog.findChild<QLineEdit *>(u"leftEdit"_s)->text(), u"1.000"_s);
    dialog.findChild<QLineEdit *>(u"leftEdit"_s)->setText(u"2.5"_s);
    dialog.findChild<QLineEdit *>(u"bottomEdit"_s)->setText(u"abc"_s);
    dialog.findChild<QLineEdit *>(u"headerTextEdit"_s)->setText(u"Head"_s);
    // One unparsable field refuses the whole take-over. The valid left margin and header entered
    // beside it are not applied either.
    EXPECT_FALSE(dialog.takeOver());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"abc"_s));
    EXPECT_EQ(pages.textOptions().marginLeft, 1.0);
    EXPECT_EQ(pages.textOptions().header, QString());

    dialog.findChild<QLineEdit *>(u"bottomEdit"_s)->setText(u"0.5"_s);
    // Set Default writes each control's value under PageSetupForm/Values/ followed by the widget's
    // object name, and the window state under PageSetupForm/Position.
    dialog.findChild<QPushButton *>(u"setDefaultButton"_s)->click();
    EXPECT_EQ(defaults.value(u"PageSetupForm/Values/leftEdit"_s).toString(), u"2.5"_s);
    EXPECT_EQ(defaults.value(u"PageSetupForm/Position/WindowState"_s).toString(), u"NORMAL"_s);
    EXPECT_TRUE(defaults.contains(u"PageSetupForm/Values/headerFontDialog_StrikeOut"_s));

    // A fresh page printer takes the defaults over through a hidden dialog.
    PagePrinter fresh;
    // With empty hooks and the dialog never shown, readDefaults followed by takeOver copies the
    // stored values into a fresh printer.
    PageSetupDialog hidden(fresh, nullptr, defaults, {});
    hidden.readDefaults();
    ASSERT_TRUE(hidden.takeOver());
    EXPECT_EQ(fresh.textOptions().marginLeft, 2.5);
    EXPECT_EQ(fresh.textOptions().marginBottom, 0.5);
    EXPECT_EQ(fresh.textOptions().header, u"Head"_s);
}

} // namespace
