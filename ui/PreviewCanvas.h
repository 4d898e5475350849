#pragma once

#include <QWidget>

namespace vb {

class PagePrinter;

// The preview window's drawing surface: one page, or two side by side (the
// second 20 pixels to the right of the first), each scaled to
// screen dpi x zoom x page inches, on grey, with an optional one-inch grid.
class PreviewCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewCanvas(const PagePrinter &printer, QWidget *parent = nullptr);

    void setPage(int index);
    void setZoom(double factor);
    void setTwoPages(bool on);
    void setGrid(bool on);
    int page() const { return m_page; }
    double zoom() const { return m_zoom; }
    bool twoPages() const { return m_twoPages; }
    bool grid() const { return m_grid; }
    // One page's size on screen at the current zoom.
    QSize pageSize() const;
    // The canvas' size for the pages at the current zoom, 10 pixels around.
    void updateSize();

Q_SIGNALS:
    // Clicks with the zoom tool (true: left button) and drags with the hand tool.
    void clicked(QPoint position, bool left);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    const PagePrinter &m_printer;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_twoPages = false;
    bool m_grid = false;
};

} // namespace vb
