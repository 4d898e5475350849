/*
 * Shows the host's selected clip in a tabbed viewer: a Clip tab holding a rich text editor with
 * its toolbar or a scrollable picture, a Comments tab for the clip's notes, and an optional web
 * tab. showSelectedClip reads the payload from the store, chooses the editor or picture page by
 * clip type, and loads the notes. Edits go back through saveClip, which writes RTF inside a store
 * transaction, and saveNotes; both run on focus loss, on actions and before another clip is shown.
 * Copy and Cut act on the editor while it is entered and otherwise emit signals for the selected
 * clip. m_programTabChange keeps tab switches made in code from reloading the clip, and
 * m_undoFromFile makes undo reload a copy file instead.
 */
#include "ui/ClipViewer.h"

#include "delivery/CopyBack.h"
#include "platform/Clipboard.h"
#include "store/ClipStore.h"
#include "store/ClipType.h"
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
#include "ui/RichTextToolbar.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// The viewer's tabs are this wide, or wider where the desktop's font makes a
// caption longer (a cut caption cannot be read).
constexpr int kTabWidth = 100;

} // namespace

// buildActions must come first: buildPopup adds its actions, and the toolbar's selection hook
// enables m_copyAction and m_cutAction. updateFontActionState reads the tab widget made by
// buildPanes.
ClipViewer::ClipViewer(ClipStore &store, SettingsStore &settings, ViewerHost &host,
                       Clipboard &clipboard, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
    , m_host(host)
    , m_clipboard(clipboard) {
    buildActions();
    buildPanes();
    buildPopup();
    applyWordWrap(true);
    updateFontActionState();
}

ClipViewer::~ClipViewer() {
    // Children are destroyed after this body; a focused editor or memo then
    // reports losing the focus, which must no longer reach this object (nor
    // the store, which the core's shutdown may already have closed).
    m_editor->disconnect(this);
    m_editorToolbar->disconnect(this);
    m_commentsEdit->removeEventFilter(this);
    m_imageCanvas->removeEventFilter(this);
}

// ---------------------------------------------------------------- building

void ClipViewer::buildActions() {
    // The menu's Undo is the editor's own undo; only the pop-up's Undo and the editor's undo key
    // can reload the copy file.
    m_undoAction = makeAction(this, u"undoAction"_s, u"&Undo"_s);
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undoAction, &QAction::triggered, this, &ClipViewer::undoEdit);

    m_cutAction = makeAction(this, u"cutAction"_s, u"Cu&t"_s);
    // Cut and Copy start disabled. The toolbar's selection hook enables them while the editor is
    // entered, and editorFocusLeft enables them when a clip is selected.
    m_cutAction->setEnabled(false);
    // One action serves two targets: the editor's selection while the editor is entered, otherwise
    // the selected clip through a signal.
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

    m_saveAction =
        makeAction(this, u"saveAction"_s, u"&Save"_s, u"|Save all changes to database"_s);
    connect(m_saveAction, &QAction::triggered, this, [this] { saveClip(); });

    m_toggleAction = makeAction(this, u"toggleClipCommentsAction"_s, u"&Toggle Clip/Comments"_s);
    m_toggleAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(m_toggleAction, &QAction::triggered, this, &ClipViewer::toggleClipAndComments);

    m_fontAction = makeAction(this, u"fontAction"_s, u"Clip F&ont..."_s);
    connect(m_fontAction, &QAction::triggered, this, &ClipViewer::chooseFont);

    m_wordWrapAction = makeAction(this, u"wordWrapAction"_s, u"&Word Wrap"_s);
    m_wordWrapAction->setCheckable(true);
    // Checked to match the applyWordWrap(true) the constructor makes until applySettings runs.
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
    // Each pop-up shortcut is limited to the widget that holds the action, so Ctrl+C, Ctrl+V and
    // Ctrl+Z, also set on the main actions, are not claimed twice in the window.
    for (QAction *action : {m_popupCopyAction, m_popupPasteAction, m_popupUndoAction})
        action->setShortcutContext(Qt::WidgetShortcut);
    connect(m_popupCopyAction, &QAction::triggered, this, &ClipViewer::copyFromPopup);
    connect(m_popupPasteAction, &QAction::triggered, this, &ClipViewer::pasteIntoShownPane);
    connect(m_popupUndoAction, &QAction::triggered, this, &ClipViewer::undoWithReformatCopy);
}

void ClipViewer::buildPanes() {
    m_editor = new ClipViewerEdit;
    m_editor->setObjectName(u"editor"_s);
    // Both pop-up requests come from the scroll areas' viewports, so their
    // positions are the viewports'.
    m_editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_editor, &QTextEdit::customContextMenuRequested, this,
            [this](QPoint pos) { m_viewerPopup->popup(m_editor->viewport()->mapToGlobal(pos)); });
    // Any change to the text, including the clears and loads below, drops the file-based undo, so
    // undo goes back to the editor's own history.
    connect(m_editor->document(), &QTextDocument::contentsChanged, this,
            [this] { m_undoFromFile = false; });
    connect(m_editor, &ClipViewerEdit::undoKeyPressed, this, &ClipViewer::undoWithReformatCopy);
    // From here the menus' Copy and Cut act on the editor, so the toolbar is synced to report the
    // current selection.
    connect(m_editor, &ClipViewerEdit::focusEntered, this, [this] {
        m_editorEntered = true;
        m_editorToolbar->syncWithSelection();
    });
    connect(m_editor, &ClipViewerEdit::focusLeft, this, &ClipViewer::editorFocusLeft);
    connect(m_editor, &ClipViewerEdit::linkClicked, this, [this](const QString &url) {
        // The host's launcher, when set, opens the link; otherwise QDesktopServices opens it, with
        // QUrl::fromUserInput turning a bare host name into a URL.
        if (m_launchUrl)
            m_launchUrl(url);
        else
            QDesktopServices::openUrl(QUrl::fromUserInput(url.trimmed()));
    });
    // The toolbar takes the editor by reference, and must exist before the clip page's layout adds
    // it below.
    buildEditorToolbar();

    // The picture sits on a canvas that the scroll box keeps at least as
    // large as its viewing area; the picture's place on it follows the
    // ImageScale mode, re-run whenever the canvas is resized.
    m_pictureArea = new QScrollArea;
    m_pictureArea->setObjectName(u"pictureArea"_s);
    // A resizable scroll area sizes the canvas to its viewport, but never below the canvas's
    // minimum size, which layoutPicture sets.
    m_pictureArea->setWidgetResizable(true);
    m_pictureArea->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pictureArea, &QScrollArea::customContextMenuRequested, this, [this](QPoint pos) {
        m_viewerPopup->popup(m_pictureArea->viewport()->mapToGlobal(pos));
    });
    m_imageCanvas = new QWidget;
    m_pictureLabel = new QLabel(m_imageCanvas);
    m_pictureLabel->setObjectName(u"pictureLabel"_s);
    m_pictureArea->setWidget(m_imageCanvas);
    // The canvas's resize events reach eventFilter, which re-lays out the picture.
    m_imageCanvas->installEventFilter(this);

    m_clipPages = new QStackedWidget;
    m_clipPages->setObjectName(u"clipPages"_s);
    // Index 0 is the editor and index 1 the picture, as setPage assumes.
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
        u"QTabBar::tab { min-width: %1px; font-family: Arial; font-weight: bold; font-style: italic; }"_s
            .arg(kTabWidth));
    m_viewerTabs->addTab(clipPage, u"Clip"_s);
    m_viewerTabs->addTab(m_commentsEdit, u"Comments"_s);
    // currentChanged also fires for tab switches made in code; only a user's switch, with the flag
    // clear, reloads the shown clip.
    connect(m_viewerTabs, &QTabWidget::currentChanged, this, [this] {
        if (!m_programTabChange)
            updateForCurrentTab(true);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewerTabs);
}

void ClipViewer::buildEditorToolbar() {
    m_editorToolbar = new RichTextToolbar(*m_editor);
    m_editorToolbar->setObjectName(u"editorToolbar"_s);
    // The toolbar asks this check, which answers false while the host's first activation is still
    // pending.
    m_editorToolbar->setEditorFocusCheck([this] { return !m_host.firstActivationPending(); });
    connect(m_editorToolbar, &RichTextToolbar::saveRequested, this, [this] { saveClip(); });
    connect(m_editorToolbar, &RichTextToolbar::printRequested, this, &ClipViewer::printRequested);
    connect(m_editorToolbar, &RichTextToolbar::fontDialogRequested, this, &ClipViewer::chooseFont);
    connect(m_editorToolbar, &RichTextToolbar::fullViewRequested, this,
            &ClipViewer::fullViewRequested);
    connect(m_editorToolbar, &RichTextToolbar::selectionSynced, this, [this](bool hasSelection) {
        // While the editor is entered, the menus' Copy and Cut act on its
        // selection, so they follow it as the toolbar's buttons do.
        if (m_editorEntered) {
            m_copyAction->setEnabled(hasSelection);
            m_cutAction->setEnabled(hasSelection);
        }
    });
}

void ClipViewer::buildPopup() {
    m_viewerPopup = new QMenu(this);
    m_viewerPopup->setObjectName(u"viewerPopup"_s);
    m_viewerPopup->addAction(m_popupCopyAction);
    m_viewerPopup->addAction(m_popupPasteAction);
    m_viewerPopup->addAction(m_popupUndoAction);
    m_viewerPopup->addAction(m_wordWrapAction);
    // Save As has no shortcut; it only forwards to the saveAsRequested signal.
    m_popupSaveAsAction = m_viewerPopup->addAction(u"Save &As..."_s);
    m_popupSaveAsAction->setObjectName(u"popupSaveAsAction"_s);
    connect(m_popupSaveAsAction, &QAction::triggered, this, &ClipViewer::saveAsRequested);
}

ShownPicture ClipViewer::shownPicture() const {
    // While the editor page is shown, an empty ShownPicture is returned; otherwise the pixmap and
    // the cache's metafile, if it has one.
    if (!m_showingPicture)
        return {};
    return ShownPicture{m_picture.toImage(), m_imageCache.metafile()};
}

void ClipViewer::addTextTools(QAction *reformat, QMenu *caseMenu) {
    // Both are inserted before Word Wrap, so the pop-up reads Copy, Paste, Undo, reformat, case
    // menu, Word Wrap, Save As.
    m_viewerPopup->insertAction(m_wordWrapAction, reformat);
    m_viewerPopup->insertMenu(m_wordWrapAction, caseMenu);
}

// ---------------------------------------------------------------- settings

void ClipViewer::applySettings(const HeldSettings &settings) {
    m_commentsEdit->setFont(QFont(settings.commentFont, settings.commentSize));
    QFont editorFont(settings.defFont);
    // A size of zero or less falls back to 10 points.
    editorFont.setPointSize(settings.defSize > 0 ? settings.defSize : 10);
    m_editor->document()->setDefaultFont(editorFont);
    // setChecked does not emit triggered, so toggleWordWrap and its settings write do not run; the
    // wrap is applied directly instead.
    m_wordWrapAction->setChecked(settings.wordWrap);
    applyWordWrap(settings.wordWrap);
    m_imageScale = settings.imageScale;
    // Re-placed with the new scale mode; this does nothing while no picture is loaded.
    layoutPicture();
}

void ClipViewer::applyWordWrap(bool on) {
    m_editor->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    // The vertical bar is always shown, and the horizontal bar only when lines do not wrap.
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void ClipViewer::toggleWordWrap() {
    // The action's check mark has already flipped.
    const bool on = m_wordWrapAction->isChecked();
    applyWordWrap(on);
    try {
        // Stored as "1" or "0". If the write fails, the wrap stays applied in the editor and only
        // the error is shown.
        m_settings.set(u"WordWrap"_s, on ? u"1"_s : u"0"_s);
    } catch (const StoreError &failure) {
        showError(failure.message());
    }
}

// ---------------------------------------------------------------- showing

bool ClipViewer::isPictureType(const QString &typeText) {
    // Only an exact type name counts; a name with no match yields no type and is shown as text.
    const std::optional<ClipType> type = clipTypeFromExactName(typeText);
    return type == ClipType::Bitmap || type == ClipType::Metafile;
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
    // The flag spans setCurrentIndex, so the currentChanged handler ignores this switch; selecting
    // the index already current emits nothing.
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
    // Clip Font applies only on the Clip tab with the editor page showing.
    const bool editorShowing = m_viewerTabs->currentIndex() == ClipTab && m_page == Page::Editor;
    m_fontAction->setEnabled(editorShowing);
}

void ClipViewer::showSelectedClip() {
    const std::optional<ViewerClip> selected = m_host.selectedClip();
    // With no selection, or while a list drag is in progress, only the item properties are
    // disabled and the viewer keeps what it shows.
    if (!selected || m_host.listDragInProgress()) {
        Q_EMIT itemPropertiesEnabledChanged(false);
        return;
    }
    // Notes typed for the clip shown until now stay with that clip.
    saveNotes();
    try {
        // readPayload can throw StoreError. Nothing after it then runs, so m_shown and the tab
        // stay as they were, while the previous clip's notes are already saved.
        const QByteArray payload = m_store.readPayload(selected->id);
        if (!isPictureType(selected->type)) {
            setPage(Page::Editor);
            loadEditor(payload);
        } else {
            loadPicture(payload, clipTypeFromExactName(selected->type) == ClipType::Metafile);
            setPage(Page::Picture);
            // Laid out after the page switch, so the canvas has its current size.
            layoutPicture();
        }
        m_shown = selected;

        // updateForCurrentTab(false) is used here, because true would call showSelectedClip again.
        selectTab(ClipTab);
        updateForCurrentTab(false);
        setShowingPicture(m_page == Page::Picture);

        // Notes load last, after saveNotes has written the previous clip's notes.
        loadNotes(selected->id);
        Q_EMIT itemPropertiesEnabledChanged(true);
    } catch (const StoreError &failure) {
        showError(failure.message());
    }
}

void ClipViewer::loadEditor(const QByteArray &payload) {
    // Loading is not an edit: the document starts unmodified with an empty
    // undo history, so the editor's undo never brings back another clip.
    m_editorToolbar->setSyncSuspended(true);
    // The toolbar's syncing is suspended through the clear and the load, then synced once at the
    // end; painting is off meanwhile.
    m_editor->setUpdatesEnabled(false);
    QTextDocument *document = m_editor->document();
    m_editor->clear();
    loadDocument(payload);
    // The clear and the load both count as content changes, and so also drop any file-based undo.
    document->clearUndoRedoStacks();
    document->setModified(false);
    m_editor->setUpdatesEnabled(true);
    m_editorToolbar->setSyncSuspended(false);
    m_editorToolbar->syncWithSelection();
}

void ClipViewer::loadDocument(const QByteArray &bytes) {
    QTextDocument *document = m_editor->document();
    // The default font (DefFont) is the editor's, whatever a reading does.
    const QFont defaultFont = document->defaultFont();
    RtfReader reader;
    reader.setMetafileRenderer([](const QByteArray &emf) { return EmfRenderer::render(emf); });
    // When the payload cannot be read as RTF, it is shown as the plain text RtfReader extracts
    // from it.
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
    // The pixmap is kept for layout, for the pop-up's Copy and for shownPicture.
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
    // The base result is returned, so the watched widget still gets every event.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- tabs

void ClipViewer::updateForCurrentTab(bool byUser) {
    if (m_viewerTabs->currentIndex() == ClipTab) {
        const std::optional<ViewerClip> selected = m_host.selectedClip();
        // A picture clip hides the toolbar and disables the reformat button.
        if (selected && isPictureType(selected->type)) {
            setPage(Page::Picture);
            m_editorToolbar->hide();
            Q_EMIT reformatButtonDisabled();
        } else {
            // With no selected clip, the page stays as it was.
            if (selected)
                setPage(Page::Editor);
            m_editorToolbar->show();
        }
        // true only comes from a user's tab switch, so returning to the Clip tab by hand reloads
        // the clip.
        if (byUser)
            showSelectedClip();
    } else {
        m_editorToolbar->hide();
        Q_EMIT reformatButtonDisabled();
        if (m_webTab && m_viewerTabs->currentWidget() == m_webTab)
            Q_EMIT webTabShown();
    }
    updateFontActionState();
}

void ClipViewer::addWebTab(QWidget *page) {
    m_webTab = page;
    // Appended after Comments, so it sits at index 2.
    m_viewerTabs->addTab(page, u"Web Browser"_s);
}

void ClipViewer::removeWebTab() {
    if (!m_webTab)
        return;
    // The Clip tab is made current before the web page is removed; showTab's switch does not
    // reload the clip.
    if (m_viewerTabs->currentWidget() == m_webTab)
        showTab(ClipTab);
    m_viewerTabs->removeTab(m_viewerTabs->indexOf(m_webTab));
    // removeTab neither deletes nor hides the page, so it is hidden here; the page stays with
    // whoever passed it in.
    m_webTab->hide();
    m_webTab = nullptr;
}

void ClipViewer::toggleClipAndComments() {
    // From the Comments or web tab this goes to Clip; from Clip it goes to Comments.
    selectTab(m_viewerTabs->currentIndex() == ClipTab ? CommentsTab : ClipTab);
    updateForCurrentTab(false);
}

void ClipViewer::resetViewer() {
    // A pending edit is saved before anything is cleared, even when the reset stops next.
    if (m_editor->hasFocus())
        saveClip();
    // While list events are suspended or a drag is in progress, the viewer keeps its content.
    if (m_host.listEventsSuspended() || m_host.listDragInProgress())
        return;
    m_host.resetShownRow();
    m_shown.reset();
    m_editorToolbar->setSyncSuspended(true);
    m_editor->clear();
    // A list left at the cursor's block after the clear is removed, so the empty editor shows no
    // bullet; the bullets button is unchecked below.
    if (QTextList *list = m_editor->textCursor().currentList())
        list->remove(m_editor->textCursor().block());
    m_editor->document()->clearUndoRedoStacks();
    m_editor->document()->setModified(false);
    m_editorToolbar->setSyncSuspended(false);
    m_editorToolbar->bulletsAction()->setChecked(false);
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
    // Starts unmodified, so saveNotes writes only what is typed afterwards.
    m_commentsEdit->document()->setModified(false);
    m_notesClipId = clipId;
}

void ClipViewer::showNotes(qint64 clipId, const QString &notes) {
    // Notes for another clip are ignored: with clip 7's notes in the memo, notes given for clip 9
    // change nothing.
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
    // A DropFiles clip that is saved from the editor becomes a Text clip.
    const bool becomesText = clipTypeFromName(m_shown->type) == ClipType::DropFiles;
    try {
        // Old payload out, new payload in, size (and type) updated: all or
        // nothing, so a failure leaves the stored clip as it was.
        StoreTransaction transaction(m_store);
        // false means the clip no longer exists.
        if (!m_store.replacePayload(m_shown->id, payload)) {
            // The clip was deleted meanwhile: its edit goes with it.
            transaction.commit();
            m_editor->document()->setModified(false);
            return false;
        }
        if (becomesText)
            m_store.setClipType(m_shown->id, clipTypeName(ClipType::Text));
        transaction.commit();
    } catch (const StoreError &failure) {
        showError(failure.message());
        return false;
    }
    // m_shown's type changes only after the commit, so a failure leaves it matching the store.
    if (becomesText)
        m_shown->type = clipTypeName(ClipType::Text);
    m_editor->document()->setModified(false);
    // The size reported is the byte length of the written RTF.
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
    // Leaving the editor saves its edit, if there is one.
    saveClip();
}

// ---------------------------------------------------------------- font dialog

void ClipViewer::chooseFont() {
    if (m_viewerTabs->currentIndex() != ClipTab || m_page != Page::Editor)
        return;
    const QFont initial =
        m_editor->currentCharFormat().font().resolve(m_editor->document()->defaultFont());
    std::optional<QFont> chosen;
    // A font dialog hook, when set, replaces QFontDialog; an empty result means nothing was
    // chosen.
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
        m_editorToolbar->applyFont(font);
    }
    // Afterwards, whether or not a font was chosen, the Clip tab is reselected and the focus goes
    // back to the editor.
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
        // With no copy file pending, this is the editor's own undo.
        m_editor->undo();
        return;
    }
    const QString path = undoFilePath();
    m_editor->clear();
    // Cleared before the file is opened; if the open fails, the editor stays cleared and undo
    // returns to the editor's history.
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

void ClipViewer::pasteIntoShownPane() {
    // On the Comments tab the memo pastes, and on the Clip tab's editor page the editor pastes;
    // the picture page and the web tab take no paste.
    if (m_viewerTabs->currentIndex() == CommentsTab)
        m_commentsEdit->paste();
    else if (m_page == Page::Editor)
        m_editor->paste();
}

void ClipViewer::copyFromPopup() {
    if (m_page == Page::Editor) {
        // Copies the selection when there is one, otherwise asks for the selected clip to be
        // copied.
        if (m_editor->textCursor().hasSelection())
            m_editor->copy();
        else
            Q_EMIT clipCopyRequested();
    } else if (!m_picture.isNull()) {
        // The picture as shown, as a bitmap (a metafile's drawing included).
        // No skip flag is raised: the capture hears the change and refuses
        // it as the program's own copy, its new owner being the program's
        // window.
        ClipboardContent content;
        content.bitmap = m_picture.toImage();
        // When the clipboard write fails, the copy-back error text is shown.
        if (!m_clipboard.write(content))
            showError(CopyBack::cannotOpenClipboardText());
    }
}

void ClipViewer::showError(const QString &text) {
    // Every viewer error goes through the host.
    m_host.showError(text);
}

} // namespace vb
