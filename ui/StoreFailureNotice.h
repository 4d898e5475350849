#pragma once

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace vb {

// Tells the user that copies are not being stored (the database refuses
// them: a full disk, a file that cannot be written) without holding the
// capture up: one window that does not block, shown at the first refusal of
// a run and brought up to date, never stacked, for the refusals that follow
// while it is open. The log gets a line when a run starts and when it ends.
class StoreFailureNotice {
public:
    explicit StoreFailureNotice(QWidget *parent);
    ~StoreFailureNotice();
    StoreFailureNotice(const StoreFailureNotice &) = delete;
    StoreFailureNotice &operator=(const StoreFailureNotice &) = delete;

    // `message` is the database's own.
    void showFailing(const QString &message);
    void showRecovered();

    bool isShowing() const;

private:
    QWidget *m_parent;
    QPointer<QMessageBox> m_box;
};

} // namespace vb
