#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdio>

// Desktop tests run on a real X server (run-with-xvfb.sh provides one). A
// missing display is a failure, never a skip.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "desktop tests need an X display: run them through run-with-xvfb.sh\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
