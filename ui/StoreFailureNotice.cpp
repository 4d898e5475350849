/*
 * Keeps at most one non-modal warning box alive through a QPointer: the first failure creates it,
 * later failures rewrite its text, and recovery rewrites it too if it is still open. The box
 * deletes itself when closed, which nulls the pointer, so the next failure opens a fresh one.
 */
#include "ui/StoreFailureNotice.h"

#include <QLoggingCategory>
#include <QMessageBox>

namespace vb {

namespace {

Q_LOGGING_CATEGORY(lcCapture, "vb.capture", QtInfoMsg)

QString failingText(const QString &message) {
    return QStringLiteral("Copies are not being stored: %1\n\nWhat is already stored is kept. "
                          "Capture goes on by itself once the database can be written again.")
        .arg(message);
}

} // namespace

StoreFailureNotice::StoreFailureNotice(QWidget *parent)
    : m_parent(parent) {}

StoreFailureNotice::~StoreFailureNotice() {
    // The box may already be gone after the user closed it; the QPointer is then null and the
    // delete does nothing.
    delete m_box.data();
}

void StoreFailureNotice::showFailing(const QString &message) {
    qCWarning(lcCapture, "copies are not being stored: %s", qUtf8Printable(message));
    if (m_box) {
        m_box->setText(failingText(message));
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vellumbox"),
                                failingText(message), QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    m_box = box;
    box->show();
}

void StoreFailureNotice::showRecovered() {
    qCInfo(lcCapture, "copies are being stored again");
    if (m_box)
        m_box->setText(
            QStringLiteral("Copies could not be stored for a while; they are being stored again."));
}

bool StoreFailureNotice::isShowing() const {
    return m_box && m_box->isVisible();
}

} // namespace vb
