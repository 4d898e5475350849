#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

// Decoders build QTextDocument and QImage objects, which need a
// QGuiApplication; fuzzing runs headless on the offscreen platform.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication *app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}
