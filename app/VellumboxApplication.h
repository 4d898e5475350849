#pragma once

#include <QApplication>

namespace vb {

// The application object. Its one addition is the last-resort handler: a
// failure that escapes a command (a database error nobody caught) is shown
// in an error box and the program goes on, instead of ending the process
// and the user's clipboard history with it.
class VellumboxApplication final : public QApplication {
    Q_OBJECT
public:
    VellumboxApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace vb
