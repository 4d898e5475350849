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
    m_editor->disconnect(this);
    m_commentsEdit->removeEventFilter(this);
    m_imageCanvas->removeEventFilter(this);
}

// ---------------------------------------------------------------- building

void ClipViewer::buildActions() {
    m_undoAction = makeAction(this, u"undoAction"_s, u"&Undo"_s);
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undoAction, &QAction::triggered, this, &ClipViewer::undoEdit);

    m_cutAction = makeAction(this, u"cutAction"_s, u"Cu&t"_s);
    m_cutAction->setEnabled(false);
    connect(m_cutAction, &QAction::triggered, this, [this] {
        if (m_editorEntered)
            m_editor->cut();
        else
            Q_EMIT clipCutRequested();
    });

    m_copyAction = makeAction(this, u"copyAction"_s, u"&Copy"_s);
    m_copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_copyAction->setEnabled(false);
    connect(m_copyAction, &QAction::triggered, this, [this] {
        if (m_editorEntered)
            m_editor->copy();
        else
            Q_EMIT clipCopyRequested();
    });

    m_pasteAction = makeAction(this, u"pasteAction"_s, u"&Paste"_s);
    m_pasteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(m_pasteAction, &QAction::triggered, this, &ClipViewer::pasteIntoShownPane);

    m_saveAction = makeAction(this, u"saveAction"_s, u"&Save"_s, u"|Save all changes to database"_s);
    connect(m_saveAction, &QAction::triggered, this, [this] { saveClip(); });

    m_toggleAction = makeAction(this, u"toggleClipCommentsAction"_s, u"&Toggle Clip/Comments"_s);
    m_toggleAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(m_toggleAction, &QAction::triggered, this, &ClipViewer::toggleClipAndComments);

    m_fontAction = makeAction(this, u"fontAction"_s, u"Clip F&ont..."_s);
    connect(m_fontAction, &QAction::triggered, this, &ClipViewer::chooseFont);

    m_wordWrapAction = makeAction(this, u"wordWrapAction"_s, u"&Word Wrap"_s);
    m_wordWrapAction->setCheckable(true);
    m_wordWrapAction->setChecked(true);
    connect(m_wordWrapAction, &QAction::triggered, this, &ClipViewer::toggleWordWrap);

    // The pop-up's entries show their keys; the keys themselves reach the
    // editor (the undo key is routed to undoWithReformatCopy by the editor).
    m_popupCopyAction = makeAction(this, u"popupCopyAction"_s, u"&Copy"_s);
    m_popupPasteAction = makeAction(this, u"popupPasteAction"_s, u"&Paste"_s);
    m_popupUndoAction = makeAction(this, u"popupUndoAction"_s, u"&Undo"_s);
    m_popupCopyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_popupPasteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    m_popupUndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    for (QAction *action : {m_popupCopyAction, m_popupPasteAction, m_popupUndoAction})
        action->setShortcutContext(Qt::WidgetShortcut);
    connect(m_popupCopyAction, &QAction::triggered, this, &ClipViewer::copyFromPopup);
    connect(m_popupPasteAction, &QAction::triggered, this, &ClipViewer::pasteIntoShownPane);
    connect(m_popupUndoAction, &QAction::triggered, this, &ClipViewer::undoWithReformatCopy);
}

void ClipViewer::buildEditBar() {
    m_editorToolbar = new QToolBar;
    m_editorToolbar->setObjectName(u"editorToolbar"_s);

    m_saveButton = makeAction(this, u"editorSaveButton"_s, u"Save Clip"_s, u"Save Clip|Save all changes"_s);
    m_saveButton->setIcon(QIcon::fromTheme(u"document-save"_s));
    connect(m_saveButton, &QAction::triggered, this, [this] { saveClip(); });
    m_printButton = makeAction(this, u"editorPrintButton"_s, u"Print Clip"_s, u"Print Clip|Print Clip"_s);
    m_printButton->setIcon(QIcon::fromTheme(u"document-print"_s));
    connect(m_printButton, &QAction::triggered, this, &ClipViewer::printRequested);
    // Hidden until printing exists: a button that does nothing helps nobody.
    m_printButton->setVisible(false);

    m_undoButton = makeAction(this, u"editorUndoButton"_s, u"Undo"_s, u"Undo|Undo changes"_s);
    m_undoButton->setIcon(QIcon::fromTheme(u"edit-undo"_s));
    connect(m_undoButton, &QAction::triggered, this, &ClipViewer::undoEdit);
    m_cutButton = makeAction(this, u"editorCutButton"_s, u"Cut"_s, u"Cut|Cut selected text"_s);
    m_cutButton->setIcon(QIcon::fromTheme(u"edit-cut"_s));
    connect(m_cutButton, &QAction::triggered, this, &ClipViewer::cutText);
    m_copyButton = makeAction(this, u"editorCopyButton"_s, u"Copy"_s, u"Copy|Copy selected text"_s);
    m_copyButton->setIcon(QIcon::fromTheme(u"edit-copy"_s));
    connect(m_copyButton, &QAction::triggered, this, &ClipViewer::copyText);
    m_pasteButton = makeAction(this, u"editorPasteButton"_s, u"Paste"_s, u"Paste|Paste clipboard contents"_s);
    m_pasteButton->setIcon(QIcon::fromTheme(u"edit-paste"_s));
    connect(m_pasteButton, &QAction::triggered, this, &ClipViewer::pasteText);
    m_cutButton->setEnabled(false);
    m_copyButton->setEnabled(false);

    m_fontNameBox = new QComboBox;
    m_fontNameBox->setObjectName(u"fontNameBox"_s);
    setHint(m_fontNameBox, u"Font Name|Select font name"_s);
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    m_fontNameBox->addItems(families);
    connect(m_fontNameBox, &QComboBox::textActivated, this, &ClipViewer::applyFontName);

    m_fontSizeBox = new QSpinBox;
    m_fontSizeBox->setObjectName(u"fontSizeBox"_s);
    setHint(m_fontSizeBox, u"Font Size|Select font size"_s);
    m_fontSizeBox->setRange(1, 1638);
    m_fontSizeBox->setValue(10);
    connect(m_fontSizeBox, &QSpinBox::valueChanged, this, &ClipViewer::applyFontSize);

    m_boldAction = makeAction(this, u"boldAction"_s, u"Bold"_s, u"Bold|Make selected text bold"_s);
    m_boldAction->setIcon(QIcon::fromTheme(u"format-text-bold"_s));
    m_italicAction =
        makeAction(this, u"italicAction"_s, u"Italic"_s, u"Italic|Make selected text italic"_s);
    m_italicAction->setIcon(QIcon::fromTheme(u"format-text-italic"_s));
    m_underlineAction = makeAction(this, u"underlineAction"_s, u"Underline"_s,
                                 u"Underline|Make selected text underlined"_s);
    m_underlineAction->setIcon(QIcon::fromTheme(u"format-text-underline"_s));
    for (QAction *action : {m_boldAction, m_italicAction, m_underlineAction})
        action->setCheckable(true);
    connect(m_boldAction, &QAction::triggered, this, &ClipViewer::toggleBold);
    connect(m_italicAction, &QAction::triggered, this, &ClipViewer::toggleItalic);
    connect(m_underlineAction, &QAction::triggered, this, &ClipViewer::toggleUnderline);

    m_alignLeftAction = makeAction(this, u"alignLeftAction"_s, u"Align Left"_s);
    m_alignLeftAction->setIcon(QIcon::fromTheme(u"format-justify-left"_s));
    m_alignCentreAction = makeAction(this, u"alignCentreAction"_s, u"Centre"_s);
    m_alignCentreAction->setIcon(QIcon::fromTheme(u"format-justify-center"_s));
    m_alignRightAction = makeAction(this, u"alignRightAction"_s, u"Align Right"_s);
    m_alignRightAction->setIcon(QIcon::fromTheme(u"format-justify-right"_s));
    m_alignGroup = new QActionGroup(this);
    for (QAction *action : {m_alignLeftAction, m_alignCentreAction, m_alignRightAction}) {
        action->setCheckable(true);
        m_alignGroup->addAction(action);
    }
    m_alignLeftAction->setChecked(true);
    connect(m_alignLeftAction, &QAction::triggered, this, &ClipViewer::alignLeft);
    connect(m_alignCentreAction, &QAction::triggered, this, &ClipViewer::alignCentre);
    connect(m_alignRightAction, &QAction::triggered, this, &ClipViewer::alignRight);

    m_bulletsAction =
        makeAction(this, u"bulletsAction"_s, u"Bullets"_s, u"Bullets|Bullet selected text"_s);
    m_bulletsAction->setIcon(QIcon::fromTheme(u"format-list-unordered"_s));
    m_bulletsAction->setCheckable(true);
    connect(m_bulletsAction, &QAction::triggered, this, &ClipViewer::toggleBullets);

    m_fontPropertiesButton = makeAction(this, u"editorFontButton"_s, u"Font Properties"_s,
                             u"Font Properties|Selected font properties"_s);
    m_fontPropertiesButton->setIcon(QIcon::fromTheme(u"preferences-desktop-font"_s));
    connect(m_fontPropertiesButton, &QAction::triggered, this, &ClipViewer::chooseFont);
    m_fullViewButton = makeAction(this, u"editorFullViewButton"_s, u"Toggle full view"_s,
                            u"Toggle full view|Zoom to full view"_s);
    m_fullViewButton->setIcon(QIcon::fromTheme(u"view-fullscreen"_s));
    connect(m_fullViewButton, &QAction::triggered, this, &ClipViewer::fullViewRequested);

    m_editorToolbar->addAction(m_saveButton);
    m_editorToolbar->addAction(m_printButton);
    m_editorToolbar->addSeparator();
    m_editorToolbar->addAction(m_undoButton);
    m_editorToolbar->addAction(m_cutButton);
    m_editorToolbar->addAction(m_copyButton);
    m_editorToolbar->addAction(m_pasteButton);
    m_editorToolbar->addSeparator();
    m_editorToolbar->addWidget(m_fontNameBox);
    m_editorToolbar->addWidget(m_fontSizeBox);
    m_editorToolbar->addSeparator();
    m_editorToolbar->addAction(m_boldAction);
    m_editorToolbar->addAction(m_italicAction);
    m_editorToolbar->addAction(m_underlineAction);
    m_editorToolbar->addSeparator();
    m_editorToolbar->addAction(m_alignLeftAction);
    m_editorToolbar->addAction(m_alignCentreAction);
    m_editorToolbar->addAction(m_alignRightAction);
    m_editorToolbar->addAction(m_bulletsAction);
    m_editorToolbar->addAction(m_fontPropertiesButton);
    m_editorToolbar->addSeparator();
    m_editorToolbar->addAction(m_fullViewButton);
}

void ClipViewer::buildPanes() {
    m_editor = new ClipViewerEdit;
    m_editor->setObjectName(u"editor"_s);
    // Both pop-up requests come from the scroll areas' viewports, so their
    // positions are the viewports'.
    m_editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_editor, &QTextEdit::customContextMenuRequested, this,
            [this](QPoint pos) { m_viewerPopup->popup(m_editor->viewport()->mapToGlobal(pos)); });
    connect(m_editor, &QTextEdit::cursorPositionChanged, this,
            &ClipViewer::syncToolbarWithSelection);
    connect(m_editor, &QTextEdit::selectionChanged, this, &ClipViewer::syncToolbarWithSelection);
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this,
            &ClipViewer::syncToolbarWithSelection);
    connect(m_editor->document(), &QTextDocument::contentsChanged, this,
            [this] { m_undoFromFile = false; });
    connect(m_editor, &ClipViewerEdit::undoKeyPressed, this, &ClipViewer::undoWithReformatCopy);
    connect(m_editor, &ClipViewerEdit::focusEntered, this, [this] {
        m_editorEntered = true;
        syncToolbarWithSelection();
    });
    connect(m_editor, &ClipViewerEdit::focusLeft, this, &ClipViewer::editorFocusLeft);
    connect(m_editor, &ClipViewerEdit::linkClicked, this, [this](const QString &url) {
        if (m_launchUrl)
            m_launchUrl(url);
        else
            QDesktopServices::openUrl(QUrl::fromUserInput(url.trimmed()));
    });

    // The picture sits on a canvas that the scroll box keeps at least as
    // large as its viewing area; the picture's place on it follows the
    // ImageScale mode, re-run whenever the canvas is resized.
    m_pictureArea = new QScrollArea;
    m_pictureArea->setObjectName(u"pictureArea"_s);
    m_pictureArea->setWidgetResizable(true);
    m_pictureArea->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pictureArea, &QScrollArea::customContextMenuRequested, this,
            [this](QPoint pos) { m_viewerPopup->popup(m_pictureArea->viewport()->mapToGlobal(pos)); });
    m_imageCanvas = new QWidget;
    m_pictureLabel = new QLabel(m_imageCanvas);
    m_pictureLabel->setObjectName(u"pictureLabel"_s);
    m_pictureArea->setWidget(m_imageCanvas);
    m_imageCanvas->installEventFilter(this);

    m_clipPages = new QStackedWidget;
    m_clipPages->setObjectName(u"clipPages"_s);
    m_clipPages->addWidget(m_editor);
    m_clipPages->addWidget(m_pictureArea);

    auto *clipPage = new QWidget;
    auto *clipLayout = new QVBoxLayout(clipPage);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    clipLayout->setSpacing(0);
    clipLayout->addWidget(m_editorToolbar);
    clipLayout->addWidget(m_clipPages, 1);

    m_commentsEdit = new QPlainTextEdit;
    m_commentsEdit->setObjectName(u"commentsEdit"_s);
    m_commentsEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_commentsEdit->installEventFilter(this);

    m_viewerTabs = new QTabWidget;
    m_viewerTabs->setObjectName(u"viewerTabs"_s);
    m_viewerTabs->setStyleSheet(
        u"QTabBar::tab { width: %1px; font-family: Arial; font-weight: bold; font-style: italic; }"_s
            .arg(kTabWidth));
    m_viewerTabs->addTab(clipPage, u"Clip"_s);
    m_viewerTabs->addTab(m_commentsEdit, u"Comments"_s);
    connect(m_viewerTabs, &QTabWidget::currentChanged, this, [this] {
        if (!m_programTabChange)
            updateForCurrentTab(true);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewerTabs);
}

void ClipViewer::buildPopup() {
    m_viewerPopup = new QMenu(this);
    m_viewerPopup->setObjectName(u"viewerPopup"_s);
    m_viewerPopup->addAction(m_popupCopyAction);
    m_viewerPopup->addAction(m_popupPasteAction);
    m_viewerPopup->addAction(m_popupUndoAction);
    m_viewerPopup->addAction(m_wordWrapAction);
}

// ---------------------------------------------------------------- settings

void ClipViewer::applySettings(const HeldSettings &settings) {
    m_commentsEdit->setFont(QFont(settings.commentFont, settings.commentSize));
    QFont editorFont(settings.defFont);
    editorFont.setPointSize(settings.defSize > 0 ? settings.defSize : 10);
    m_editor->document()->setDefaultFont(editorFont);
    m_wordWrapAction->setChecked(settings.wordWrap);
    applyWordWrap(settings.wordWrap);
    m_imageScale = settings.imageScale;
    layoutPicture();
}

void ClipViewer::applyWordWrap(bool on) {
    m_editor->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void ClipViewer::toggleWordWrap() {
    // The action's check mark has already flipped.
    const bool on = m_wordWrapAction->isChecked();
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
    return m_viewerTabs->currentIndex();
}

QTextEdit *ClipViewer::editor() const {
    return m_editor;
}

void ClipViewer::showTab(int index) {
    selectTab(index);
    updateForCurrentTab(false);
}

void ClipViewer::selectTab(int index) {
    m_programTabChange = true;
    m_viewerTabs->setCurrentIndex(index);
    m_programTabChange = false;
}

void ClipViewer::setPage(Page page) {
    m_page = page;
    m_clipPages->setCurrentIndex(page == Page::Editor ? 0 : 1);
    updateFontActionState();
}

void ClipViewer::setShowingPicture(bool showing) {
    m_showingPicture = showing;
    for (QAction *action : {m_popupUndoAction, m_popupPasteAction, m_pasteAction})
        action->setEnabled(!showing);
    Q_EMIT pictureShownChanged(showing);
}

void ClipViewer::updateFontActionState() {
    const bool editorShowing = m_viewerTabs->currentIndex() == ClipTab && m_page == Page::Editor;
    m_fontAction->setEnabled(editorShowing);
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
    m_editor->setUpdatesEnabled(false);
    QTextDocument *document = m_editor->document();
    m_editor->clear();
    loadDocument(payload);
    document->clearUndoRedoStacks();
    document->setModified(false);
    m_editor->setUpdatesEnabled(true);
    m_loading = false;
    syncToolbarWithSelection();
}

void ClipViewer::loadDocument(const QByteArray &bytes) {
    QTextDocument *document = m_editor->document();
    // The default font (DefFont) is the editor's, whatever a reading does.
    const QFont defaultFont = document->defaultFont();
    RtfReader reader;
    reader.setMetafileRenderer([](const QByteArray &emf) { return EmfRenderer::render(emf); });
    if (!reader.read(bytes, *document))
        m_editor->setPlainText(RtfReader::plainPayloadText(bytes));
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
    m_pictureLabel->setPixmap(m_picture);
    return true;
}

void ClipViewer::layoutPicture() {
    if (m_picture.isNull())
        return;
    const QSize pictureSize = m_picture.size();
    switch (m_imageScale) {
    case ImageScale::ScaleToFit:
    case ImageScale::Stretch:
        // The canvas follows the viewing area (it is re-laid out when the
        // scroll box resizes it); the picture is placed on it.
        m_imageCanvas->setMinimumSize(0, 0);
        m_pictureLabel->setScaledContents(true);
        if (m_imageScale == ImageScale::ScaleToFit)
            m_pictureLabel->setGeometry(fitImage(pictureSize, m_imageCanvas->size()));
        else
            m_pictureLabel->setGeometry(QRect(QPoint(0, 0), m_imageCanvas->size()));
        break;
    default:
        // Natural size at the top-left corner; the scroll box scrolls.
        m_imageCanvas->setMinimumSize(pictureSize);
        m_pictureLabel->setScaledContents(false);
        m_pictureLabel->setGeometry(QRect(QPoint(0, 0), pictureSize));
        break;
    }
}

bool ClipViewer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_imageCanvas && event->type() == QEvent::Resize)
        layoutPicture();
    else if (watched == m_commentsEdit && event->type() == QEvent::FocusOut)
        saveNotes();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- tabs

void ClipViewer::updateForCurrentTab(bool byUser) {
    if (m_viewerTabs->currentIndex() == ClipTab) {
        const std::optional<ViewerClip> selected = m_host.selectedClip();
        if (selected && isPictureType(selected->type)) {
            setPage(Page::Picture);
            m_editorToolbar->hide();
            Q_EMIT reformatButtonDisabled();
        } else {
            if (selected)
                setPage(Page::Editor);
            m_editorToolbar->show();
        }
        if (byUser)
            showSelectedClip();
    } else {
        m_editorToolbar->hide();
        Q_EMIT reformatButtonDisabled();
    }
    updateFontActionState();
}

void ClipViewer::toggleClipAndComments() {
    selectTab(m_viewerTabs->currentIndex() == ClipTab ? CommentsTab : ClipTab);
    updateForCurrentTab(false);
}

void ClipViewer::resetViewer() {
    if (m_editor->hasFocus())
        saveClip();
    if (m_host.listEventsSuspended() || m_host.listDragInProgress())
        return;
    m_host.resetShownRow();
    m_shown.reset();
    m_loading = true;
    m_editor->clear();
    if (QTextList *list = m_editor->textCursor().currentList())
        list->remove(m_editor->textCursor().block());
    m_editor->document()->clearUndoRedoStacks();
    m_editor->document()->setModified(false);
    m_loading = false;
    m_bulletsAction->setChecked(false);
    setPage(Page::Editor);
    m_editorToolbar->show();
    selectTab(ClipTab);
    updateFontActionState();
    if (m_showingPicture)
        setShowingPicture(false);
    Q_EMIT reformatButtonDisabled();
    Q_EMIT viewerEmptied();
}

// ---------------------------------------------------------------- notes and saving

void ClipViewer::loadNotes(qint64 clipId) {
    m_commentsEdit->setPlainText(m_store.notesOf(clipId));
    m_commentsEdit->document()->setModified(false);
    m_notesClipId = clipId;
}

void ClipViewer::showNotes(qint64 clipId, const QString &notes) {
    if (m_notesClipId != clipId)
        return;
    m_commentsEdit->setPlainText(notes);
    m_commentsEdit->document()->setModified(false);
}

bool ClipViewer::saveNotes() {
    // The memo holds the notes of the clip they were loaded for, whatever
    // row is selected now (the selection can move without showing its clip,
    // as the clip cycling hotkeys do); untouched notes are not written.
    if (!m_notesClipId || !m_commentsEdit->document()->isModified() || !m_store.isOpen())
        return false;
    try {
        m_store.setNotes(*m_notesClipId, m_commentsEdit->toPlainText());
    } catch (const StoreError &failure) {
        showError(failure.message());
        return false;
    }
    m_commentsEdit->document()->setModified(false);
    return true;
}

bool ClipViewer::saveClip() {
    // A closed store (the close sequence has run) takes no more edits.
    if (!m_shown || isPictureType(m_shown->type) || !m_editor->document()->isModified() ||
        !m_store.isOpen())
        return false;
    const QByteArray payload = RtfWriter::write(*m_editor->document());
    const bool becomesText = m_shown->type.trimmed() == u"Drop Files"_s;
    try {
        // Old payload out, new payload in, size (and type) updated: all or
        // nothing, so a failure leaves the stored clip as it was.
        StoreTransaction transaction(m_store);
        if (!m_store.replacePayload(m_shown->id, payload)) {
            // The clip was deleted meanwhile: its edit goes with it.
            transaction.commit();
            m_editor->document()->setModified(false);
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
    m_editor->document()->setModified(false);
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
    m_copyAction->setEnabled(clipSelected);
    m_cutAction->setEnabled(clipSelected);
    saveClip();
}

// ---------------------------------------------------------------- editor toolbar

void ClipViewer::syncToolbarWithSelection() {
    if (m_loading)
        return;
    m_syncing = true;
    const QTextCursor cursor = m_editor->textCursor();
    const QTextCharFormat format = m_editor->currentCharFormat();
    const QFont font = format.font().resolve(m_editor->document()->defaultFont());
    m_boldAction->setChecked(font.bold());
    m_italicAction->setChecked(font.italic());
    m_underlineAction->setChecked(font.underline());
    m_bulletsAction->setChecked(cursor.currentList() != nullptr);
    const int points = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    if (points > 0)
        m_fontSizeBox->setValue(points);
    const QString family = font.families().value(0, font.family());
    if (m_fontNameBox->findText(family) < 0)
        m_fontNameBox->addItem(family);
    m_fontNameBox->setCurrentText(family);
    const Qt::Alignment alignment = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignRight)
        m_alignRightAction->setChecked(true);
    else if (alignment & Qt::AlignHCenter)
        m_alignCentreAction->setChecked(true);
    else
        m_alignLeftAction->setChecked(true);
    m_syncing = false;

    const bool hasSelection = cursor.hasSelection();
    m_copyButton->setEnabled(hasSelection);
    m_cutButton->setEnabled(hasSelection);
    if (m_editorEntered) {
        m_copyAction->setEnabled(hasSelection);
        m_cutAction->setEnabled(hasSelection);
    }
}

void ClipViewer::applyCharFormat(const std::function<void(QTextCharFormat &)> &change) {
    QTextCharFormat format;
    change(format);
    m_editor->mergeCurrentCharFormat(format);
}

void ClipViewer::focusEditorAfterToolbar() {
    if (!m_host.firstActivationPending() && m_editor->isVisible() && m_editor->isEnabled())
        m_editor->setFocus();
}

void ClipViewer::applyFontName() {
    if (m_syncing)
        return;
    const QString family = m_fontNameBox->currentText();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontFamilies({family}); });
    focusEditorAfterToolbar();
}

void ClipViewer::applyFontSize() {
    if (m_syncing)
        return;
    const int points = m_fontSizeBox->value();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontPointSize(points); });
    focusEditorAfterToolbar();
}

void ClipViewer::toggleBold() {
    if (m_syncing)
        return;
    const bool down = m_boldAction->isChecked();
    applyCharFormat(
        [&](QTextCharFormat &format) { format.setFontWeight(down ? QFont::Bold : QFont::Normal); });
}

void ClipViewer::toggleItalic() {
    if (m_syncing)
        return;
    const bool down = m_italicAction->isChecked();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontItalic(down); });
}

void ClipViewer::toggleUnderline() {
    if (m_syncing)
        return;
    const bool down = m_underlineAction->isChecked();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontUnderline(down); });
}

void ClipViewer::toggleBullets() {
    if (m_syncing)
        return;
    QTextCursor cursor = m_editor->textCursor();
    QTextList *list = cursor.currentList();
    if (m_bulletsAction->isChecked()) {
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
    m_editor->setAlignment(alignment);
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
    if (m_viewerTabs->currentIndex() != ClipTab || m_page != Page::Editor)
        return;
    const QFont initial =
        m_editor->currentCharFormat().font().resolve(m_editor->document()->defaultFont());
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
    m_editor->setFocus();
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
        m_editor->undo();
        return;
    }
    const QString path = undoFilePath();
    m_editor->clear();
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
    QTextDocument *document = m_editor->document();
    // The restored text replaces the reformatted one; what it differs from
    // is the stored clip, so it is an edit still to be saved.
    document->clearUndoRedoStacks();
    document->setModified(true);
    m_undoFromFile = false;
    QFile::remove(path); // a copy that cannot be removed is left behind
}

void ClipViewer::undoEdit() {
    m_editor->undo();
}

void ClipViewer::cutText() {
    m_editor->cut();
}

void ClipViewer::copyText() {
    m_editor->copy();
}

void ClipViewer::pasteText() {
    m_editor->paste();
}

void ClipViewer::pasteIntoShownPane() {
    if (m_viewerTabs->currentIndex() == CommentsTab)
        m_commentsEdit->paste();
    else if (m_page == Page::Editor)
        m_editor->paste();
}

void ClipViewer::copyFromPopup() {
    if (m_page == Page::Editor) {
        if (m_editor->textCursor().hasSelection())
            m_editor->copy();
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
