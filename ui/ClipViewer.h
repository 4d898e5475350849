#pragma once

#include "store/HeldSettings.h"
#include "store/ImageCache.h"
#include "tools/ClipSaver.h"
#include "ui/ViewerHost.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTextEdit;

namespace vb {

class ClipStore;
class Clipboard;
class ClipViewerEdit;
class RichTextToolbar;
class SettingsStore;

// The lower right-hand pane of the main window: the tab control `m_viewerTabs` with
// the tabs "Clip" (the editor toolbar `m_editorToolbar`, a RichTextToolbar, above
// either the rich-text editor `m_editor` or the picture viewer
// `m_pictureArea`/`m_pictureLabel`) and "Comments" (`m_commentsEdit`, the clip's
// notes), and the viewer pop-up menu.
//
// The viewer shows the clip of the list's selected row, which it learns
// from the ViewerHost. Text-like clips are editable; an edited clip is
// written back (as RTF, with its new size) on "Save Clip", when the editor
// loses the focus, and when the viewer is reset while the editor has the
// focus. Pictures are never written. Notes are written when the comments
// memo loses the focus.
//
// Store failures are not thrown out of the viewer's handlers: the failing
// command stops and the host shows SQLite's message.
class ClipViewer final : public QWidget {
    Q_OBJECT
public:
    enum Tab { ClipTab = 0, CommentsTab = 1, WebTab = 2 };

    // Asks for a font starting from `initial`; nothing when cancelled.
    using FontDialogHook =
        std::function<std::optional<QFont>(QWidget *parent, const QFont &initial)>;
    // Opens a web address (as found in the editor, trailing space included).
    using LaunchUrlHook = std::function<void(const QString &url)>;

    // The store, settings, host and clipboard must outlive the viewer. The
    // clipboard receives the pop-up's copy of a shown picture.
    ClipViewer(ClipStore &store, SettingsStore &settings, ViewerHost &host, Clipboard &clipboard,
               QWidget *parent = nullptr);
    ~ClipViewer() override;

    // CommentFont/CommentSize (memo font), DefFont/DefSize (the editor's
    // font for text without its own), WordWrap and ImageScale. Writes no
    // setting.
    void applySettings(const HeldSettings &settings);

    // Empty hooks use the standard font dialog and the desktop's browser.
    void setFontDialogHook(FontDialogHook hook) { m_fontDialog = std::move(hook); }
    void setLaunchUrlHook(LaunchUrlHook hook) { m_launchUrl = std::move(hook); }

    // -- commands --
    // Shows the selected row's clip and its notes; with no row selected, or
    // while rows are dragged, only reports item properties disabled.
    void showSelectedClip();
    // Runs the change to the current tab; `byUser` when the user picked the
    // tab (the "Clip" tab then shows the selected clip again).
    void updateForCurrentTab(bool byUser = false);
    // Brings a tab to the front as a program call: the tab change runs, the
    // clip is not shown again.
    void showTab(int index);
    // The third tab, "Web Browser" (the window creates it); removed again
    // when the browser cannot run.
    void addWebTab(QWidget *page);
    void removeWebTab();
    // "&Toggle Clip/Comments": Clip goes to Comments, Comments to Clip.
    void toggleClipAndComments();
    // Saves a pending edit if the editor has the focus; then, unless list
    // events are suspended or rows are dragged, empties the viewer onto the
    // Clip tab and forgets the list's shown row.
    void resetViewer();
    // Writes the memo's text (when it loses the focus, before another clip is
    // shown, before clips are deleted) as the notes of the clip they were loaded for,
    // when the user changed them. Returns true when something was written.
    bool saveNotes();
    // Notes of `clipId` changed elsewhere (the properties dialog): the memo
    // shows them if it holds that clip's notes.
    void showNotes(qint64 clipId, const QString &notes);
    // Writes the shown clip back when the editor's document was modified.
    // Returns true when something was written.
    bool saveClip();

    // The font dialog (the Edit menu's "Clip F&ont..." and the editor
    // toolbar's "Font Properties"), only while the editor is showing.
    void chooseFont();
    void toggleWordWrap();
    // The viewer pop-up's undo (also the editor's undo key): restores the
    // Reformat undo copy when its flag is raised, else the editor's undo.
    void undoWithReformatCopy();
    // The Edit menu's undo: the editor's own undo.
    void undoEdit();
    void pasteIntoShownPane();

    // The Reformat command has saved the editor's content to undoFilePath()
    // and changed the text: the next pop-up undo restores the copy. Any
    // later change of the text lowers the flag.
    void setUndoFromFile();
    bool undoFromFilePending() const { return m_undoFromFile; }
    QString undoFilePath() const;

    // -- state --
    int currentTab() const;
    // True while the Clip tab's picture viewer is in front (the text
    // commands are then disabled).
    bool isShowingPicture() const { return m_showingPicture; }
    // Raised when the editor takes the focus, lowered when it loses it to
    // anything but a pop-up: Copy and Cut then act on the editor's text.
    bool editorEntered() const { return m_editorEntered; }
    // The clip whose content the viewer holds, if any.
    std::optional<ViewerClip> shownClip() const { return m_shown; }
    // The picture the Clip tab shows (null while it shows none), with a
    // metafile's own bytes.
    ShownPicture shownPicture() const;
    QTextEdit *editor() const;
    QPlainTextEdit *comments() const { return m_commentsEdit; }
    QMenu *viewerPopup() const { return m_viewerPopup; }
    // Puts the text tools' "&Reformat" and "Change Ca&se..." in the pop-up,
    // after "&Undo".
    void addTextTools(QAction *reformat, QMenu *caseMenu);

    // Actions for the main window's menus and toolbar. Copy and Cut act on
    // the editor while it is entered, else they ask for the clip commands
    // (clipCopyRequested / clipCutRequested); both start disabled until a
    // clip is selected (the main window enables them) or the editor is entered.
    QAction *undoAction() const { return m_undoAction; }
    QAction *cutAction() const { return m_cutAction; }
    QAction *copyAction() const { return m_copyAction; }
    QAction *pasteAction() const { return m_pasteAction; }
    QAction *saveAction() const { return m_saveAction; }
    QAction *toggleAction() const { return m_toggleAction; }
    QAction *fontAction() const { return m_fontAction; }
    QAction *wordWrapAction() const { return m_wordWrapAction; }

Q_SIGNALS:
    // The picture viewer came to the front (true) or left it: the text
    // commands of the other menus follow (disabled while true).
    void pictureShownChanged(bool showing);
    // Whether a clip is shown, for the Tools menu's "&Item Properties".
    void itemPropertiesEnabledChanged(bool enabled);
    // The main toolbar's "Reformat Clip" button is to be disabled.
    void reformatButtonDisabled();
    // The viewer was emptied: "&Launch URL" and its button are disabled.
    void viewerEmptied();
    void printRequested();
    // The pop-up's "Save &As...".
    void saveAsRequested();
    // The "Web Browser" tab came to the front.
    void webTabShown();
    void fullViewRequested();
    // Copy or Cut with the editor not entered, or the pop-up's Copy with no
    // text selected: the main window copies (and for Cut deletes) the clip.
    void clipCopyRequested();
    void clipCutRequested();
    // A clip was written back; `type` is its Type now ("Drop Files" becomes
    // "Text"), `size` its new payload size.
    void clipSaved(qint64 clipId, const QString &type, qint64 size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Page { Editor, Picture };

    void buildActions();
    void buildPanes();
    void buildEditorToolbar();
    void buildPopup();

    void selectTab(int index);
    void setPage(Page page);
    void setShowingPicture(bool showing);
    void updateFontActionState();
    void loadEditor(const QByteArray &payload);
    // An RTF document, or anything else as plain text, into the editor.
    void loadDocument(const QByteArray &bytes);
    bool loadPicture(const QByteArray &payload, bool metafile);
    void layoutPicture();
    void applyWordWrap(bool on);
    void copyFromPopup();
    void editorFocusLeft(Qt::FocusReason reason);
    void loadNotes(qint64 clipId);
    void showError(const QString &text);

    static bool isPictureType(const QString &typeText);

    ClipStore &m_store;
    SettingsStore &m_settings;
    ViewerHost &m_host;
    Clipboard &m_clipboard;
    FontDialogHook m_fontDialog;
    LaunchUrlHook m_launchUrl;

    // Controls (object names as the tests and the main window know them).
    QTabWidget *m_viewerTabs = nullptr;
    RichTextToolbar *m_editorToolbar = nullptr;
    QStackedWidget *m_clipPages = nullptr;
    ClipViewerEdit *m_editor = nullptr;
    QScrollArea *m_pictureArea = nullptr;
    QWidget *m_imageCanvas = nullptr;
    QLabel *m_pictureLabel = nullptr;
    QPlainTextEdit *m_commentsEdit = nullptr;
    QWidget *m_webTab = nullptr;
    QMenu *m_viewerPopup = nullptr;

    // Menu actions.
    QAction *m_undoAction = nullptr;
    QAction *m_cutAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_toggleAction = nullptr;
    QAction *m_fontAction = nullptr;
    QAction *m_wordWrapAction = nullptr;
    QAction *m_popupCopyAction = nullptr;
    QAction *m_popupPasteAction = nullptr;
    QAction *m_popupUndoAction = nullptr;
    QAction *m_popupSaveAsAction = nullptr;

    ImageCache m_imageCache;
    QPixmap m_picture;
    ImageScale m_imageScale = ImageScale::NaturalSize;
    Page m_page = Page::Editor;
    std::optional<ViewerClip> m_shown;
    // The clip whose notes the memo holds.
    std::optional<qint64> m_notesClipId;
    bool m_showingPicture = false;
    bool m_editorEntered = false;
    bool m_undoFromFile = false;
    bool m_programTabChange = false;
};

} // namespace vb
