// The end-to-end tests start the program as a user does, and the program reads and writes
// its settings: every test process gets a settings folder of its own, so a test starts from
// a first start and never touches the settings of whoever runs the tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <string>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config(QDir::tempPath() + "/ombrelt-e2e-config-XXXXXX");
    if (!config.isValid()) return 2;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A window that waits for an answer nobody gives would hold the run for ever: after
    // this long the test fails instead, naming itself.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(180));
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "end-to-end test %s.%s still running after 180 s: stopped\n",
                     test ? test->test_suite_name() : "?", test ? test->name() : "?");
        std::fflush(stderr);
        _exit(3);
    }).detach();
    return RUN_ALL_TESTS();
}
