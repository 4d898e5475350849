#pragma once

#include "ui/TextOptions.h"

#include <QList>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>

#include <memory>

class QImage;
class QPainter;
class QPrinter;
class QTextDocument;

namespace vb {

// Records a document as pages, one vector picture per page, laid out for
// the measured printer's page; the same pages feed the preview and the
// print job. Pages are recorded in a unit of their own (layoutDpi() per
// inch, origin at the physical page's top left corner), so they replay at
// any resolution.
//
// Without a printer the page is Letter (8.5 by 11 inches).
class PagePrinter {
public:
    enum class Units { Inches, Centimetres };

    PagePrinter();
    ~PagePrinter();

    TextOptions &textOptions() { return m_options; }
    const TextOptions &textOptions() const { return m_options; }
    Units units() const { return m_units; }
    void setUnits(Units units) { m_units = units; }
    // Centimetres per unit length of the options (1 for inches, 2.54).
    double unitFactor() const { return m_units == Units::Inches ? 1.0 : 2.54; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // Takes the page size and printable-area offsets of `printer`; with
    // nullptr (no printer installed) a Letter page without offsets.
    void measure(const QPrinter *printer);
    QSizeF pageSizeInches() const;
    bool hasPrinter() const { return m_hasPrinter; }

    // -- recording --
    // Drops the recorded pages and starts page 1.
    void beginDoc();
    void newPage();
    // The current page's drawing surface; asking for it marks the page drawn.
    QPainter &canvas();
    // Ends the recording; a last page on which nothing was drawn is dropped.
    void endDoc();

    // Lays out a rich-text document over as many pages as it needs, each
    // with the header, footer and page number.
    void layoutText(const QTextDocument &document);
    // One page with `image` at its size on a screen of `screenDpi`, half an
    // inch in from the top left corner.
    void layoutPicture(const QImage &image, double screenDpi);
    // One page with the lines an inch in from the top left corner.
    void layoutLines(const QStringList &lines, const QFont &font);

    int pageCount() const { return int(m_pages.size()); }
    const QPicture &page(int index) const { return m_pages.at(index); }
    // Recording units per inch.
    static double layoutDpi();
    // Draws page `page` (0-based) of `document`, laid out at `body`'s size,
    // into `body` on `painter`, in black.
    static void drawDocumentPage(QPainter &painter, QTextDocument &document, const QRectF &body,
                                 int page);

    // Replays pages `from` to `to` (1-based, inclusive) on `printer` as one
    // job. Returns an empty text, or the failure to show.
    QString printPages(QPrinter &printer, int from, int to) const;
    // Replays a page scaled by `scale` (device pixels per recording unit).
    void drawPage(QPainter &painter, int index, double scale) const;

private:
    void drawHeaderAndFooter(QPainter &painter, int pageNumber);
    void drawAligned(QPainter &painter, const QString &text, const QFont &font, TextAlign align,
                     double top);
    double inches(double length) const { return length / unitFactor(); }

    TextOptions m_options;
    Units m_units = Units::Inches;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QString m_title;
    QSizeF m_pageInches{8.5, 11.0};
    bool m_hasPrinter = false;

    QList<QPicture> m_pages;
    QPicture m_current;
    std::unique_ptr<QPainter> m_painter;
    bool m_drawn = false;
    bool m_recording = false;
};

} // namespace vb
