/*
 * Runs the codec host with a Report that only collects lines, so a test can read what the user
 * would be told. One test switches language files and follows a failure of the GIF reader through
 * the host's texts into Report. The other nests busy cursors and reads back the step of the
 * innermost open one.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "codec/gif_io.h"
#include "kelvo/support/codechost.h"
#include "test_app.h"

namespace {

struct Host : KelvoCodecHost {
    void Report(const char* line) override { reports.emplace_back(line); }
    std::vector<std::string> reports;
};

}  // namespace

TEST(KelvoCodecHost, TextsFollowTheLoadedLanguage)
{
    TestApp();
    Host host;
    ASSERT_TRUE(LoadLangLocale(9));
    const char* english = host.Text(5030);
    EXPECT_STREQ(english, "Cannot open file %s");
    // Two char pointers are compared by address here, so the same buffer has to come back, not
    // merely equal characters.
    EXPECT_EQ(host.Text(5030), english) << "the same text is handed out again while the language stays";
    ASSERT_TRUE(LoadLangLocale(25));
    EXPECT_STREQ(host.Text(5095), "Стоп");
    ASSERT_TRUE(LoadLangLocale(9));
    EXPECT_STREQ(host.Text(5095), "Stop");
    EXPECT_STREQ(host.Text(4999), "");

    // The reader's message through the host, as the program will show it.
    GifDocument doc;
    doc.FSourceName = "/nonexistent/folder/x.gif";
    EXPECT_FALSE(ReadGif(doc, host));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], "Cannot open file /nonexistent/folder/x.gif");
}

TEST(KelvoCodecHost, NestedBusyCursorsEachGetTheirProgressAndRestore)
{
    TestApp();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        Host host;
        EXPECT_EQ(host.BusyStep(), -1);
        host.BusyStart(120);
        host.BusyProgress(60);
        const int outer = host.BusyStep();
        EXPECT_GE(outer, 0);
        host.BusyStart(10);
        host.BusyProgress(10);
        // The inner total is 10, so 10 * 12 / 10 - 1 = 11, whatever the outer share is; closing
        // must bring back the outer step.
        EXPECT_EQ(host.BusyStep(), 11) << "the inner cursor shows its own share";
        host.BusyClose();
        EXPECT_EQ(host.BusyStep(), outer);
        host.BusyClose();
        EXPECT_EQ(host.BusyStep(), -1);
        host.BusyClose();  // one close too many changes nothing
        host.BusyStart(5);  // left open: the host closes it when it goes
    }
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}
