/*
 * Runs find and replace over the viewer's editor text through two FindReplaceDialog windows, each
 * made once on first show and then reused. The show methods wire each dialog's signals to findNext
 * and replace and place it relative to the window. findNext turns the dialog's options into
 * QTextDocument flags, searches forward from the caret, and either selects the match or reports
 * the end of the document and moves the caret to the start. replaceOnce overwrites the selection
 * and calls findNext; replace repeats it for Replace All. The replace dialog's closed signal
 * clears m_replaceRunning, which replace reads to stop the loop.
 */
#include "ui/ClipTextFinder.h"

#include "ui/ClipViewer.h"
#include "ui/FindReplaceDialog.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Offsets from the window's top-left corner; a window at (200, 100) puts a dialog at (215, 190).
constexpr int kDialogLeftOffset = 15;
constexpr int kDialogTopOffset = 90;

} // namespace

QString ClipTextFinder::endOfDocumentText() {
    return u"End of document reached."_s;
}

ClipTextFinder::ClipTextFinder(ClipViewer &viewer, QWidget *window, InformationHook showInformation,
                               QObject *parent)
    : QObject(parent)
    , m_viewer(viewer)
    , m_window(window)
    , m_showInformation(std::move(showInformation)) {}

// Deleting through the QPointers is harmless after the window has already destroyed a dialog: the
// pointer is then null and the delete does nothing.
ClipTextFinder::~ClipTextFinder() {
    delete m_findDialog;
    delete m_replaceDialog;
}

void ClipTextFinder::place(FindReplaceDialog &dialog) {
    // Without a window, the dialog stays wherever Qt placed it.
    if (m_window)
        dialog.move(m_window->x() + kDialogLeftOffset, m_window->y() + kDialogTopOffset);
}

void ClipTextFinder::showFindDialog() {
    if (!m_findDialog) {
        m_findDialog = new FindReplaceDialog(FindReplaceDialog::Mode::Find, m_window);
        connect(m_findDialog, &FindReplaceDialog::findRequested, this,
                [this] { findNext(*m_findDialog); });
    }
    place(*m_findDialog);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

void ClipTextFinder::showReplaceDialog() {
    if (!m_replaceDialog) {
        m_replaceDialog = new FindReplaceDialog(FindReplaceDialog::Mode::Replace, m_window);
        connect(m_replaceDialog, &FindReplaceDialog::findRequested, this,
                [this] { findNext(*m_replaceDialog); });
        connect(m_replaceDialog, &FindReplaceDialog::replaceRequested, this,
                [this](bool all) { replace(*m_replaceDialog, all); });
        connect(m_replaceDialog, &FindReplaceDialog::closed, this,
                [this] { m_replaceRunning = false; });
    }
    place(*m_replaceDialog);
    // Each time the dialog is shown, not only when it is made, the editor's current selection
    // becomes the find text.
    m_replaceDialog->setFindText(m_viewer.editor()->textCursor().selectedText());
    m_replaceDialog->show();
    m_replaceDialog->raise();
    m_replaceDialog->activateWindow();
}

bool ClipTextFinder::findNext(FindReplaceDialog &dialog) {
    QTextEdit &editor = *m_viewer.editor();
    QTextDocument::FindFlags flags;
    if (dialog.matchCase())
        flags |= QTextDocument::FindCaseSensitively;
    if (dialog.wholeWord())
        flags |= QTextDocument::FindWholeWords;
    QTextCursor caret = editor.textCursor();
    int from = caret.position();
    // Starting one past the match's start allows overlapping matches: with "aa" selected at 0–2 in
    // "aaa", the next search starts at 1 and finds 1–3.
    if (caret.hasSelection())
        from = caret.selectionStart() + 1;
    const QString text = dialog.findText();
    // An empty find text never searches and takes the not-found path, so it shows the
    // end-of-document message.
    const QTextCursor found =
        text.isEmpty() ? QTextCursor() : editor.document()->find(text, from, flags);
    if (found.isNull()) {
        if (m_showInformation)
            m_showInformation(endOfDocumentText());
        // A cursor on the document with no selection, at position 0.
        QTextCursor start(editor.document());
        editor.setTextCursor(start);
        return false;
    }
    editor.setTextCursor(found);
    m_viewer.showTab(ClipViewer::ClipTab);
    editor.setFocus();
    editor.ensureCursorVisible();
    return true;
}

void ClipTextFinder::replaceOnce(FindReplaceDialog &dialog) {
    QTextEdit &editor = *m_viewer.editor();
    QTextCursor cursor = editor.textCursor();
    if (cursor.hasSelection()) {
        cursor.insertText(dialog.replaceText());
        editor.setTextCursor(cursor); // the caret ends after the inserted text
    }
    // The caret now has no selection and sits after the inserted text, so the replacement itself
    // is not searched again.
    findNext(dialog);
}

void ClipTextFinder::replace(FindReplaceDialog &dialog, bool all) {
    // Pending events run between the steps of Replace All; a replace asked
    // for meanwhile would start a loop inside the loop.
    if (m_replaceAllActive)
        return;
    // Set on every replace; only the replace dialog's closed signal clears it.
    m_replaceRunning = true;
    replaceOnce(dialog);
    if (!all)
        return;
    m_replaceAllActive = true;
    // The dialog can be destroyed while events run; the guard turns null, and the loop stops
    // before the reference is used.
    QPointer<FindReplaceDialog> guard(&dialog);
    // A failed find leaves the caret without a selection, which ends the loop.
    while (m_viewer.editor()->textCursor().hasSelection()) {
        QCoreApplication::processEvents();
        if (!m_replaceRunning || !guard)
            break;
        replaceOnce(dialog);
    }
    // Cleared so that a later Replace All is accepted.
    m_replaceAllActive = false;
}

} // namespace vb
