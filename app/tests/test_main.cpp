// The widget tests need one QApplication for the whole program (offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    // Listing the tests at build time runs this too, without the test environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
