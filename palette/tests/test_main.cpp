// The editor's tests need one QApplication (offscreen platform) and the English texts.
#include <gtest/gtest.h>

#include <QApplication>

#include "kelvo/support/lang.h"

int main(int argc, char** argv)
{
    // Listing the tests at build time runs this too, without the test environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    LoadLangLocale(9);
    return RUN_ALL_TESTS();
}
