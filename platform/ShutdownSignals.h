#pragma once

#include <QObject>

class QSocketNotifier;

namespace vb {

// Turns the signals by which a session ends a program (SIGTERM, SIGHUP,
// SIGINT) into a Qt signal delivered on the event loop, so the program can
// close in order instead of dying mid-write. Only one instance may exist;
// the handlers are restored to their defaults when it is destroyed.
class ShutdownSignals final : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject *parent = nullptr);
    ~ShutdownSignals() override;

    bool isValid() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void shutdownRequested();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace vb
