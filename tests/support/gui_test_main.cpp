#include <QGuiApplication>
#include <gtest/gtest.h>

// Test programs need a QGuiApplication for fonts and images. They default to
// the offscreen platform so test discovery and CI run without a display.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
