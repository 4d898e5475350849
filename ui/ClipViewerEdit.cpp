/*
 * Implements the viewer's editor on top of QTextEdit. Each mouse move and press runs trackPointer,
 * which turns the pointer into a document position, picks the visual line under it and asks
 * linkInLine for an address in that line's text. The result sets m_hoverUrl, m_overLink and the
 * viewport cursor. A press reads m_overLink and emits linkClicked after QTextEdit has handled it.
 * The undo key is kept from QTextEdit and sent out as undoKeyPressed, focus changes are passed on
 * as signals after the base handling, and every drag event is ignored.
 */
#include "ui/ClipViewerEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace vb {

ClipViewerEdit::ClipViewerEdit(QWidget *parent)
    : QTextEdit(parent) {
    setAcceptDrops(false);
    // A QAbstractScrollArea gets its mouse and drag events through the viewport, so drops and
    // tracking are set on the viewport as well as on the editor.
    viewport()->setAcceptDrops(false);
    // Tracking delivers move events with no button held, so the pointer shape follows hovering.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Tab inserts a tab character instead of moving the focus.
    setTabChangesFocus(false);
}

void ClipViewerEdit::trackPointer(QPoint viewportPos) {
    // The visual line under the pointer and the character position on it.
    const QPointF docPos(viewportPos.x() + horizontalScrollBar()->value(),
                         viewportPos.y() + verticalScrollBar()->value());
    // FuzzyHit returns the nearest position even past a line's end, which is why pastEnd is
    // checked further down.
    const int position = document()->documentLayout()->hitTest(docPos, Qt::FuzzyHit);
    bool over = false;
    if (position >= 0) {
        const QTextBlock block = document()->findBlock(position);
        const QTextLayout *layout = block.layout();
        if (block.isValid() && layout != nullptr && layout->lineCount() > 0) {
            const QPointF inBlock = docPos - layout->position();
            // The hit position's line is the fallback; where a line's vertical span holds the
            // pointer, that line is used instead.
            QTextLine line = layout->lineForTextPosition(position - block.position());
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine candidate = layout->lineAt(i);
                if (inBlock.y() >= candidate.y() &&
                    inBlock.y() < candidate.y() + candidate.height()) {
                    line = candidate;
                    break;
                }
            }
            if (line.isValid()) {
                const QString text = block.text().mid(line.textStart(), line.textLength());
                if (const std::optional<LineLink> link = linkInLine(text)) {
                    // The address is kept even when the pointer is beside it on the line, while
                    // m_overLink stays false.
                    m_hoverUrl = link->url;
                    // Subtracting textStart makes the index relative to the line's text, as covers
                    // expects.
                    const int onChar = line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
                    // Past the line's end the pointer is over no character.
                    const bool pastEnd = inBlock.x() > line.naturalTextWidth() + line.x();
                    over = !pastEnd && link->covers(onChar - line.textStart());
                }
            }
        }
    }
    // Reset on every call, so leaving the address or the line lowers the flag and restores the
    // I-beam.
    m_overLink = over;
    viewport()->setCursor(over ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void ClipViewerEdit::mouseMoveEvent(QMouseEvent *event) {
    trackPointer(event->position().toPoint());
    QTextEdit::mouseMoveEvent(event);
}

void ClipViewerEdit::mousePressEvent(QMouseEvent *event) {
    // Decided where the button goes down: the text under a pointer that has
    // not moved since may have changed (another clip shown).
    trackPointer(event->position().toPoint());
    const bool open = m_overLink;
    // The base press places the cursor first; linkClicked is emitted only after it.
    QTextEdit::mousePressEvent(event);
    if (open)
        Q_EMIT linkClicked(m_hoverUrl);
}

void ClipViewerEdit::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Undo)) {
        Q_EMIT undoKeyPressed();
        // Accepting keeps the undo key from reaching QTextEdit or the parent widgets.
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ClipViewerEdit::focusInEvent(QFocusEvent *event) {
    QTextEdit::focusInEvent(event);
    Q_EMIT focusEntered();
}

void ClipViewerEdit::focusOutEvent(QFocusEvent *event) {
    QTextEdit::focusOutEvent(event);
    Q_EMIT focusLeft(event->reason());
}

void ClipViewerEdit::dragEnterEvent(QDragEnterEvent *event) {
    event->ignore();
}

void ClipViewerEdit::dragMoveEvent(QDragMoveEvent *event) {
    event->ignore();
}

void ClipViewerEdit::dropEvent(QDropEvent *event) {
    // With IgnoreAction the drag source sees that nothing was moved or copied.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

} // namespace vb
