/*
 * Wraps each event delivery so that a StoreError or standard exception escaping a handler becomes
 * a critical message box over the active window instead of leaving notify.
 */
#include "app/VellumboxApplication.h"

#include "store/StoreError.h"

#include <QMessageBox>

#include <exception>

namespace vb {

namespace {

void showFailure(const QString &text) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Vellumbox"), text);
}

} // namespace

VellumboxApplication::VellumboxApplication(int &argc, char **argv)
    : QApplication(argc, argv) {}

bool VellumboxApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const StoreError &failure) {
        showFailure(failure.message());
    } catch (const std::exception &failure) {
        showFailure(QString::fromLocal8Bit(failure.what()));
    }
    // Reached only after a caught failure, so the event is reported as not handled.
    return false;
}

} // namespace vb
