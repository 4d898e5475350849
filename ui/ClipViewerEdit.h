#pragma once

#include "ui/LinkUnderPointer.h"

#include <QTextEdit>

#include <optional>

namespace vb {

// The clip viewer's rich-text editor (`m_editor`). Beyond QTextEdit it
// - tracks "http://" addresses under the pointer: the hand pointer shows over
//   an address, and a button press there asks for the address to be opened;
// - routes the undo key to the viewer, which may restore the Reformat undo
//   copy instead of undoing the last edit;
// - refuses every drop (see dragEnterEvent);
// - reports focus entering and leaving, where edits are saved.
class ClipViewerEdit final : public QTextEdit {
    Q_OBJECT
public:
    explicit ClipViewerEdit(QWidget *parent = nullptr);

    // The last address found on a line under the pointer (empty before any).
    QString hoverUrl() const { return m_hoverUrl; }
    // True while the pointer is over an address and a press would open it.
    bool overLink() const { return m_overLink; }
    // Runs the pointer rule for a position in viewport coordinates (what a
    // mouse move does).
    void trackPointer(QPoint viewportPos);

Q_SIGNALS:
    void focusEntered();
    void focusLeft(Qt::FocusReason reason);
    void undoKeyPressed();
    void linkClicked(const QString &url);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Drops: the editor accepts only a private format that no program
    // offers, so every drag is refused on entry and nothing is ever
    // inserted by a drop, whether the text comes from another program or
    // from the editor itself. The handlers ignore the events instead of
    // passing them to QTextEdit, which would accept any text.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString m_hoverUrl;
    bool m_overLink = false;
};

} // namespace vb
