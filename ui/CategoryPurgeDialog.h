#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace vb {

class ClipStore;

// The "Category Properties" dialog: a category's purge rule. Three boxes
// act as a choice of one (checking one clears the others; clearing one
// changes nothing else), each with its number field: "Never purge." empties
// and disables both fields, "Delete items older than" starts its field at
// 30 and "Keep the latest " at 100. "OK" writes the code the boxes and
// fields make (N00000 when none is checked); "Cancel" or closing leaves the
// stored code alone. Centred on the main window.
class CategoryPurgeDialog final : public QDialog {
    Q_OBJECT
public:
    CategoryPurgeDialog(ClipStore &store, qint64 categoryId, QWidget *parent = nullptr);

    // The code "OK" writes for the current state of the controls.
    QString code() const;

    void accept() override;

    QCheckBox *neverBox() const { return m_never; }
    QCheckBox *daysBox() const { return m_days; }
    QCheckBox *latestBox() const { return m_latest; }
    QLineEdit *daysField() const { return m_daysField; }
    QLineEdit *latestField() const { return m_latestField; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose(QCheckBox *box);

    ClipStore &m_store;
    qint64 m_categoryId;
    QCheckBox *m_never = nullptr;
    QCheckBox *m_days = nullptr;
    QCheckBox *m_latest = nullptr;
    QLineEdit *m_daysField = nullptr;
    QLineEdit *m_latestField = nullptr;
};

} // namespace vb
