/*
 * Runs the print commands for the clip viewer and the clip list. print() and preview() lay out
 * what the viewer shows in the PagePrinter, and printPages() then asks for a range and copies and
 * prints them. pageSetup() edits the page settings, which are kept in a settings file.
 * printSelectedClips() does not use the PagePrinter: it reads each selected clip from the store
 * and prints it as its own job, pictures at one printer dot per pixel and text as a document with
 * optional comments. Hooks, when set, are called in place of the dialogs. The QPrinter is null
 * when no usable printer exists, and askPrint() reports that before any job starts.
 */
#include "ui/PrintCommands.h"

#include "core/Core.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/StoreError.h"
#include "ui/ClipListModel.h"
#include "ui/ClipViewer.h"
#include "ui/PagePrinter.h"
#include "ui/PageSetupDialog.h"
#include "ui/PrintPreviewWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>

namespace vb {

namespace {

// This is the document name for every print job and the page printer's title.
const QString kTitle = QStringLiteral("Vellumbox Document");

// The printer jobs go to: the default queue, else the first one there is.
std::unique_ptr<QPrinter> makePrinter() {
    // This returns null when no queue exists or the chosen queue is not valid; askPrint() reports
    // the null printer.
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (all.isEmpty())
            return nullptr;
        info = all.first();
    }
    // High resolution gives the printer the device's own dpi, which the dot measurements in this
    // file rely on.
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    return printer->isValid() ? std::move(printer) : nullptr;
}

// Shows the wait cursor for its scope; the destructor restores the cursor on every exit, including
// early returns and exceptions.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// m_printer may be null from here on; loadDefaults() and the layout calls receive it as it is.
PrintCommands::PrintCommands(PrintContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_printer(makePrinter())
    , m_pagePrinter(std::make_unique<PagePrinter>()) {
    m_pagePrinter->setTitle(kTitle);
    loadDefaults();
}

PrintCommands::~PrintCommands() = default;

// The settings object is opened on first use: the file named in the context when one is given,
// otherwise the user-scope INI settings.
QSettings &PrintCommands::defaults() {
    if (!m_defaults)
        m_defaults =
            m_context.pageSetupFile.isEmpty()
                ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                              QStringLiteral("Torvex"), QStringLiteral("Vellumbox"))
                : std::make_unique<QSettings>(m_context.pageSetupFile, QSettings::IniFormat);
    return *m_defaults;
}

void PrintCommands::loadDefaults() {
    // Through a dialog that is never shown: the built-in values, then the
    // stored defaults over them, then taken over.
    PageSetupDialog dialog(*m_pagePrinter, m_printer.get(), defaults(), {}, m_context.parent);
    dialog.readDefaults();
    // When takeOver() returns false, the page printer is measured against the printer directly.
    if (!dialog.takeOver())
        m_pagePrinter->measure(m_printer.get());
}

std::optional<PrintCommands::PrintRequest> PrintCommands::askPrint(int pageCount) {
    if (!m_printer) {
        m_context.showError(QStringLiteral("No printer is installed."));
        return std::nullopt;
    }
    // A set hook replaces the dialog, and its request is returned as it is, without the range and
    // copy handling below.
    if (m_hooks.printDialog)
        return m_hooks.printDialog(m_context.parent, *m_printer, pageCount);
    QPrintDialog dialog(m_printer.get(), m_context.parent);
    // A count of zero, as sent by printSelectedClips(), offers no page range; otherwise the range
    // spans 1 to the count, for example 1 to 7 for seven pages.
    if (pageCount > 0) {
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        dialog.setMinMax(1, pageCount);
        m_printer->setFromTo(1, pageCount);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    PrintRequest request;
    // Without a page range, from and to keep the defaults of PrintRequest; printPages() reads
    // values not above zero as the first and last page.
    if (m_printer->printRange() == QPrinter::PageRange) {
        request.from = m_printer->fromPage();
        request.to = m_printer->toPage();
    }
    // printPages() makes the copies by printing the range that many times, so the printer's own
    // count is set back to 1 and the copies are not multiplied.
    request.copies = qMax(1, m_printer->copyCount());
    m_printer->setCopyCount(1);
    return request;
}

int PrintCommands::layoutShownClip() {
    ClipViewer &viewer = m_context.viewer;
    PagePrinter &pages = *m_pagePrinter;
    // The page printer is measured before each layout, so the pages follow the current printer and
    // page settings.
    pages.measure(m_printer.get());
    const HeldSettings &held = m_context.core.held();
    if (viewer.currentTab() == ClipViewer::CommentsTab) {
        // The comments tab prints its plain lines in the comment font, at 10 points when no size
        // above zero is set.
        const QFont font(held.commentFont, held.commentSize > 0 ? held.commentSize : 10);
        pages.layoutLines(viewer.comments()->toPlainText().split(u'\n'), font);
    } else if (viewer.isShowingPicture()) {
        // The picture is laid out at the viewer's horizontal dpi; any other content is the
        // editor's document.
        pages.layoutPicture(viewer.shownPicture().image, viewer.logicalDpiX());
    } else {
        WaitCursor busy;
        pages.layoutText(*viewer.editor()->document());
    }
    // The title is set again after the layout so that the pages carry it.
    pages.setTitle(kTitle);
    return pages.pageCount();
}

void PrintCommands::printPages() {
    const int count = m_pagePrinter->pageCount();
    const std::optional<PrintRequest> request = askPrint(count);
    // Nothing is printed when the dialog is cancelled or the layout has no pages, but the dialog
    // still shows for zero pages.
    if (!request || count == 0)
        return;
    // Bounds not above zero mean the whole layout: with 5 pages and no range, the job prints pages
    // 1 to 5.
    const int from = request->from > 0 ? request->from : 1;
    const int to = request->to > 0 ? request->to : count;
    WaitCursor busy;
    // Each copy is a separate printPages() call; the first failure is shown and the remaining
    // copies are skipped.
    for (int copy = 0; copy < request->copies; ++copy) {
        const QString failure = m_pagePrinter->printPages(*m_printer, from, to);
        if (!failure.isEmpty()) {
            m_context.showError(failure);
            return;
        }
    }
}

void PrintCommands::print() {
    layoutShownClip();
    printPages();
}

void PrintCommands::preview() {
    layoutShownClip();
    // The preview window prints and opens page setup through this object, so both use the same
    // layout and printer.
    PrintPreviewWindow window(*m_pagePrinter,
                              PrintPreviewWindow::Hooks{
                                  .print = [this] { printPages(); },
                                  .pageSetup = [this] { return pageSetup(); },
                                  .goToPage = {},
                              },
                              m_context.parent);
    window.fitToPage();
    if (m_hooks.showPreview)
        m_hooks.showPreview(window);
    else
        window.exec();
}

bool PrintCommands::pageSetup() {
    PageSetupDialog dialog(
        *m_pagePrinter, m_printer.get(), defaults(),
        PageSetupDialog::Hooks{
            .askYesNoCancel = {},
            .showError = [this](QWidget *, const QString &text) { m_context.showError(text); },
            .printerSetup = {},
        },
        m_context.parent);
    // The hook receives the built dialog in place of exec(); in both cases the result tells
    // whether the setup was accepted.
    return m_hooks.showPageSetup ? m_hooks.showPageSetup(dialog)
                                 : dialog.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------- selected clips

QString PrintCommands::startJob(QPainter &painter) {
    QPrinter &printer = *m_printer;
    printer.setDocName(kTitle);
    // Full-page mode puts the painter's origin at the paper's corner, and both job methods place
    // their content from that corner.
    printer.setFullPage(true);
    if (!painter.begin(&printer))
        return QStringLiteral("The printer \"%1\" cannot start the print job.")
            .arg(printer.printerName());
    return {};
}

QString PrintCommands::finishJob(QPainter &painter) {
    // A job that fails when the painter ends returns a message naming the printer; success returns
    // an empty string.
    return painter.end()
               ? QString()
               : QStringLiteral("The print job on \"%1\" failed.").arg(m_printer->printerName());
}

QString PrintCommands::printDocument(const QTextDocument &document) {
    QPrinter &printer = *m_printer;
    QPainter painter;
    if (QString failure = startJob(painter); !failure.isEmpty())
        return failure;
    const double dpiX = printer.logicalDpiX();
    const double dpiY = printer.logicalDpiY();
    // The page rectangle: an inch in from the top left, three quarters of an
    // inch from the printable area's right edge, an inch from its bottom.
    const QRectF printable = printer.pageLayout().paintRectPixels(printer.resolution());
    // At 600 dpi the body starts at 600,600 and ends 450 dots left of the printable area's right
    // edge and 600 dots above its bottom edge.
    const QRectF body(QPointF(dpiX, dpiY),
                      QPointF(printable.right() - dpiX * 3 / 4, printable.bottom() - dpiY));
    // A clone is laid out for the printer, so the caller's document keeps its own layout device
    // and page size.
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->documentLayout()->setPaintDevice(&printer);
    copy->setDocumentMargin(0);
    copy->setPageSize(body.size());
    // The page count comes from the clone's layout at the body size; each page after the first
    // starts a new sheet.
    const int pages = copy->pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        PagePrinter::drawDocumentPage(painter, *copy, body, page);
    }
    return finishJob(painter);
}

QString PrintCommands::printPicture(const QImage &image, const QStringList &comments) {
    QPrinter &printer = *m_printer;
    QPainter painter;
    if (QString failure = startJob(painter); !failure.isEmpty())
        return failure;
    const double dpiX = printer.logicalDpiX();
    const double dpiY = printer.logicalDpiY();
    // One printer dot per picture pixel.
    painter.drawImage(QPointF(dpiX, dpiY), image);
    if (!comments.isEmpty()) {
        const HeldSettings &held = m_context.core.held();
        const QFont font(held.commentFont, held.commentSize > 0 ? held.commentSize : 10);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QFontMetricsF metrics(font, &printer);
        // Comments start 30 dots below the picture, with one line every 4/3 of the font height: at
        // a height of 60 dots, the lines are 80 dots apart.
        const double top = dpiY + image.height() + 30;
        for (qsizetype i = 0; i < comments.size(); ++i)
            painter.drawText(QPointF(dpiX, top + i * metrics.height() * 4 / 3 + metrics.ascent()),
                             comments[i]);
    }
    return finishJob(painter);
}

void PrintCommands::printSelectedClips() {
    // The dialog is asked for with no page count, so it offers no range; a refusal or a missing
    // printer ends the command here.
    if (!askPrint(0))
        return;
    const bool withComments =
        m_context.askYesNo(m_context.parent, QStringLiteral("Print comments with each clip ?"));
    m_context.viewer.showTab(ClipViewer::ClipTab);
    // The selected rows, in the order shown.
    const QAbstractItemModel &model = *m_context.list.model();
    QModelIndexList rows = m_context.list.selectionModel()->selectedRows();
    // selectedRows() is not ordered by row, so the rows are sorted to print from the top of the
    // list down.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    const HeldSettings &held = m_context.core.held();
    ClipStore &store = m_context.core.store();
    WaitCursor busy;
    for (const QModelIndex &row : std::as_const(rows)) {
        // The clip id comes from the row's ClipIdRole data, and the type from the trimmed text of
        // the Type column.
        const qint64 clipId = model.data(row, ClipListModel::ClipIdRole).toLongLong();
        const QString type =
            model.index(row.row(), ClipListModel::Type).data().toString().trimmed();
        QString failure;
        try {
            const QByteArray payload = store.readPayload(clipId);
            const QString notes = withComments ? store.notesOf(clipId) : QString();
            const QStringList commentLines = notes.isEmpty() ? QStringList() : notes.split(u'\n');
            // Only Bitmap and Metafile take the picture path; every other type is printed as a
            // text document.
            if (type == QLatin1String("Bitmap") || type == QLatin1String("Metafile")) {
                ImageCache picture;
                if (type == QLatin1String("Bitmap"))
                    picture.loadBitmapPayload(payload);
                else
                    picture.loadMetafilePayload(payload);
                failure = printPicture(picture.image(), commentLines);
            } else {
                EditCache text;
                text.loadPayload(payload);
                // The cache is made for this clip only; the comments are appended at its end under
                // a heading, in the comment font and in black.
                if (withComments) {
                    QTextCursor cursor(&text.document());
                    cursor.movePosition(QTextCursor::End);
                    QTextCharFormat format;
                    format.setFont(
                        QFont(held.commentFont, held.commentSize > 0 ? held.commentSize : 10));
                    format.setForeground(Qt::black);
                    cursor.insertText(
                        QStringLiteral("\n\nComments:\n\n") + commentLines.join(u'\n'), format);
                }
                failure = printDocument(text.document());
            }
        } catch (const StoreError &error) {
            // A store error on this clip becomes the failure message, which stops the run like a
            // print failure.
            failure = error.message();
        }
        // Events are processed between clips so the window can repaint during a long run; the
        // first failure is shown and the remaining clips are skipped.
        QCoreApplication::processEvents();
        if (!failure.isEmpty()) {
            m_context.showError(failure);
            return;
        }
    }
}

} // namespace vb
