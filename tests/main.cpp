// One main for every test program: a QApplication on the offscreen platform, so widgets
// can be created, shown and driven without a display.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvanda"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
