#include "ui/ClipViewer.h"

#include "store/ClipStore.h"
#include "store/EmfRenderer.h"
#include "store/HeldSettings.h"
#include "store/RtfReader.h"
#include "store/RtfWriter.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"
#include "store/StoreTransaction.h"
#include "ui/ClipViewerEdit.h"
#include "ui/Hint.h"
#include "ui/ImageFit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

constexpr int kTabWidth = 100;

} // namespace

ClipViewer::ClipViewer(ClipStore &store, SettingsStore &settings, ViewerHost &host, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
    , m_host(host) {
    buildActions();
    buildEditBar();
    buildPanes();
    buildPopup();
    applyWordWrap(true);
    updateFontActionState();
}

ClipViewer::~ClipViewer() {
    // Children are destroyed after this body; a focused editor or memo then
    // reports losing the focus, which must no longer reach this object (nor
    // the store, which the main window may already have closed).
    EditView->disconnect(this);
    memoComments->removeEventFilter(this);
    m_imageCanvas->removeEventFilter(this);
}

// ---------------------------------------------------------------- building

void ClipViewer::buildActions() {
    mnuUndo = makeAction(this, u"mnuUndo"_s, u"&Undo"_s);
    mnuUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(mnuUndo, &QAction::triggered, this, &ClipViewer::undoEdit);

    mnuCut = makeAction(this, u"mnuCut"_s, u"Cu&t"_s);
    mnuCut->setEnabled(false);
    connect(mnuCut, &QAction::triggered, this, [this] {
        if (m_editorEntered)
            EditView->cut();
        else
            Q_EMIT clipCutRequested();
    });

    mnuCopy = makeAction(this, u"mnuCopy"_s, u"&Copy"_s);
    mnuCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuCopy->setEnabled(false);
    connect(mnuCopy, &QAction::triggered, this, [this] {
        if (m_editorEntered)
            EditView->copy();
        else
            Q_EMIT clipCopyRequested();
    });

    mnuPaste = makeAction(this, u"mnuPaste"_s, u"&Paste"_s);
    mnuPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(mnuPaste, &QAction::triggered, this, &ClipViewer::pasteIntoShownPane);

    mnuSave = makeAction(this, u"mnuSave"_s, u"&Save"_s, u"|Save all changes to database"_s);
    connect(mnuSave, &QAction::triggered, this, [this] { saveClip(); });

    mnuToggle = makeAction(this, u"mnuToggle"_s, u"&Toggle Clip/Comments"_s);
    mnuToggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(mnuToggle, &QAction::triggered, this, &ClipViewer::toggleClipAndComments);

    mnuFont = makeAction(this, u"mnuFont"_s, u"Clip F&ont..."_s);
    connect(mnuFont, &QAction::triggered, this, &ClipViewer::chooseFont);

    mnuWordWrap = makeAction(this, u"mnuWordWrap"_s, u"&Word Wrap"_s);
    mnuWordWrap->setCheckable(true);
    mnuWordWrap->setChecked(true);
    connect(mnuWordWrap, &QAction::triggered, this, &ClipViewer::toggleWordWrap);

    // The pop-up's entries show their keys; the keys themselves reach the
    // editor (the undo key is routed to undoWithReformatCopy by the editor).
    vpCopy = makeAction(this, u"vpCopy"_s, u"&Copy"_s);
    vpPaste = makeAction(this, u"vpPaste"_s, u"&Paste"_s);
    vpUndo = makeAction(this, u"vpUndo"_s, u"&Undo"_s);
    vpCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    vpPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    vpUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    for (QAction *action : {vpCopy, vpPaste, vpUndo})
        action->setShortcutContext(Qt::WidgetShortcut);
    connect(vpCopy, &QAction::triggered, this, &ClipViewer::copyFromPopup);
    connect(vpPaste, &QAction::triggered, this, &ClipViewer::pasteIntoShownPane);
    connect(vpUndo, &QAction::triggered, this, &ClipViewer::undoWithReformatCopy);
}

void ClipViewer::buildEditBar() {
    EditBar = new QToolBar;
    EditBar->setObjectName(u"EditBar"_s);

    tbSaveClip = makeAction(this, u"tbSaveClip"_s, u"Save Clip"_s, u"Save Clip|Save all changes"_s);
    tbSaveClip->setIcon(QIcon::fromTheme(u"document-save"_s));
    connect(tbSaveClip, &QAction::triggered, this, [this] { saveClip(); });
    tbPrintClip = makeAction(this, u"tbPrintClip"_s, u"Print Clip"_s, u"Print Clip|Print Clip"_s);
    tbPrintClip->setIcon(QIcon::fromTheme(u"document-print"_s));
    connect(tbPrintClip, &QAction::triggered, this, &ClipViewer::printRequested);
    // Hidden until printing exists: a button that does nothing helps nobody.
    tbPrintClip->setVisible(false);

    tbUndo = makeAction(this, u"tbUndo"_s, u"Undo"_s, u"Undo|Undo changes"_s);
    tbUndo->setIcon(QIcon::fromTheme(u"edit-undo"_s));
    connect(tbUndo, &QAction::triggered, this, &ClipViewer::undoEdit);
    tbCut = makeAction(this, u"tbCut"_s, u"Cut"_s, u"Cut|Cut selected text"_s);
    tbCut->setIcon(QIcon::fromTheme(u"edit-cut"_s));
    connect(tbCut, &QAction::triggered, this, &ClipViewer::cutText);
    tbCopy = makeAction(this, u"tbCopy"_s, u"Copy"_s, u"Copy|Copy selected text"_s);
    tbCopy->setIcon(QIcon::fromTheme(u"edit-copy"_s));
    connect(tbCopy, &QAction::triggered, this, &ClipViewer::copyText);
    tbPaste = makeAction(this, u"tbPaste"_s, u"Paste"_s, u"Paste|Paste clipboard contents"_s);
    tbPaste->setIcon(QIcon::fromTheme(u"edit-paste"_s));
    connect(tbPaste, &QAction::triggered, this, &ClipViewer::pasteText);
    tbCut->setEnabled(false);
    tbCopy->setEnabled(false);

    FontName = new QComboBox;
    FontName->setObjectName(u"FontName"_s);
    setHint(FontName, u"Font Name|Select font name"_s);
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    FontName->addItems(families);
    connect(FontName, &QComboBox::textActivated, this, &ClipViewer::applyFontName);

    FontSize = new QSpinBox;
    FontSize->setObjectName(u"FontSize"_s);
    setHint(FontSize, u"Font Size|Select font size"_s);
    FontSize->setRange(1, 1638);
    FontSize->setValue(10);
    connect(FontSize, &QSpinBox::valueChanged, this, &ClipViewer::applyFontSize);

    BoldButton = makeAction(this, u"BoldButton"_s, u"Bold"_s, u"Bold|Make selected text bold"_s);
    BoldButton->setIcon(QIcon::fromTheme(u"format-text-bold"_s));
    ItalicButton =
        makeAction(this, u"ItalicButton"_s, u"Italic"_s, u"Italic|Make selected text italic"_s);
    ItalicButton->setIcon(QIcon::fromTheme(u"format-text-italic"_s));
    UnderlineButton = makeAction(this, u"UnderlineButton"_s, u"Underline"_s,
                                 u"Underline|Make selected text underlined"_s);
    UnderlineButton->setIcon(QIcon::fromTheme(u"format-text-underline"_s));
    for (QAction *action : {BoldButton, ItalicButton, UnderlineButton})
        action->setCheckable(true);
    connect(BoldButton, &QAction::triggered, this, &ClipViewer::toggleBold);
    connect(ItalicButton, &QAction::triggered, this, &ClipViewer::toggleItalic);
    connect(UnderlineButton, &QAction::triggered, this, &ClipViewer::toggleUnderline);

    LeftAlign = makeAction(this, u"LeftAlign"_s, u"Align Left"_s);
    LeftAlign->setIcon(QIcon::fromTheme(u"format-justify-left"_s));
    CentreAlign = makeAction(this, u"CentreAlign"_s, u"Centre"_s);
    CentreAlign->setIcon(QIcon::fromTheme(u"format-justify-center"_s));
    RightAlign = makeAction(this, u"RightAlign"_s, u"Align Right"_s);
    RightAlign->setIcon(QIcon::fromTheme(u"format-justify-right"_s));
    m_alignGroup = new QActionGroup(this);
    for (QAction *action : {LeftAlign, CentreAlign, RightAlign}) {
        action->setCheckable(true);
        m_alignGroup->addAction(action);
    }
    LeftAlign->setChecked(true);
    connect(LeftAlign, &QAction::triggered, this, &ClipViewer::alignLeft);
    connect(CentreAlign, &QAction::triggered, this, &ClipViewer::alignCentre);
    connect(RightAlign, &QAction::triggered, this, &ClipViewer::alignRight);

    BulletsButton =
        makeAction(this, u"BulletsButton"_s, u"Bullets"_s, u"Bullets|Bullet selected text"_s);
    BulletsButton->setIcon(QIcon::fromTheme(u"format-list-unordered"_s));
    BulletsButton->setCheckable(true);
    connect(BulletsButton, &QAction::triggered, this, &ClipViewer::toggleBullets);

    tbFontProps = makeAction(this, u"tbFontProps"_s, u"Font Properties"_s,
                             u"Font Properties|Selected font properties"_s);
    tbFontProps->setIcon(QIcon::fromTheme(u"preferences-desktop-font"_s));
    connect(tbFontProps, &QAction::triggered, this, &ClipViewer::chooseFont);
    tbFullView = makeAction(this, u"tbFullView"_s, u"Toggle full view"_s,
                            u"Toggle full view|Zoom to full view"_s);
    tbFullView->setIcon(QIcon::fromTheme(u"view-fullscreen"_s));
    connect(tbFullView, &QAction::triggered, this, &ClipViewer::fullViewRequested);

    EditBar->addAction(tbSaveClip);
    EditBar->addAction(tbPrintClip);
    EditBar->addSeparator();
    EditBar->addAction(tbUndo);
    EditBar->addAction(tbCut);
    EditBar->addAction(tbCopy);
    EditBar->addAction(tbPaste);
    EditBar->addSeparator();
    EditBar->addWidget(FontName);
    EditBar->addWidget(FontSize);
    EditBar->addSeparator();
    EditBar->addAction(BoldButton);
    EditBar->addAction(ItalicButton);
    EditBar->addAction(UnderlineButton);
    EditBar->addSeparator();
    EditBar->addAction(LeftAlign);
    EditBar->addAction(CentreAlign);
    EditBar->addAction(RightAlign);
    EditBar->addAction(BulletsButton);
    EditBar->addAction(tbFontProps);
    EditBar->addSeparator();
    EditBar->addAction(tbFullView);
}

void ClipViewer::buildPanes() {
    EditView = new ClipViewerEdit;
    EditView->setObjectName(u"EditView"_s);
    // Both pop-up requests come from the scroll areas' viewports, so their
    // positions are the viewports'.
    EditView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EditView, &QTextEdit::customContextMenuRequested, this,
            [this](QPoint pos) { ViewerPop->popup(EditView->viewport()->mapToGlobal(pos)); });
    connect(EditView, &QTextEdit::cursorPositionChanged, this,
            &ClipViewer::syncToolbarWithSelection);
    connect(EditView, &QTextEdit::selectionChanged, this, &ClipViewer::syncToolbarWithSelection);
    connect(EditView, &QTextEdit::currentCharFormatChanged, this,
            &ClipViewer::syncToolbarWithSelection);
    connect(EditView->document(), &QTextDocument::contentsChanged, this,
            [this] { m_undoFromFile = false; });
    connect(EditView, &ClipViewerEdit::undoKeyPressed, this, &ClipViewer::undoWithReformatCopy);
    connect(EditView, &ClipViewerEdit::focusEntered, this, [this] {
        m_editorEntered = true;
        syncToolbarWithSelection();
    });
    connect(EditView, &ClipViewerEdit::focusLeft, this, &ClipViewer::editorFocusLeft);
    connect(EditView, &ClipViewerEdit::linkClicked, this, [this](const QString &url) {
        if (m_launchUrl)
            m_launchUrl(url);
        else
            QDesktopServices::openUrl(QUrl::fromUserInput(url.trimmed()));
    });

    // The picture sits on a canvas that the scroll box keeps at least as
    // large as its viewing area; the picture's place on it follows the
    // ImageScale mode, re-run whenever the canvas is resized.
    ImageView = new QScrollArea;
    ImageView->setObjectName(u"ImageView"_s);
    ImageView->setWidgetResizable(true);
    ImageView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImageView, &QScrollArea::customContextMenuRequested, this,
            [this](QPoint pos) { ViewerPop->popup(ImageView->viewport()->mapToGlobal(pos)); });
    m_imageCanvas = new QWidget;
    ImageViewer = new QLabel(m_imageCanvas);
    ImageViewer->setObjectName(u"ImageViewer"_s);
    ImageView->setWidget(m_imageCanvas);
    m_imageCanvas->installEventFilter(this);

    m_clipPages = new QStackedWidget;
    m_clipPages->setObjectName(u"ClipPages"_s);
    m_clipPages->addWidget(EditView);
    m_clipPages->addWidget(ImageView);

    auto *clipPage = new QWidget;
    auto *clipLayout = new QVBoxLayout(clipPage);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    clipLayout->setSpacing(0);
    clipLayout->addWidget(EditBar);
    clipLayout->addWidget(m_clipPages, 1);

    memoComments = new QPlainTextEdit;
    memoComments->setObjectName(u"memoComments"_s);
    memoComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoComments->installEventFilter(this);

    tc1 = new QTabWidget;
    tc1->setObjectName(u"tc1"_s);
    tc1->setStyleSheet(
        u"QTabBar::tab { width: %1px; font-family: Arial; font-weight: bold; font-style: italic; }"_s
            .arg(kTabWidth));
    tc1->addTab(clipPage, u"Clip"_s);
    tc1->addTab(memoComments, u"Comments"_s);
    connect(tc1, &QTabWidget::currentChanged, this, [this] {
        if (!m_programTabChange)
            updateForCurrentTab(true);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tc1);
}

void ClipViewer::buildPopup() {
    ViewerPop = new QMenu(this);
    ViewerPop->setObjectName(u"ViewerPop"_s);
    ViewerPop->addAction(vpCopy);
    ViewerPop->addAction(vpPaste);
    ViewerPop->addAction(vpUndo);
    ViewerPop->addAction(mnuWordWrap);
}

// ---------------------------------------------------------------- settings

void ClipViewer::applySettings(const HeldSettings &settings) {
    memoComments->setFont(QFont(settings.commentFont, settings.commentSize));
    QFont editorFont(settings.defFont);
    editorFont.setPointSize(settings.defSize > 0 ? settings.defSize : 10);
    EditView->document()->setDefaultFont(editorFont);
    mnuWordWrap->setChecked(settings.wordWrap);
    applyWordWrap(settings.wordWrap);
    m_imageScale = settings.imageScale >= NaturalSize && settings.imageScale <= Stretch
                       ? settings.imageScale
                       : NaturalSize;
    layoutPicture();
}

void ClipViewer::applyWordWrap(bool on) {
    EditView->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    EditView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditView->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void ClipViewer::toggleWordWrap() {
    // The action's check mark has already flipped.
    const bool on = mnuWordWrap->isChecked();
    applyWordWrap(on);
    try {
        m_settings.set(u"WordWrap"_s, on ? u"1"_s : u"0"_s);
    } catch (const StoreError &failure) {
        showError(failure.message());
    }
}

// ---------------------------------------------------------------- showing

bool ClipViewer::isPictureType(const QString &typeText) {
    return typeText == u"Bitmap"_s || typeText == u"Metafile"_s;
}

int ClipViewer::currentTab() const {
    return tc1->currentIndex();
}

QTextEdit *ClipViewer::editor() const {
    return EditView;
}

void ClipViewer::selectTab(int index) {
    m_programTabChange = true;
    tc1->setCurrentIndex(index);
    m_programTabChange = false;
}

void ClipViewer::setPage(Page page) {
    m_page = page;
    m_clipPages->setCurrentIndex(page == Page::Editor ? 0 : 1);
    updateFontActionState();
}

void ClipViewer::setShowingPicture(bool showing) {
    m_showingPicture = showing;
    for (QAction *action : {vpUndo, vpPaste, mnuPaste})
        action->setEnabled(!showing);
    Q_EMIT pictureShownChanged(showing);
}

void ClipViewer::updateFontActionState() {
    const bool editorShowing = tc1->currentIndex() == ClipTab && m_page == Page::Editor;
    mnuFont->setEnabled(editorShowing);
}

void ClipViewer::showSelectedClip() {
    const std::optional<ViewerClip> selected = m_host.selectedClip();
    if (!selected || m_host.listDragInProgress()) {
        Q_EMIT itemPropertiesEnabledChanged(false);
        return;
    }
    // Notes typed for the clip shown until now stay with that clip.
    saveNotes();
    try {
        const QByteArray payload = m_store.readPayload(selected->id);
        if (!isPictureType(selected->type)) {
            setPage(Page::Editor);
            loadEditor(payload);
        } else {
            loadPicture(payload, selected->type == u"Metafile"_s);
            setPage(Page::Picture);
            layoutPicture();
        }
        m_shown = selected;

        selectTab(ClipTab);
        updateForCurrentTab(false);
        setShowingPicture(m_page == Page::Picture);

        loadNotes(selected->id);
        Q_EMIT itemPropertiesEnabledChanged(true);
    } catch (const StoreError &failure) {
        showError(failure.message());
    }
}

void ClipViewer::loadEditor(const QByteArray &payload) {
    // Loading is not an edit: the document starts unmodified with an empty
    // undo history, so the editor's undo never brings back another clip.
    m_loading = true;
    EditView->setUpdatesEnabled(false);
    QTextDocument *document = EditView->document();
    EditView->clear();
    loadDocument(payload);
    document->clearUndoRedoStacks();
    document->setModified(false);
    EditView->setUpdatesEnabled(true);
    m_loading = false;
    syncToolbarWithSelection();
}

void ClipViewer::loadDocument(const QByteArray &bytes) {
    QTextDocument *document = EditView->document();
    // The default font (DefFont) is the editor's, whatever a reading does.
    const QFont defaultFont = document->defaultFont();
    RtfReader reader;
    reader.setMetafileRenderer([](const QByteArray &emf) { return EmfRenderer::render(emf); });
    if (!reader.read(bytes, *document))
        EditView->setPlainText(RtfReader::plainPayloadText(bytes));
    document->setDefaultFont(defaultFont);
}

bool ClipViewer::loadPicture(const QByteArray &payload, bool metafile) {
    const bool loaded = metafile ? m_imageCache.loadMetafilePayload(payload)
                                 : m_imageCache.loadBitmapPayload(payload);
    if (!loaded)
        return false; // the viewer keeps what it showed
    const QImage image = m_imageCache.image();
    if (image.isNull())
        return false;
    m_picture = QPixmap::fromImage(image);
    ImageViewer->setPixmap(m_picture);
    return true;
}

void ClipViewer::layoutPicture() {
    if (m_picture.isNull())
        return;
    const QSize pictureSize = m_picture.size();
    switch (m_imageScale) {
    case ScaleToFit:
    case Stretch:
        // The canvas follows the viewing area (it is re-laid out when the
        // scroll box resizes it); the picture is placed on it.
        m_imageCanvas->setMinimumSize(0, 0);
        ImageViewer->setScaledContents(true);
        if (m_imageScale == ScaleToFit)
            ImageViewer->setGeometry(fitImage(pictureSize, m_imageCanvas->size()));
        else
            ImageViewer->setGeometry(QRect(QPoint(0, 0), m_imageCanvas->size()));
        break;
    default:
        // Natural size at the top-left corner; the scroll box scrolls.
        m_imageCanvas->setMinimumSize(pictureSize);
        ImageViewer->setScaledContents(false);
        ImageViewer->setGeometry(QRect(QPoint(0, 0), pictureSize));
        break;
    }
}

bool ClipViewer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_imageCanvas && event->type() == QEvent::Resize)
        layoutPicture();
    else if (watched == memoComments && event->type() == QEvent::FocusOut)
        memoCommentsExit();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- tabs

void ClipViewer::updateForCurrentTab(bool byUser) {
    if (tc1->currentIndex() == ClipTab) {
        const std::optional<ViewerClip> selected = m_host.selectedClip();
        if (selected && isPictureType(selected->type)) {
            setPage(Page::Picture);
            EditBar->hide();
            Q_EMIT reformatButtonDisabled();
        } else {
            if (selected)
                setPage(Page::Editor);
            EditBar->show();
        }
        if (byUser)
            showSelectedClip();
    } else {
        EditBar->hide();
        Q_EMIT reformatButtonDisabled();
    }
    updateFontActionState();
}

void ClipViewer::toggleClipAndComments() {
    selectTab(tc1->currentIndex() == ClipTab ? CommentsTab : ClipTab);
    updateForCurrentTab(false);
}

void ClipViewer::resetViewer() {
    if (EditView->hasFocus())
        saveClip();
    if (m_host.listEventsSuspended() || m_host.listDragInProgress())
        return;
    m_host.resetShownRow();
    m_shown.reset();
    m_loading = true;
    EditView->clear();
    if (QTextList *list = EditView->textCursor().currentList())
        list->remove(EditView->textCursor().block());
    EditView->document()->clearUndoRedoStacks();
    EditView->document()->setModified(false);
    m_loading = false;
    BulletsButton->setChecked(false);
    setPage(Page::Editor);
    EditBar->show();
    selectTab(ClipTab);
    updateFontActionState();
    if (m_showingPicture)
        setShowingPicture(false);
    Q_EMIT reformatButtonDisabled();
    Q_EMIT viewerEmptied();
}

// ---------------------------------------------------------------- notes and saving

void ClipViewer::loadNotes(qint64 clipId) {
    memoComments->setPlainText(m_store.notesOf(clipId));
    memoComments->document()->setModified(false);
    m_notesClipId = clipId;
}

void ClipViewer::showNotes(qint64 clipId, const QString &notes) {
    if (m_notesClipId != clipId)
        return;
    memoComments->setPlainText(notes);
    memoComments->document()->setModified(false);
}

void ClipViewer::memoCommentsExit() {
    saveNotes();
}

bool ClipViewer::saveNotes() {
    // The memo holds the notes of the clip they were loaded for, whatever
    // row is selected now (the selection can move without showing its clip,
    // as the clip cycling hotkeys do); untouched notes are not written.
    if (!m_notesClipId || !memoComments->document()->isModified() || !m_store.isOpen())
        return false;
    try {
        m_store.setNotes(*m_notesClipId, memoComments->toPlainText());
    } catch (const StoreError &failure) {
        showError(failure.message());
        return false;
    }
    memoComments->document()->setModified(false);
    return true;
}

bool ClipViewer::saveClip() {
    // A closed store (the close sequence has run) takes no more edits.
    if (!m_shown || isPictureType(m_shown->type) || !EditView->document()->isModified() ||
        !m_store.isOpen())
        return false;
    const QByteArray payload = RtfWriter::write(*EditView->document());
    const bool becomesText = m_shown->type.trimmed() == u"Drop Files"_s;
    try {
        // Old payload out, new payload in, size (and type) updated: all or
        // nothing, so a failure leaves the stored clip as it was.
        StoreTransaction transaction(m_store);
        if (!m_store.replacePayload(m_shown->id, payload)) {
            // The clip was deleted meanwhile: its edit goes with it.
            transaction.commit();
            EditView->document()->setModified(false);
            return false;
        }
        if (becomesText)
            m_store.setClipType(m_shown->id, u"Text"_s);
        transaction.commit();
    } catch (const StoreError &failure) {
        showError(failure.message());
        return false;
    }
    if (becomesText)
        m_shown->type = u"Text"_s;
    EditView->document()->setModified(false);
    Q_EMIT clipSaved(m_shown->id, m_shown->type, payload.size());
    return true;
}

void ClipViewer::editorFocusLeft(Qt::FocusReason reason) {
    // A pop-up menu over the editor leaves it entered and its edit pending.
    if (reason == Qt::PopupFocusReason)
        return;
    m_editorEntered = false;
    // Copy and Cut act on the selected clip again.
    const bool clipSelected = m_host.selectedClip().has_value();
    mnuCopy->setEnabled(clipSelected);
    mnuCut->setEnabled(clipSelected);
    saveClip();
}

// ---------------------------------------------------------------- editor toolbar

void ClipViewer::syncToolbarWithSelection() {
    if (m_loading)
        return;
    m_syncing = true;
    const QTextCursor cursor = EditView->textCursor();
    const QTextCharFormat format = EditView->currentCharFormat();
    const QFont font = format.font().resolve(EditView->document()->defaultFont());
    BoldButton->setChecked(font.bold());
    ItalicButton->setChecked(font.italic());
    UnderlineButton->setChecked(font.underline());
    BulletsButton->setChecked(cursor.currentList() != nullptr);
    const int points = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    if (points > 0)
        FontSize->setValue(points);
    const QString family = font.families().value(0, font.family());
    if (FontName->findText(family) < 0)
        FontName->addItem(family);
    FontName->setCurrentText(family);
    const Qt::Alignment alignment = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignRight)
        RightAlign->setChecked(true);
    else if (alignment & Qt::AlignHCenter)
        CentreAlign->setChecked(true);
    else
        LeftAlign->setChecked(true);
    m_syncing = false;

    const bool hasSelection = cursor.hasSelection();
    tbCopy->setEnabled(hasSelection);
    tbCut->setEnabled(hasSelection);
    if (m_editorEntered) {
        mnuCopy->setEnabled(hasSelection);
        mnuCut->setEnabled(hasSelection);
    }
}

void ClipViewer::applyCharFormat(const std::function<void(QTextCharFormat &)> &change) {
    QTextCharFormat format;
    change(format);
    EditView->mergeCurrentCharFormat(format);
}

void ClipViewer::focusEditorAfterToolbar() {
    if (!m_host.firstActivationPending() && EditView->isVisible() && EditView->isEnabled())
        EditView->setFocus();
}

void ClipViewer::applyFontName() {
    if (m_syncing)
        return;
    const QString family = FontName->currentText();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontFamilies({family}); });
    focusEditorAfterToolbar();
}

void ClipViewer::applyFontSize() {
    if (m_syncing)
        return;
    const int points = FontSize->value();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontPointSize(points); });
    focusEditorAfterToolbar();
}

void ClipViewer::toggleBold() {
    if (m_syncing)
        return;
    const bool down = BoldButton->isChecked();
    applyCharFormat(
        [&](QTextCharFormat &format) { format.setFontWeight(down ? QFont::Bold : QFont::Normal); });
}

void ClipViewer::toggleItalic() {
    if (m_syncing)
        return;
    const bool down = ItalicButton->isChecked();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontItalic(down); });
}

void ClipViewer::toggleUnderline() {
    if (m_syncing)
        return;
    const bool down = UnderlineButton->isChecked();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontUnderline(down); });
}

void ClipViewer::toggleBullets() {
    if (m_syncing)
        return;
    QTextCursor cursor = EditView->textCursor();
    QTextList *list = cursor.currentList();
    if (BulletsButton->isChecked()) {
        if (list == nullptr)
            cursor.createList(QTextListFormat::ListDisc);
        else {
            QTextListFormat format = list->format();
            format.setStyle(QTextListFormat::ListDisc);
            list->setFormat(format);
        }
    } else if (list != nullptr) {
        // Out of the list and back to the indent the paragraph had before.
        const QTextBlock block = cursor.block();
        list->remove(block);
        QTextBlockFormat blockFormat = cursor.blockFormat();
        blockFormat.setIndent(0);
        cursor.setBlockFormat(blockFormat);
    }
}

void ClipViewer::setAlignment(Qt::Alignment alignment) {
    if (m_syncing)
        return;
    EditView->setAlignment(alignment);
}

void ClipViewer::alignLeft() {
    setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

void ClipViewer::alignCentre() {
    setAlignment(Qt::AlignHCenter);
}

void ClipViewer::alignRight() {
    setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
}

void ClipViewer::chooseFont() {
    if (tc1->currentIndex() != ClipTab || m_page != Page::Editor)
        return;
    const QFont initial =
        EditView->currentCharFormat().font().resolve(EditView->document()->defaultFont());
    std::optional<QFont> chosen;
    if (m_fontDialog) {
        chosen = m_fontDialog(this, initial);
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, this);
        if (ok)
            chosen = font;
    }
    if (chosen) {
        const QFont font = *chosen;
        applyCharFormat([&](QTextCharFormat &format) { format.setFont(font); });
    }
    selectTab(ClipTab);
    updateForCurrentTab(false);
    EditView->setFocus();
}

// ---------------------------------------------------------------- undo and clipboard

QString ClipViewer::undoFilePath() const {
    return m_host.dataDirectory() + u"/bak.tmp"_s;
}

void ClipViewer::setUndoFromFile() {
    m_undoFromFile = true;
}

void ClipViewer::undoWithReformatCopy() {
    if (!m_undoFromFile) {
        EditView->undo();
        return;
    }
    const QString path = undoFilePath();
    EditView->clear();
    m_undoFromFile = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showError(u"Cannot open file \"%1\". %2"_s.arg(QDir::toNativeSeparators(path),
                                                       file.errorString()));
        return;
    }
    const QByteArray copy = file.readAll();
    file.close();
    loadDocument(copy);
    QTextDocument *document = EditView->document();
    // The restored text replaces the reformatted one; what it differs from
    // is the stored clip, so it is an edit still to be saved.
    document->clearUndoRedoStacks();
    document->setModified(true);
    m_undoFromFile = false;
    QFile::remove(path); // a copy that cannot be removed is left behind
}

void ClipViewer::undoEdit() {
    EditView->undo();
}

void ClipViewer::cutText() {
    EditView->cut();
}

void ClipViewer::copyText() {
    EditView->copy();
}

void ClipViewer::pasteText() {
    EditView->paste();
}

void ClipViewer::pasteIntoShownPane() {
    if (tc1->currentIndex() == CommentsTab)
        memoComments->paste();
    else if (m_page == Page::Editor)
        EditView->paste();
}

void ClipViewer::copyFromPopup() {
    if (m_page == Page::Editor) {
        if (EditView->textCursor().hasSelection())
            EditView->copy();
        else
            Q_EMIT clipCopyRequested();
    } else if (!m_picture.isNull()) {
        QGuiApplication::clipboard()->setImage(m_picture.toImage());
    }
}

void ClipViewer::showError(const QString &text) {
    m_host.showError(text);
}

} // namespace vb
