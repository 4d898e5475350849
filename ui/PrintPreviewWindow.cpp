/*
 * Builds the preview dialog: a PreviewCanvas inside a scroll area, a toolbar above it and a status
 * bar below. Each page, zoom or layout change goes through showPage, setZoom or setTwoPages, which
 * pass the value to the canvas and then call updateState to refresh the navigation buttons and the
 * page and zoom labels. The window keeps no page or zoom of its own; it reads them back from the
 * canvas. m_fitPage and m_fitWidth record which fit mode is active so an accepted page setup can
 * reapply it. Print, page setup and "Go to" go through Hooks, and hand-tool dragging is done by an
 * event filter on the canvas.
 */
#include "ui/PrintPreviewWindow.h"

#include "ui/PagePrinter.h"
#include "ui/PreviewCanvas.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vb {

namespace {

// Factors for the percentage entries of kZoomEntries, matched by position from entry 3: "25%"
// (entry 3) maps to kFactors[0] = 0.25 and "400%" (entry 11) maps to kFactors[8] = 4. Both lists
// must stay in step.
const double kFactors[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};

// The button has no parent until the status bar row takes it. Its status tip is the same hint
// text, which event() shows in the hint label.
QToolButton *navigationButton(const QString &name, const QString &text, const QString &hint) {
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    return button;
}

} // namespace

// Entries 0 to 2 are modes, not factors. selectZoom, fitToPage, fitToWidth and zoomClicked pick
// them by index, so the first three must keep their order.
const QStringList PrintPreviewWindow::kZoomEntries{
    QStringLiteral("Fit To Page"), QStringLiteral("Fit To Width"), QStringLiteral("Custom"),
    QStringLiteral("25%"),         QStringLiteral("50%"),          QStringLiteral("75%"),
    QStringLiteral("100%"),        QStringLiteral("125%"),         QStringLiteral("150%"),
    QStringLiteral("200%"),        QStringLiteral("300%"),         QStringLiteral("400%")};

// m_printer is held by reference, so the PagePrinter must outlive this window.
PrintPreviewWindow::PrintPreviewWindow(const PagePrinter &printer, Hooks hooks, QWidget *parent)
    : QDialog(parent)
    , m_printer(printer)
    , m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("PrintPreviewWindow"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowState(Qt::WindowMaximized);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The canvas must exist before buildToolbar, which connects the grid action to it.
    m_canvas = new PreviewCanvas(printer);
    m_canvas->setObjectName(QStringLiteral("previewCanvas"));
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("previewScroll"));
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Widgets are added top to bottom: toolbar, scroll area (stretch 1), status bar. Both bars
    // must be built before updateState, which touches their buttons and labels.
    buildToolbar(layout);
    // The filter only acts while the hand tool is checked. It is installed after buildToolbar,
    // which creates m_handTool.
    m_canvas->installEventFilter(this);
    layout->addWidget(m_scroll, 1);
    buildStatusBar(layout);
    connect(m_canvas, &PreviewCanvas::clicked, this, &PrintPreviewWindow::zoomClicked);
    m_canvas->updateSize();
    updateState();
}

void PrintPreviewWindow::buildToolbar(QLayout *layout) {
    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("previewToolbar"));
    // Each action gets an object name, and its hint is used as both tooltip and status tip.
    const auto add = [bar](const QString &name, const QString &text, const QString &hint) {
        QAction *action = bar->addAction(text);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };
    connect(add(QStringLiteral("previewPrint"), QStringLiteral("&Print..."),
                QStringLiteral("Print the document")),
            &QAction::triggered, this, [this] {
                // With no print hook set, the button does nothing.
                if (m_hooks.print)
                    m_hooks.print();
            });
    m_prevAction = add(QStringLiteral("previewPrev"), QStringLiteral("Pre&v"),
                       QStringLiteral("Previous page"));
    // showPage clamps the index, so Prev on the first page stays on it.
    connect(m_prevAction, &QAction::triggered, this, [this] { showPage(currentPage() - 1); });
    m_nextAction =
        add(QStringLiteral("previewNext"), QStringLiteral("&Next"), QStringLiteral("Next page"));
    connect(m_nextAction, &QAction::triggered, this, [this] { showPage(currentPage() + 1); });
    bar->addSeparator();
    m_zoomBox = new QComboBox;
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    m_zoomBox->addItems(kZoomEntries);
    m_zoomBox->setToolTip(QStringLiteral("Zoom"));
    // activated fires only on a user pick. The setCurrentText calls in selectZoom and the fit
    // methods therefore do not loop back into selectZoom.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { selectZoom(m_zoomBox->itemText(index)); });
    bar->addWidget(m_zoomBox);
    connect(add(QStringLiteral("previewFitPage"), QStringLiteral("Fit Page"),
                QStringLiteral("Fit to page")),
            &QAction::triggered, this, &PrintPreviewWindow::fitToPage);
    connect(add(QStringLiteral("previewFitWidth"), QStringLiteral("Fit Width"),
                QStringLiteral("Fit to width")),
            &QAction::triggered, this, &PrintPreviewWindow::fitToWidth);
    m_gridAction = add(QStringLiteral("previewGrid"), QStringLiteral("Grid"),
                       QStringLiteral("Show a line every inch"));
    m_gridAction->setCheckable(true);
    connect(m_gridAction, &QAction::toggled, m_canvas, &PreviewCanvas::setGrid);
    // ExclusiveOptional allows at most one of the zoom and hand tools to be checked, and lets the
    // user uncheck the active one so that neither tool is on.
    auto *tools = new QActionGroup(this);
    tools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_zoomTool = add(QStringLiteral("previewZoomTool"), QStringLiteral("Zoom"),
                     QStringLiteral("Left click zooms in, right click zooms out"));
    m_handTool = add(QStringLiteral("previewHandTool"), QStringLiteral("Hand"),
                     QStringLiteral("Drag to move the page"));
    for (QAction *tool : {m_zoomTool, m_handTool}) {
        tool->setCheckable(true);
        tools->addAction(tool);
    }
    connect(add(QStringLiteral("previewOnePage"), QStringLiteral("&1"), QStringLiteral("One page")),
            &QAction::triggered, this, [this] { setTwoPages(false); });
    connect(
        add(QStringLiteral("previewTwoPages"), QStringLiteral("&2"), QStringLiteral("Two pages")),
        &QAction::triggered, this, [this] { setTwoPages(true); });
    connect(add(QStringLiteral("previewPageSetup"), QStringLiteral("Page &Setup"),
                QStringLiteral("Page setup")),
            &QAction::triggered, this, [this] {
                // Only an accepted setup rescales. A fit mode is recomputed because it depends on
                // the page size in inches. A percentage or custom zoom keeps its factor.
                if (m_hooks.pageSetup && m_hooks.pageSetup()) {
                    // The pages are redrawn as recorded, on the page as measured now.
                    m_canvas->updateSize();
                    if (m_fitPage)
                        fitToPage();
                    else if (m_fitWidth)
                        fitToWidth();
                    updateState();
                }
            });
    connect(add(QStringLiteral("previewClose"), QStringLiteral("&Close"),
                QStringLiteral("Close the preview")),
            &QAction::triggered, this, &QDialog::accept);
    layout->addWidget(bar);
}

void PrintPreviewWindow::buildStatusBar(QLayout *layout) {
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("previewStatusBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    m_firstButton = navigationButton(QStringLiteral("firstPageButton"), QStringLiteral("|<"),
                                     QStringLiteral("First page"));
    m_previousButton = navigationButton(QStringLiteral("previousPageButton"), QStringLiteral("<"),
                                        QStringLiteral("Previous page"));
    m_nextButton = navigationButton(QStringLiteral("nextPageButton"), QStringLiteral(">"),
                                    QStringLiteral("Next page"));
    m_lastButton = navigationButton(QStringLiteral("lastPageButton"), QStringLiteral(">|"),
                                    QStringLiteral("Last page"));
    m_goToButton = navigationButton(QStringLiteral("goToPageButton"), QStringLiteral("Go to"),
                                    QStringLiteral("Go to Page Number"));
    // Last page with zero pages calls showPage(-1), which clamps to 0.
    connect(m_firstButton, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(m_previousButton, &QToolButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(m_lastButton, &QToolButton::clicked, this,
            [this] { showPage(m_printer.pageCount() - 1); });
    connect(m_goToButton, &QToolButton::clicked, this, &PrintPreviewWindow::goToPage);
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_zoomLabel = new QLabel;
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    m_hintLabel = new QLabel;
    m_hintLabel->setObjectName(QStringLiteral("hintLabel"));
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_firstButton, m_previousButton, m_pageLabel,
                                          m_nextButton, m_lastButton, m_goToButton, m_zoomLabel})
        row->addWidget(widget);
    // The hint label takes the spare width of the row.
    row->addWidget(m_hintLabel, 1);
    layout->addWidget(bar);
}

// Page and zoom both live in the canvas; these methods only read them.
int PrintPreviewWindow::currentPage() const {
    return m_canvas->page();
}

double PrintPreviewWindow::zoom() const {
    return m_canvas->zoom();
}

QString PrintPreviewWindow::pageText() const {
    const int count = m_printer.pageCount();
    // With no pages the label reads "Page 0 of 0", not "Page 1 of 0". With 5 pages at index 2 it
    // reads "Page 3 of 5".
    return QStringLiteral("Page %1 of %2").arg(count ? currentPage() + 1 : 0).arg(count);
}

QString PrintPreviewWindow::zoomText() const {
    // Rounded to whole percent: 1.5 × 1.5 = 2.25 shows as "225%".
    return QString::number(qRound(zoom() * 100)) + u'%';
}

void PrintPreviewWindow::showPage(int index) {
    const int count = m_printer.pageCount();
    // The upper bound is never below 0. With 0 pages every index becomes 0; with 5 pages, index 7
    // becomes 4.
    m_canvas->setPage(qBound(0, index, qMax(0, count - 1)));
    updateState();
}

void PrintPreviewWindow::setZoom(double factor) {
    // The zoom is held between 0.05 and 20, so repeated zoom-out clicks stop at 0.05.
    m_canvas->setZoom(qBound(0.05, factor, 20.0));
    updateState();
}

// Sets the box text so a programmatic choice is shown. Only the two fit entries leave a fit flag
// set. "Custom" (index 2) and unknown text (index -1) clear both flags but keep the current zoom.
// "200%" is index 9, giving kFactors[6] = 2.
void PrintPreviewWindow::selectZoom(const QString &entry) {
    m_zoomBox->setCurrentText(entry);
    m_fitPage = entry == kZoomEntries[0];
    m_fitWidth = entry == kZoomEntries[1];
    if (m_fitPage)
        fitToPage();
    else if (m_fitWidth)
        fitToWidth();
    else if (const qsizetype index = kZoomEntries.indexOf(entry); index >= 3)
        setZoom(kFactors[index - 3]);
}

void PrintPreviewWindow::fitToPage() {
    m_fitPage = true;
    m_fitWidth = false;
    m_zoomBox->setCurrentText(kZoomEntries[0]);
    // The factor is the visible height in inches (viewport minus a 20 px margin, over the logical
    // DPI) divided by the page height in inches. For example, a 1000 px viewport at 96 DPI with an
    // 11 in page gives 980 / 96 / 11 ≈ 0.93.
    const double visible = m_scroll->viewport()->height() - 20;
    setZoom(visible / logicalDpiY() / m_printer.pageSizeInches().height());
}

void PrintPreviewWindow::fitToWidth() {
    m_fitWidth = true;
    m_fitPage = false;
    m_zoomBox->setCurrentText(kZoomEntries[1]);
    // In two-page view the visible width has to hold two page widths. For example, a 1220 px
    // viewport at 96 DPI with 8.5 in pages gives 1200 / 96 / 17 ≈ 0.74.
    const double pages = m_canvas->twoPages() ? 2 : 1;
    const double visible = m_scroll->viewport()->width() - 20;
    setZoom(visible / logicalDpiX() / (m_printer.pageSizeInches().width() * pages));
}

void PrintPreviewWindow::setTwoPages(bool on) {
    m_canvas->setTwoPages(on);
    updateState();
}

void PrintPreviewWindow::goToPage() {
    const int count = m_printer.pageCount();
    // The hook returns a 1-based page, or 0 on cancel. If the built-in dialog is cancelled, getInt
    // returns its initial value, the current page, so the view stays put. The range is at least
    // 1..1 even with no pages.
    const int page = m_hooks.goToPage
                         ? m_hooks.goToPage(this, count)
                         : QInputDialog::getInt(this, QStringLiteral("Go to Page Number"),
                                                QStringLiteral("Page number:"), currentPage() + 1,
                                                1, qMax(1, count));
    // Filters out the hook's 0 for cancel.
    if (page >= 1)
        showPage(page - 1);
}

// Only the zoom tool reacts to clicks. Switching the box to "Custom" clears both fit flags, so a
// later page setup keeps this zoom.
void PrintPreviewWindow::zoomClicked(QPoint position, bool left) {
    if (!m_zoomTool->isChecked())
        return;
    const double old = zoom();
    m_fitPage = m_fitWidth = false;
    m_zoomBox->setCurrentText(kZoomEntries[2]);
    setZoom(left ? old * 1.5 : old / 1.5);
    // The clicked point comes to the middle.
    const double ratio = zoom() / old;
    // The clicked point is scaled by the same ratio, and margins of half the viewport centre it.
    // For example, a left click at (400, 300) at zoom 1 becomes (600, 450) at zoom 1.5.
    m_scroll->ensureVisible(qRound(position.x() * ratio), qRound(position.y() * ratio),
                            m_scroll->viewport()->width() / 2, m_scroll->viewport()->height() / 2);
}

bool PrintPreviewWindow::eventFilter(QObject *watched, QEvent *event) {
    // Global positions are used because the canvas moves under the pointer as it scrolls, and
    // local coordinates would skew each step.
    if (watched == m_canvas && m_handTool && m_handTool->isChecked()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragStart = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            // The press is consumed, so the canvas does not see it while dragging.
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const QPoint now = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            // The delta is taken from the last move, not the press, and then reset. The scroll
            // bars move against the pointer so the page follows it.
            const QPoint moved = now - m_dragStart;
            m_dragStart = now;
            m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->value() -
                                                      moved.x());
            m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() -
                                                    moved.y());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool PrintPreviewWindow::event(QEvent *event) {
    // The status bar's last panel shows the hint of the control under the pointer.
    if (event->type() == QEvent::StatusTip) {
        // Returning true stops the tip from going further up the parent chain. An empty tip clears
        // the label.
        m_hintLabel->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void PrintPreviewWindow::updateState() {
    const int count = m_printer.pageCount();
    const int page = currentPage();
    // The first and previous controls are enabled when a page precedes this one; the next and last
    // controls when one follows. With one page, or none, all of them are off.
    const bool after = page > 0;
    const bool before = page < count - 1;
    m_firstButton->setEnabled(after);
    m_previousButton->setEnabled(after);
    m_prevAction->setEnabled(after);
    m_nextButton->setEnabled(before);
    m_lastButton->setEnabled(before);
    m_nextAction->setEnabled(before);
    // "Go to" needs at least two pages to choose between.
    m_goToButton->setEnabled(count > 1);
    m_pageLabel->setText(pageText());
    m_zoomLabel->setText(zoomText());
}

} // namespace vb
