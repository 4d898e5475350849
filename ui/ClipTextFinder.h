#pragma once

#include <QObject>
#include <QPointer>

#include "ui/FindReplaceDialog.h"
#include <QString>

#include <functional>

class QWidget;

namespace vb {

class ClipViewer;
class FindReplaceDialog;

// "Find Within Clip..." and "Replace Within Clip...": the two modeless
// dialogs (made on first use, kept by the window until it goes) and the
// search they drive over the text of the clip in the editor.
//
// A find goes forward from the caret (from one past the start of a selected
// match, so the same match is never found twice) with the dialog's match-case
// and whole-word options. Found: the match is selected, the Clip tab comes to
// the front and the editor takes the focus. Not found: "End of document
// reached." and the caret goes to the start, so the next find starts at the
// top.
//
// Replace puts the replacement in place of the selection (whatever it holds),
// then finds the next match from after the inserted text. Replace All repeats
// that while matches are found, letting pending events run between steps; it
// stops when the replace dialog is closed meanwhile, and a second Replace All
// asked for during the first is ignored, so the loop never nests.
class ClipTextFinder final : public QObject {
    Q_OBJECT
public:
    using InformationHook = std::function<void(const QString &text)>;

    static QString endOfDocumentText();

    // `window` places and parents the dialogs; the viewer outlives the finder.
    ClipTextFinder(ClipViewer &viewer, QWidget *window, InformationHook showInformation,
                   QObject *parent = nullptr);
    ~ClipTextFinder() override;

    void showFindDialog();
    void showReplaceDialog();

    // The find event (either dialog). Returns true when a match was found.
    bool findNext(FindReplaceDialog &dialog);
    // The replace event: one replacement, or all of them.
    void replace(FindReplaceDialog &dialog, bool all);

    FindReplaceDialog *findDialog() const { return m_findDialog; }
    FindReplaceDialog *replaceDialog() const { return m_replaceDialog; }
    bool replaceRunning() const { return m_replaceRunning; }

private:
    void place(FindReplaceDialog &dialog);
    void replaceOnce(FindReplaceDialog &dialog);

    ClipViewer &m_viewer;
    QWidget *m_window;
    InformationHook m_showInformation;
    QPointer<FindReplaceDialog> m_findDialog;
    QPointer<FindReplaceDialog> m_replaceDialog;
    bool m_replaceRunning = false;
    bool m_replaceAllActive = false;
};

} // namespace vb
