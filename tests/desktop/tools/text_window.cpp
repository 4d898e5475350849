// A small text window for desktop tests: it shows a plain-text editor with
// the given title and keeps the editor's whole text in a file, rewritten on
// every change, so a test can see exactly what was typed or pasted into it.
//
//   text_window TITLE OUTPUT-FILE
#include <QApplication>
#include <QPlainTextEdit>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: text_window TITLE OUTPUT-FILE\n");
        return 2;
    }
    const QString output = args.at(2);
    QPlainTextEdit editor;
    editor.setWindowTitle(args.at(1));
    editor.resize(400, 200);
    const auto save = [&] {
        QSaveFile file(output);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(editor.toPlainText().toUtf8());
            file.commit();
        }
    };
    QObject::connect(&editor, &QPlainTextEdit::textChanged, save);
    save();
    editor.show();
    return app.exec();
}
