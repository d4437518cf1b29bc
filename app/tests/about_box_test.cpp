// The about box: its text from the language file, its links, closing and dragging.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include "app/about_box.h"
#include "kelvo/kelvo.h"
#include "kelvo/controls/tests/mouse_events.h"

TEST(AboutBox, TextShowsVersionAndBuildDateInEitherLanguage)
{
    for (int lang : {9, 25}) {
        ASSERT_TRUE(LoadLangLocale(lang));
        TAboutDial box;
        EXPECT_TRUE(box.Text->Caption().contains("4.2.1")) << box.Text->Caption().toStdString();
        EXPECT_TRUE(box.Text->Caption().contains("Oct 18 1999"));
        EXPECT_EQ(box.lblDesign->Caption(), LoadDynQStr(5083, InstOfLangRes));
        EXPECT_EQ(box.lblAuthor->Caption(), LoadDynQStr(5078, InstOfLangRes));
        EXPECT_EQ(box.lblCoAuthor->Caption(), LoadDynQStr(5096, InstOfLangRes));
        EXPECT_EQ(box.size(), QSize(200, 208));
        // QRect::bottom() is top + height - 1, so adding 1 gives the real lower edge: 205, three
        // pixels above the end of the box.
        EXPECT_EQ(box.btnOK->geometry().bottom() + 1, 208 - 3);
    }
    // The loaded language is shared by the whole process, so the test puts 9 back for those that
    // follow.
    ASSERT_TRUE(LoadLangLocale(9));
}

TEST(AboutBox, WithoutTheFormatTheDesignCaptionStays)
{
    // The zero timer presses Ok once the message box runs its event loop, so the failed load does
    // not wait for a user.
    SetMsgBoxHook([](QMessageBox& box) { QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); }); });
    LoadLangLocale(77); // no such file: nothing loaded
    SetMsgBoxHook(nullptr);
    EXPECT_EQ(TAboutDial::AboutText("designed"), "designed");
    ASSERT_TRUE(LoadLangLocale(9));
}

TEST(AboutBox, EachLinkOpensItsOwnTargetAndShowsItAsHint)
{
    ASSERT_TRUE(LoadLangLocale(9));
    TAboutDial box;
    box.SetTargets("https://example.org/page", "mailto:a@example.org", "mailto:b@example.org");
    QStringList opened;
    // Collects the targets in click order instead of opening them.
    box.OpenUrl = [&](const QString& url) { opened << url; };
    for (TLabelExt* l : {box.lblDesign, box.lblAuthor, box.lblCoAuthor}) {
        Mouse(*l, QEvent::MouseButtonPress, {5, 5});
        Mouse(*l, QEvent::MouseButtonRelease, {5, 5});
    }
    EXPECT_EQ(opened, QStringList({"https://example.org/page", "mailto:a@example.org", "mailto:b@example.org"}));
    EXPECT_EQ(box.CallHomePage(box.Logo), QString()) << "any other sender opens nothing";
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(box.lblDesign->Hint(), "https://example.org/page");
    // The hint of a mail link leaves out "mailto:", while the page link above shows its target
    // whole.
    EXPECT_EQ(box.lblAuthor->Hint(), "a@example.org");
}

TEST(AboutBox, DragsByItsTextAndClosesFromThePictureBar)
{
    ASSERT_TRUE(LoadLangLocale(9));
    TAboutDial box;
    box.move(100, 100);
    box.show();
    QApplication::processEvents();
    Mouse(*box.Text, QEvent::MouseButtonPress, {10, 10});
    EXPECT_TRUE(box.Dragging());
    EXPECT_EQ(Screen().Cursor(), crDrag);
    Mouse(*box.Text, QEvent::MouseMove, {30, 25});
    Mouse(*box.Text, QEvent::MouseButtonRelease, {30, 25});
    // The pointer goes from (10, 10) to (30, 25), a shift of (20, 15), which takes the box from
    // (100, 100) to (120, 115).
    EXPECT_EQ(box.pos(), QPoint(120, 115));
    EXPECT_EQ(Screen().Cursor(), crDefault);

    int result = -1;
    // exec() does not return until the box closes, so the click has to be queued beforehand and
    // runs inside its event loop.
    QTimer::singleShot(0, [&] {
        Mouse(*box.btnAbout, QEvent::MouseButtonPress, {50, 5});
        Mouse(*box.btnAbout, QEvent::MouseButtonRelease, {50, 5});
    });
    result = box.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}
