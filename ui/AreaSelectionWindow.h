#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>
#include <utility>

class QEventLoop;
class QTimer;

namespace vb {

// The borderless window, over every monitor, in which the user drags the
// area to capture: it shows the desktop as it was when it opened, a
// crosshair pointer, and the rectangle dragged so far as a red and white
// outline whose dashes march two pixels every 100 ms. Any button starts a
// new rectangle; moving with the left button held stretches it; releasing
// the left button ends the selection. There is no keyboard handling.
class AreaSelectionWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr quint8 kFirstPhase = 128;

    // `frozen` is what the virtual screen `geometry` showed.
    AreaSelectionWindow(const QImage &frozen, const QRect &geometry, QWidget *parent = nullptr);
    ~AreaSelectionWindow() override;

    // Shows the window until the left button is released; returns the two
    // corners in the order dragged (in `frozen`'s pixels), or nothing when the
    // window was closed otherwise.
    std::optional<std::pair<QPoint, QPoint>> exec();

    QPoint startCorner() const { return m_start; }
    QPoint endCorner() const { return m_end; }
    quint8 dashPhase() const { return m_phase; }

    // The outline's pixels between two corners, walked along the top edge,
    // the far side, the bottom edge and the near side in turn, starting from
    // `phase`: before each pixel the phase moves one bit up (0 becomes 1),
    // and the pixel is red while one of its three top bits is set, so the
    // line runs five white pixels, then three red.
    struct OutlinePixel {
        QPoint at;
        bool red = false;
    };
    static QList<OutlinePixel> outline(QPoint start, QPoint end, quint8 phase);
    // The phase after a timer tick: two bits down, 0 becomes 128.
    static quint8 nextPhase(quint8 phase);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPoint framePoint(const QPointF &position) const;
    // Repaints the band around the current outline from the still image.
    void updateOutlineBand();
    void tick();

    QImage m_frozen;
    QPoint m_start;
    QPoint m_end;
    quint8 m_phase = kFirstPhase;
    bool m_dragging = false;
    bool m_accepted = false;
    QTimer *m_timer = nullptr;
    QEventLoop *m_loop = nullptr;
};

} // namespace vb
