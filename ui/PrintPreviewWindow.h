#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace vb {

class PagePrinter;
class PreviewCanvas;

// "Print Preview": the page printer's recorded pages on screen, opened
// maximised. Zoom entries and tools, one or two pages, a one-inch grid,
// page navigation with "Go to Page Number", printing and page setup (which
// redraws the pages as they are, without laying the document out again).
class PrintPreviewWindow final : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // The page printer's Print (its dialog and the job).
        std::function<void()> print;
        // The page setup dialog; true when it was accepted.
        std::function<bool()> pageSetup;
        // Asks for a page number from 1 to `count`; 0 when cancelled.
        std::function<int(QWidget *parent, int count)> goToPage;
    };

    // Zoom box entries, in order; the factors of the percentage entries.
    static const QStringList kZoomEntries;

    PrintPreviewWindow(const PagePrinter &printer, Hooks hooks, QWidget *parent = nullptr);

    int currentPage() const;
    double zoom() const;
    // "Page %d of %d" and the zoom as "N%".
    QString pageText() const;
    QString zoomText() const;

    void showPage(int index);
    // Picks a zoom box entry by its text.
    void selectZoom(const QString &entry);
    void fitToPage();
    void fitToWidth();
    void setTwoPages(bool on);
    void goToPage();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar(QLayout *layout);
    void buildStatusBar(QLayout *layout);
    void setZoom(double factor);
    void zoomClicked(QPoint position, bool left);
    void updateState();

    const PagePrinter &m_printer;
    Hooks m_hooks;
    PreviewCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QAction *m_zoomTool = nullptr;
    QAction *m_handTool = nullptr;
    QAction *m_gridAction = nullptr;
    QAction *m_prevAction = nullptr;
    QAction *m_nextAction = nullptr;
    QToolButton *m_firstButton = nullptr;
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QToolButton *m_lastButton = nullptr;
    QToolButton *m_goToButton = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QLabel *m_hintLabel = nullptr;
    QPoint m_dragStart;
    bool m_fitPage = true;
    bool m_fitWidth = false;
};

} // namespace vb
