#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QTextEdit;

namespace vb {

class ClipViewer;

// The commands that rewrite the text of the clip shown in the editor: the
// four case changes and Reformat. Each has two entries, one for the Tools
// menu and one for the viewer pop-up, sharing the work here; the toolbar's
// "Reformat Clip" button runs the Tools entry.
//
// Case changes convert the selection in place, or with no selection the
// whole text, which then becomes plain text. Reformat first writes the
// editor's content as rich text to the viewer's undo copy (bak.tmp), then
// removes its characters in one edit step (see TextTransforms::reformat) and
// raises the viewer's undo-from-file flag, so the pop-up's Undo brings the
// copy back in one step. A copy that cannot be written is reported and the
// text is left as it was.
class TextToolCommands final : public QObject {
    Q_OBJECT
public:
    enum class CaseChange { Upper, Lower, Mixed, Toggle };

    using ErrorHook = std::function<void(const QString &text)>;

    // The viewer must outlive the commands.
    TextToolCommands(ClipViewer &viewer, ErrorHook showError, QObject *parent = nullptr);

    void changeCase(CaseChange change);
    // Returns false when the undo copy could not be written (nothing changed).
    bool reformat();

    // Tools menu: "Reforma&t Clip" and the "Change Ca&se..." submenu.
    QAction *reformatAction() const { return m_reformatAction; }
    QMenu *caseMenu() const { return m_caseMenu; }
    // Viewer pop-up: "&Reformat" and its own "Change Ca&se..." submenu.
    QAction *popupReformatAction() const { return m_popupReformatAction; }
    QMenu *popupCaseMenu() const { return m_popupCaseMenu; }

    // Applies a case change to an editor: the selection, or the whole text.
    static void changeCaseIn(QTextEdit &editor, CaseChange change);
    // Applies Reformat to an editor's document in one edit step.
    static void reformatIn(QTextEdit &editor);

private:
    QMenu *makeCaseMenu(const QString &objectName);
    // Tab "Clip" to the front and the keyboard focus in the editor.
    void bringEditorForward();

    ClipViewer &m_viewer;
    ErrorHook m_showError;
    QAction *m_reformatAction = nullptr;
    QAction *m_popupReformatAction = nullptr;
    QMenu *m_caseMenu = nullptr;
    QMenu *m_popupCaseMenu = nullptr;
};

} // namespace vb
