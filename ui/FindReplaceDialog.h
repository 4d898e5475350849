#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vb {

// The modeless find dialog and replace dialog of the clip editor: the find
// text, in replace mode the replacement, "Match &case" and "Match &whole word
// only", and the commands Find Next, Replace and Replace All. The search
// always goes forward, so no direction is offered. The dialog only asks;
// ClipTextFinder does the work.
class FindReplaceDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Find, Replace };

    explicit FindReplaceDialog(Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QString findText() const;
    void setFindText(const QString &text);
    QString replaceText() const;
    void setReplaceText(const QString &text);
    bool matchCase() const;
    bool wholeWord() const;
    void setMatchCase(bool on);
    void setWholeWord(bool on);

Q_SIGNALS:
    void findRequested();
    // Replace (all == false) or Replace All.
    void replaceRequested(bool all);
    // The dialog was closed (Cancel, Esc or the close box).
    void closed();

protected:
    void done(int result) override;

private:
    Mode m_mode;
    QLineEdit *m_findEdit = nullptr;
    QLineEdit *m_replaceEdit = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QPushButton *m_findNext = nullptr;
};

} // namespace vb
