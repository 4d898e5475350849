// A Qt program that copies to the clipboard, for the desktop tests of the
// clipboard manager:
//
//   vb_qt_copy [--secret] TEXT [HTML]
//
// Copies TEXT (and HTML) as any Qt program does, prints "ready", and exits
// when its standard input is closed. On exit Qt hands the copy over to the
// clipboard manager, if there is one. --secret marks the copy as a password.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool secret = arguments.removeAll(QStringLiteral("--secret")) > 0;
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: vb_qt_copy [--secret] TEXT [HTML]\n");
        return 2;
    }
    auto *data = new QMimeData;
    data->setText(arguments.at(0));
    if (arguments.size() > 1)
        data->setHtml(arguments.at(1));
    if (secret)
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
            app.quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
