/*
 * Builds the Reformat and case-change actions and menus for the clip viewer and runs them on the
 * viewer's editor. Each action calls a member that first brings the Clip tab and the editor
 * forward, then passes the editor to a static worker, changeCaseIn or reformatIn, which edits
 * through a QTextCursor. Reformat first saves the document as RTF to the viewer's undo file, and
 * only after that save succeeds does it edit the text and raise the viewer's undo-from-file flag.
 * The static workers need only a QTextEdit, so they can run on any editor, not just the viewer's.
 */
#include "ui/TextToolCommands.h"

#include "store/RtfWriter.h"
#include "tools/TextTransforms.h"
#include "ui/ClipViewer.h"
#include "ui/Hint.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Maps each CaseChange to its TextTransforms function; the final return runs only for a value
// outside the enum's four cases, and it hands the text back unchanged.
QString converted(QStringView text, TextToolCommands::CaseChange change) {
    switch (change) {
    case TextToolCommands::CaseChange::Upper:
        return TextTransforms::upperCase(text);
    case TextToolCommands::CaseChange::Lower:
        return TextTransforms::lowerCase(text);
    case TextToolCommands::CaseChange::Mixed:
        return TextTransforms::mixedCase(text);
    case TextToolCommands::CaseChange::Toggle:
        return TextTransforms::toggleCase(text);
    }
    return text.toString();
}

} // namespace

TextToolCommands::TextToolCommands(ClipViewer &viewer, ErrorHook showError, QObject *parent)
    : QObject(parent)
    , m_viewer(viewer)
    , m_showError(std::move(showError)) {
    // Both Reformat actions call reformat() and ignore its result; a failed save reaches the user
    // only through the error hook.
    m_reformatAction = makeAction(this, u"reformatAction"_s, u"Reforma&t Clip"_s);
    m_popupReformatAction = makeAction(this, u"popupReformatAction"_s, u"&Reformat"_s);
    for (QAction *action : {m_reformatAction, m_popupReformatAction})
        connect(action, &QAction::triggered, this, [this] { reformat(); });
    // The two case menus are separate objects, each with its own four actions, so one can sit in
    // the Tools menu and the other in the pop-up; only the Tools one gets a hint.
    m_caseMenu = makeCaseMenu(u"caseMenu"_s);
    setHint(m_caseMenu->menuAction(), u"|Convert selection or whole clip"_s);
    m_popupCaseMenu = makeCaseMenu(u"popupCaseMenu"_s);
}

QMenu *TextToolCommands::makeCaseMenu(const QString &objectName) {
    // Parented to the viewer's window when the menus are attached; owned by
    // this object until then and destroyed with it.
    auto *menu = new QMenu(u"Change Ca&se..."_s);
    menu->setObjectName(objectName);
    // The menu is the connection's context object, so if a later parent deletes the menu first,
    // this lambda is dropped with it and the menu is never deleted twice.
    connect(this, &QObject::destroyed, menu, [menu] { delete menu; });
    const struct {
        const char16_t *name;
        const char16_t *caption;
        CaseChange change;
    } entries[] = {
        {u"upperCaseAction", u"&Upper Case", CaseChange::Upper},
        {u"lowerCaseAction", u"&Lower Case", CaseChange::Lower},
        {u"mixedCaseAction", u"&Mixed Case", CaseChange::Mixed},
        {u"toggleCaseAction", u"&Toggle Case", CaseChange::Toggle},
    };
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(QString::fromUtf16(entry.caption));
        action->setObjectName(QString::fromUtf16(entry.name));
        // The change is copied out of the entry because the entries array lives only for this
        // call; capturing a reference to it would dangle once a menu item is triggered.
        const CaseChange change = entry.change;
        connect(action, &QAction::triggered, this, [this, change] { changeCase(change); });
    }
    return menu;
}

void TextToolCommands::bringEditorForward() {
    m_viewer.showTab(ClipViewer::ClipTab);
    m_viewer.editor()->setFocus();
}

void TextToolCommands::changeCase(CaseChange change) {
    bringEditorForward();
    changeCaseIn(*m_viewer.editor(), change);
}

void TextToolCommands::changeCaseIn(QTextEdit &editor, CaseChange change) {
    QTextCursor cursor = editor.textCursor();
    // insertText leaves the cursor collapsed after the new text, so the selection is rebuilt from
    // the saved start and the converted length; for example, start 10 and 7 converted units select
    // positions 10 to 17, even if the old selection was shorter.
    if (cursor.hasSelection()) {
        const int start = cursor.selectionStart();
        const QString text = converted(cursor.selectedText(), change);
        cursor.insertText(text);
        // The converted text stays selected, as it was before.
        cursor.setPosition(start);
        cursor.setPosition(start + int(text.size()), QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        return;
    }
    // The whole clip becomes the converted plain text, as one undoable step.
    const QString text = converted(editor.document()->toPlainText(), change);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // Removing everything leaves one empty block that may still be a list item; it is taken out of
    // its list so the plain text does not begin with a bullet.
    if (QTextList *list = cursor.currentList())
        list->remove(cursor.block());
    // The default block and character formats clear the old paragraph and character formatting
    // before the insert, so the new text takes none of it.
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(text);
    cursor.endEditBlock();
    // The caret goes to the start, so the view shows the beginning of the text rather than its
    // end.
    cursor.movePosition(QTextCursor::Start);
    editor.setTextCursor(cursor);
}

// QSaveFile replaces the file only at commit(), so a failed open, a short write or a failed commit
// leaves any earlier undo copy as it was, and the editor is not touched.
bool TextToolCommands::reformat() {
    const QString path = m_viewer.undoFilePath();
    QSaveFile copy(path);
    const QByteArray rtf = RtfWriter::write(*m_viewer.editor()->document());
    // A short write is caught by comparing the count that write() returns with the RTF size.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(rtf) != rtf.size() || !copy.commit()) {
        // With no error hook set, the false return is the only sign of failure.
        if (m_showError)
            m_showError(u"Cannot create file \"%1\". %2"_s.arg(QDir::toNativeSeparators(path),
                                                               copy.errorString()));
        return false;
    }
    bringEditorForward();
    reformatIn(*m_viewer.editor());
    // After the edit, whose change events lower the flag.
    m_viewer.setUndoFromFile();
    return true;
}

void TextToolCommands::reformatIn(QTextEdit &editor) {
    QTextDocument *document = editor.document();
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    // selectedText() has one character per document position (U+2029 for a
    // paragraph break), so removal positions are document positions.
    const QList<TextTransforms::Removal> removals =
        TextTransforms::reformatRemovals(all.selectedText());
    // With nothing to remove, the document is not edited and the cursor stays where it was.
    if (removals.isEmpty())
        return;
    // One edit step: the characters that stay keep their formatting, and
    // the editor's own undo takes the whole Reformat back at once. Removing
    // from the end keeps the earlier positions valid.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // For example, with removals at 3 (2 long) and at 10 (1 long), taking 10 first leaves position
    // 3 unchanged; taking 3 first would shift the later removal to 8.
    for (auto removal = removals.crbegin(); removal != removals.crend(); ++removal) {
        cursor.setPosition(int(removal->start));
        cursor.setPosition(int(removal->start + removal->length), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    // A new cursor sits at position 0, which puts the caret at the start of the document.
    QTextCursor start(document);
    editor.setTextCursor(start);
}

} // namespace vb
