/*
 * Checks the message, debug and file-logging calls against what the user would see. In the fixture
 * tests AnswerBoxes installs a hook that copies a box's properties into a SeenBox and queues a
 * click, so a call to MsgBox can run its modal box and return unattended. Title, extra style and
 * hook outlive a call, which is why the fixture resets them around each of its tests. The last two
 * tests stand outside the fixture because they need no application object, and the final one
 * requires that there is none.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "kelvo/support/msgbox.h"
#include "test_app.h"

namespace {

class MsgBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        SetDefaultTitle("");
        SetExtFlag(0);
    }
    void TearDown() override
    {
        // The hook holds a reference to a SeenBox local to the test body, which is gone by now, so
        // a later box must not reach it.
        SetMsgBoxHook(nullptr);
        SetDefaultTitle("");
        SetExtFlag(0);
    }
};

}  // namespace

TEST_F(MsgBoxes, TheButtonPressedIsTheResult)
{
    using B = QMessageBox;
    struct Case {
        unsigned style;
        B::StandardButton press;
        int result;
        B::Icon icon;
        B::StandardButtons buttons;
    } cases[] = {
        {16, B::Ok, IDOK, B::Critical, B::Ok},
        {48, B::Ok, IDOK, B::Warning, B::Ok},
        {36, B::Yes, IDYES, B::Question, B::Yes | B::No},
        {36, B::No, IDNO, B::Question, B::Yes | B::No},
        {MB_OKCANCEL | MB_ICONQUESTION, B::Cancel, IDCANCEL, B::Question, B::Ok | B::Cancel},
        {MB_YESNOCANCEL, B::Cancel, IDCANCEL, B::NoIcon, B::Yes | B::No | B::Cancel},
        {64, B::Ok, IDOK, B::Information, B::Ok},
    };
    for (const auto& c : cases) {
        // A fresh record for each row makes a count of 1 mean one box for this call, and
        // AnswerBoxes replaces the hook that refers to the previous row's record.
        SeenBox seen;
        AnswerBoxes(seen, c.press);
        EXPECT_EQ(MsgBox(c.style, nullptr, "file %s, %d%%", "x.gif", 5), c.result) << c.style;
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.text, "file x.gif, 5%");
        EXPECT_EQ(seen.icon, c.icon) << c.style;
        EXPECT_EQ(seen.buttons, c.buttons) << c.style;
        EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    }
}

TEST_F(MsgBoxes, TheInformationBoxAlwaysGivesTwo)
{
    SeenBox seen;
    AnswerBoxes(seen, QMessageBox::Ok);
    EXPECT_EQ(MsgBox("Title", "%d", 42), 2);
    EXPECT_EQ(seen.title, "Title");
    EXPECT_EQ(seen.text, "42");
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    // Closed another way (the escape key rejects it): still 2.
    SetMsgBoxHook([](QMessageBox& box) {
        QMessageBox* b = &box;
        // The zero timer fires only once an event loop runs, so the box is rejected while it is
        // open and not inside the hook.
        QTimer::singleShot(0, b, [b] { b->reject(); });
    });
    EXPECT_EQ(MsgBox(nullptr, "x"), 2);
}

TEST_F(MsgBoxes, TitlesAndTextsAreCut)
{
    // Titles are cut at 32 characters, not bytes: the 40 digits and letters keep 20 + 12 of them,
    // and the Cyrillic row keeps 32 letters although each takes two bytes in UTF-8.
    struct Case { const char* defaultTitle; const char* title; QString want; } cases[] = {
        {"", nullptr, ""},
        {"A default title of 23 c", nullptr, "A default title of 23 c"},
        {"0123456789abcdefghij0123456789abcdefghij", nullptr, "0123456789abcdefghij0123456789ab"},
        {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", nullptr, QString(32, QChar(u'Ж'))},
        {"default", "given", "given"},
    };
    for (const auto& c : cases) {
        SeenBox seen;
        AnswerBoxes(seen);
        SetDefaultTitle(c.defaultTitle);
        MsgBox(16, c.title, "t");
        EXPECT_EQ(seen.title, c.want) << c.defaultTitle;
    }
    // A shorter title after a longer one leaves exactly the shorter.
    SeenBox seen;
    // The hook from the loop still points at that loop's last record, so it is replaced before the
    // next box opens.
    AnswerBoxes(seen);
    SetDefaultTitle("twenty-three characters");
    SetDefaultTitle("ten chars!");
    MsgBox(48, nullptr, "t");
    EXPECT_EQ(seen.title, "ten chars!");

    for (const std::string& unit : {std::string("x"), std::string("Ж")}) {
        std::string longText;
        for (int i = 0; i < 5000; ++i) longText += unit;
        MsgBox(48, nullptr, "%s", longText.c_str());
        // 5000 units go in and 4095 characters come out for both letters; a limit counted in bytes
        // would leave only 2047 of the two-byte ones.
        EXPECT_EQ(seen.text.size(), 4095) << unit;
        EXPECT_EQ(seen.text, QString::fromStdString(longText).left(4095));
    }
}

TEST_F(MsgBoxes, ExtraStyleAndDebugBoxes)
{
    SeenBox seen;
    AnswerBoxes(seen);
    SetExtFlag(MB_TOPMOST);
    MsgBox(16, nullptr, "t");
    EXPECT_TRUE(seen.flags & Qt::WindowStaysOnTopHint);
    SetExtFlag(0);
    MsgBox(16, nullptr, "t");
    EXPECT_FALSE(seen.flags & Qt::WindowStaysOnTopHint);

    SetDefaultTitle("ignored");
    dbg("value %d", 7);
    EXPECT_EQ(seen.title, "DEBUG");
    EXPECT_EQ(seen.text, "value 7");
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST(Fdbg, AppendsLinesToDebugTxtOrDoesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    char old[4096];
    ASSERT_TRUE(::getcwd(old, sizeof old));
    // fdbg opens debug.txt relative to the current folder, so the test works inside a temporary
    // one and changes back at the end.
    ASSERT_EQ(::chdir(dir.path().toLocal8Bit().constData()), 0);
    fdbg("first %d", 1);
    fdbg("second %s", "line");
    std::stringstream got;
    got << std::ifstream("debug.txt").rdbuf();
    EXPECT_EQ(got.str(), "first 1\nsecond line\n");

    // debug.txt that cannot be opened (here a folder): nothing happens.
    ASSERT_EQ(::unlink("debug.txt"), 0);
    // A folder of that name cannot be opened for writing even by root, whom a mere permission bit
    // would not stop.
    ASSERT_EQ(::mkdir("debug.txt", 0700), 0);
    fdbg("lost");
    struct stat st;
    ASSERT_EQ(::stat("debug.txt", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(::chdir(old), 0);
}

TEST(MsgBoxWithoutGui, BoxesGoToStandardErrorWithSafeAnswers)
{
    // TestApp keeps its application until the process ends, so these checks run only when this
    // test comes first or is selected alone.
    if (QCoreApplication::instance()) GTEST_SKIP() << "an earlier test of this run made the application";
    struct Case { unsigned style; int result; } cases[] = {
        {16, IDOK}, {48, IDOK}, {36, IDNO}, {MB_YESNOCANCEL, IDNO}, {MB_OKCANCEL, IDOK}};
    SetDefaultTitle("Ombrelt");
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MsgBox(c.style, nullptr, "overwrite %s?", "a.gif"), c.result) << c.style;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ombrelt: overwrite a.gif?\n");
    }
    SetDefaultTitle("");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MsgBox(nullptr, "note"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "note\n");
}
