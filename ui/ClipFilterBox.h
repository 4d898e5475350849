#pragma once

#include <QLineEdit>

namespace vb {

// The filter box above the clip list: what is typed narrows the list (see
// ClipListFilter). Its placeholder names the key that focuses it. Esc
// empties a box that holds text; Down moves on to the list.
class ClipFilterBox final : public QLineEdit {
    Q_OBJECT
public:
    explicit ClipFilterBox(const QKeySequence &focusKey, QWidget *parent = nullptr);

Q_SIGNALS:
    void leaveDownward();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace vb
