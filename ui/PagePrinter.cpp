/*
 * Turns content into a list of per-page QPicture recordings and replays them on a painter or
 * printer. A recording runs beginDoc, then canvas and newPage for each page, then endDoc. canvas
 * opens a QPainter on the current picture when first asked, and each page change ends that painter
 * before the picture moves into the page list. layoutText, layoutPicture and layoutLines each make
 * one full recording at the page size measure set, and printPages and drawPage replay the pages
 * scaled from layoutDpi units to the device.
 */
#include "ui/PagePrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <utility>

namespace vb {

PagePrinter::PagePrinter() = default;

PagePrinter::~PagePrinter() {
    if (m_painter)
        m_painter->end();
}

// Pages are cut from one continuous layout. The painter is shifted so the document's slice from
// page * body height to (page + 1) * body height lands in body, and both the clip rect and the
// paint context's clip confine drawing to that slice. For example, with a body 900 units high,
// page 2 shifts the document up by 1800 and draws its y range 1800 to 2700.
void PagePrinter::drawDocumentPage(QPainter &painter, QTextDocument &document, const QRectF &body,
                                   int page) {
    painter.save();
    painter.translate(body.topLeft());
    painter.setClipRect(QRectF(0, 0, body.width(), body.height()));
    painter.translate(0, -page * body.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, page * body.height(), body.width(), body.height());
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

double PagePrinter::layoutDpi() {
    static const double dpi = QPicture().logicalDpiY();
    return dpi;
}

void PagePrinter::measure(const QPrinter *printer) {
    // An invalid printer counts as none, and the fallback Letter page is turned to 11 by 8.5
    // inches for landscape.
    m_hasPrinter = printer && printer->isValid();
    if (!m_hasPrinter) {
        m_pageInches = QSizeF(8.5, 11.0);
        if (m_orientation == QPageLayout::Landscape)
            m_pageInches.transpose();
        return;
    }
    // With a printer, the size comes from the printer's own page layout, so the printer's
    // orientation decides which side is width and which is height.
    m_pageInches = printer->pageLayout().fullRect(QPageLayout::Inch).size();
}

QSizeF PagePrinter::pageSizeInches() const {
    return m_pageInches;
}

// ---------------------------------------------------------------- recording

void PagePrinter::beginDoc() {
    if (m_painter)
        m_painter->end();
    m_painter.reset();
    m_pages.clear();
    m_recording = true;
    m_current = QPicture();
    m_drawn = false;
}

void PagePrinter::newPage() {
    if (m_painter)
        m_painter->end();
    m_painter.reset();
    // The finished page is kept even when nothing was drawn on it; only endDoc drops a blank last
    // page.
    m_pages.append(std::exchange(m_current, QPicture()));
    m_drawn = false;
}

QPainter &PagePrinter::canvas() {
    if (!m_painter) {
        // Each page gets its own painter, created on first use with the same default font, pen and
        // brush, so no state carries over from the previous page.
        m_painter = std::make_unique<QPainter>(&m_current);
        m_painter->setRenderHint(QPainter::Antialiasing);
        m_painter->setFont(QFont(QStringLiteral("Arial"), 10));
        m_painter->setBrush(Qt::NoBrush);
        m_painter->setPen(Qt::black);
    }
    m_drawn = true;
    return *m_painter;
}

void PagePrinter::endDoc() {
    if (!m_recording)
        return;
    if (m_painter)
        m_painter->end();
    m_painter.reset();
    // The last page is kept only if canvas was asked for since the last page change; otherwise the
    // untouched current picture is discarded.
    if (m_drawn)
        m_pages.append(std::exchange(m_current, QPicture()));
    m_current = QPicture();
    m_recording = false;
}

// ---------------------------------------------------------------- layouts

void PagePrinter::drawAligned(QPainter &painter, const QString &text, const QFont &font,
                              TextAlign align, double top) {
    if (text.isEmpty())
        return;
    const double dpi = layoutDpi();
    const QFontMetricsF metrics(font, painter.device());
    const double width = metrics.horizontalAdvance(text);
    const double pageWidth = m_pageInches.width() * dpi;
    double x = 0;
    // x is in recording units. Left starts at the left margin, Right ends the text at the right
    // margin, and Centre centres on the whole page width, ignoring margins. For example, with a
    // page 8.5 inches wide, 100 units per inch and text 150 units wide, Centre gives (850 - 150) /
    // 2 = 350.
    switch (align) {
    case TextAlign::Left:
        x = inches(m_options.marginLeft) * dpi;
        break;
    case TextAlign::Right:
        x = pageWidth - inches(m_options.marginRight) * dpi - width;
        break;
    case TextAlign::Centre:
        x = (pageWidth - width) / 2;
        break;
    }
    painter.setFont(font);
    painter.drawText(QPointF(x, top + metrics.ascent()), text);
}

void PagePrinter::drawHeaderAndFooter(QPainter &painter, int pageNumber) {
    const double dpi = layoutDpi();
    // The header line starts headerMargin below the top edge and the footer line starts
    // footerMargin above the bottom edge, both measured from the physical page rather than from
    // the body margins.
    const double headerTop = inches(m_options.headerMargin) * dpi;
    const double footerTop = (m_pageInches.height() - inches(m_options.footerMargin)) * dpi;
    painter.save();
    painter.setPen(Qt::black);
    drawAligned(painter, m_options.header, m_options.headerFont, m_options.headerAlign, headerTop);
    drawAligned(painter, m_options.footer, m_options.footerFont, m_options.footerAlign, footerTop);
    if (m_options.printPageNumber != PageNumberPlace::None) {
        QString number = m_options.pageNumText;
        // Every "%d" becomes the 1-based page number, so "Page %d" on the third page gives "Page
        // 3".
        number.replace(QStringLiteral("%d"), QString::number(pageNumber));
        drawAligned(painter, number, m_options.pageNumFont, m_options.pageNumAlign,
                    m_options.printPageNumber == PageNumberPlace::Bottom ? footerTop : headerTop);
    }
    painter.restore();
}

void PagePrinter::layoutText(const QTextDocument &document) {
    const double dpi = layoutDpi();
    const QRectF body(
        QPointF(inches(m_options.marginLeft) * dpi, inches(m_options.marginTop) * dpi),
        QPointF((m_pageInches.width() - inches(m_options.marginRight)) * dpi,
                (m_pageInches.height() - inches(m_options.marginBottom)) * dpi));
    // A clone is laid out so the caller's document keeps its own paint device, margins and page
    // size.
    std::unique_ptr<QTextDocument> copy(document.clone());
    // Measured in the recording's own unit, so fonts keep their point sizes.
    QPicture measuring;
    copy->documentLayout()->setPaintDevice(&measuring);
    copy->setDocumentMargin(0);
    // The page size is at least 1 unit each way, so margins larger than the page still leave the
    // layout a usable page.
    copy->setPageSize(QSizeF(qMax(1.0, body.width()), qMax(1.0, body.height())));
    const int pages = copy->pageCount();

    beginDoc();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            newPage();
        QPainter &painter = canvas();
        drawHeaderAndFooter(painter, page + 1);
        drawDocumentPage(painter, *copy, body, page);
    }
    endDoc();
}

void PagePrinter::layoutPicture(const QImage &image, double screenDpi) {
    const double dpi = layoutDpi();
    beginDoc();
    QPainter &painter = canvas();
    // The image keeps its physical size: pixels become inches through screenDpi and then recording
    // units, so a 960-pixel-wide image at 96 screen dpi is 10 inches wide.
    const QRectF target(dpi / 2, dpi / 2, image.width() * dpi / screenDpi,
                        image.height() * dpi / screenDpi);
    painter.drawImage(target, image);
    endDoc();
}

void PagePrinter::layoutLines(const QStringList &lines, const QFont &font) {
    const double dpi = layoutDpi();
    beginDoc();
    QPainter &painter = canvas();
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    // Lines are spaced at 4/3 of the font height, the first one's top an inch down, and all of
    // them go on one page without a page break.
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(dpi, dpi + i * metrics.height() * 4 / 3 + metrics.ascent()),
                         lines[i]);
    endDoc();
}

// ---------------------------------------------------------------- output

void PagePrinter::drawPage(QPainter &painter, int index, double scale) const {
    painter.save();
    // Playing a picture scales it from the recording unit to the device's
    // resolution already; only the rest of `scale` is applied here.
    const QPaintDevice *device = painter.device();
    // With scale set to the device's logicalDpiY / layoutDpi, as printPages sets it, the vertical
    // factor here is 1. index must be a valid 0-based page.
    painter.scale(scale * layoutDpi() / device->logicalDpiX(),
                  scale * layoutDpi() / device->logicalDpiY());
    painter.drawPicture(0, 0, m_pages.at(index));
    painter.restore();
}

QString PagePrinter::printPages(QPrinter &printer, int from, int to) const {
    if (!printer.isValid())
        return QStringLiteral("No printer is installed.");
    // The range is clamped to the recorded pages; when from ends above to, no page is drawn, but
    // the job is still started and ended.
    from = qMax(1, from);
    to = qMin(pageCount(), to);
    printer.setDocName(m_title);
    printer.setPageOrientation(m_orientation);
    // Pages are recorded from the physical page's corner.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer \"%1\" cannot start the print job.")
            .arg(printer.printerName());
    const double scale = printer.logicalDpiY() / layoutDpi();
    for (int page = from; page <= to; ++page) {
        // A new printer page is requested only between pages, and the painter is ended before
        // returning so the job is closed.
        if (page > from && !printer.newPage()) {
            painter.end();
            return QStringLiteral("The printer \"%1\" cannot start a new page.")
                .arg(printer.printerName());
        }
        drawPage(painter, page - 1, scale);
    }
    if (!painter.end())
        return QStringLiteral("The print job on \"%1\" failed.").arg(printer.printerName());
    return {};
}

} // namespace vb
