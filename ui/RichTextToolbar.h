#pragma once

#include <QToolBar>

#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QFont;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;

namespace vb {

// The formatting toolbar of one rich-text editor: "Save Clip", "Print Clip",
// undo, cut, copy and paste, the font name list and the font size box, bold,
// italic and underline, the three alignments, bullets, "Font Properties" and
// "Toggle full view".
//
// Undo, cut, copy and paste are the editor's own. The font boxes, the styles,
// bullets and the alignments apply to the editor's selection or paragraph.
// Whenever the caret, the selection or the current format changes, the
// buttons are set from the selection (syncWithSelection); meanwhile the
// handlers do nothing, so that setting a box never changes the text. Saving,
// printing, the font dialog and the full view are the owner's business: the
// toolbar only asks for them.
class RichTextToolbar final : public QToolBar {
    Q_OBJECT
public:
    // The editor must outlive the toolbar.
    explicit RichTextToolbar(QTextEdit &editor, QWidget *parent = nullptr);

    // Asked before the editor takes the focus back after a choice in the
    // font name list or the size box (it takes it only while it is visible
    // and enabled as well). Empty: always allowed.
    void setEditorFocusCheck(std::function<bool()> check) { m_focusCheck = std::move(check); }
    // While suspended (the owner is loading a document) the buttons do not
    // follow the editor; resuming sets nothing by itself.
    void setSyncSuspended(bool suspended) { m_syncSuspended = suspended; }

    // Sets the style, bullet, alignment and font buttons from the selection,
    // and enables Copy and Cut only with a selection; then selectionSynced.
    void syncWithSelection();

    void applyFontName();
    void applyFontSize();
    // Applies a whole font (as a font dialog returns it) to the selection.
    void applyFont(const QFont &font);
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void toggleBullets();
    void alignLeft();
    void alignCentre();
    void alignRight();

    QAction *bulletsAction() const { return m_bulletsAction; }

Q_SIGNALS:
    void saveRequested();
    void printRequested();
    void fontDialogRequested();
    void fullViewRequested();
    // A sync has run; `hasSelection`: the editor's selection is not empty.
    void selectionSynced(bool hasSelection);

private:
    void buildActions();
    void buildFontBoxes();
    void addControls();
    void focusEditor();
    void applyCharFormat(const std::function<void(QTextCharFormat &)> &change);
    void setAlignment(Qt::Alignment alignment);

    QTextEdit &m_editor;
    std::function<bool()> m_focusCheck;

    QAction *m_saveButton = nullptr;
    QAction *m_printButton = nullptr;
    QAction *m_undoButton = nullptr;
    QAction *m_cutButton = nullptr;
    QAction *m_copyButton = nullptr;
    QAction *m_pasteButton = nullptr;
    QComboBox *m_fontNameBox = nullptr;
    QSpinBox *m_fontSizeBox = nullptr;
    QAction *m_boldAction = nullptr;
    QAction *m_italicAction = nullptr;
    QAction *m_underlineAction = nullptr;
    QAction *m_alignLeftAction = nullptr;
    QAction *m_alignCentreAction = nullptr;
    QAction *m_alignRightAction = nullptr;
    QActionGroup *m_alignGroup = nullptr;
    QAction *m_bulletsAction = nullptr;
    QAction *m_fontPropertiesButton = nullptr;
    QAction *m_fullViewButton = nullptr;

    // Raised while the buttons are set from the selection.
    bool m_syncing = false;
    bool m_syncSuspended = false;
};

} // namespace vb
