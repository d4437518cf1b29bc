/*
 * Follows the busy cursor from its arithmetic to the picture on the screen. THourCursor turns the
 * done share into a step from 0 to 11, shows the clock of that step through a TScreen and puts the
 * earlier cursor back when it closes. The tests read the result both from the TScreen and from
 * Qt's override cursor. Qt keeps the override cursors for the whole application, so the fixture
 * demands none at the start and clears them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <QGuiApplication>
#include <QPixmap>

#include "kelvo/support/cursors.h"
#include "kelvo/support/hourcursor.h"
#include "test_app.h"

namespace {

class Cursors : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    void TearDown() override
    {
        // The screen gives up its own cursor first; the loop then pops whatever a failed test left
        // behind, which would otherwise break the next SetUp.
        screen.SetCursor(crDefault);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    // The picture of the cursor shown over every window now.
    static QImage Shown()
    {
        // A null image stands for "no override cursor". The common format matters because images
        // of different formats do not compare equal.
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    }

    TScreen screen;
};

}  // namespace

TEST_F(Cursors, ProgressShowsTheClockOfTheDoneShare)
{
    // The step is done * 12 / total - 1, kept within 0 to 11. 119 of 120 gives 1428 / 120 = 11,
    // less 1 is 10, so the last clock appears only when all is done. A total below 1 counts as 1:
    // for -3 and 1 that is 12 - 1 = 11. The shifts by 62 need a long of 64 bits.
    struct Case { long total, done; int step; } cases[] = {
        {120, 5, 0},     // 5 * 12 / 120 - 1 = -1, raised to 0
        {120, 20, 1},
        {120, 60, 5},
        {120, 119, 10},
        {120, 120, 11},
        {120, 500, 11},  // past the end: still the last clock
        {120, 0, 0},
        {120, -40, 0},
        {0, 0, 0},       // no work at all counts as one unit
        {-3, 1, 11},
        {1L << 62, 1L << 61, 5},  // no overflow in done * 12
        {1, 1L << 62, 11},
    };
    for (const auto& c : cases) {
        THourCursor busy(c.total, &screen);
        EXPECT_EQ(busy.Step(), -1);
        EXPECT_EQ(screen.Cursor(), crDefault);  // nothing changes before the first step
        busy.Progress(c.done);
        EXPECT_EQ(busy.Step(), c.step) << c.total << " " << c.done;
        EXPECT_EQ(screen.Cursor(), crClock1 + c.step);
        // Steps count from 0 but the clock pictures from 1, hence the + 1.
        EXPECT_EQ(Shown(), ClockCursorImage(c.step + 1)) << c.done;
        busy.Close();
        EXPECT_EQ(busy.Step(), -1);
        EXPECT_EQ(screen.Cursor(), crDefault);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(Cursors, ClosingPutsBackTheCursorThatWasShown)
{
    screen.SetCursor(crHandPoint);
    {
        THourCursor untouched(120, &screen);
        untouched.Close();  // without any Progress: nothing to put back
        untouched.Close();
        EXPECT_EQ(screen.Cursor(), crHandPoint);
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    }
    {
        THourCursor busy(120, &screen);
        busy.Progress(60);
        EXPECT_EQ(screen.Cursor(), crClock1 + 5);
    }  // the destructor closes
    EXPECT_EQ(screen.Cursor(), crHandPoint);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    screen.SetCursor(crDefault);
    // Clearing the id leaves no override at all, so showing and closing the clock did not stack a
    // second one.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Cursors, EveryProgressLetsPendingEventsRun)
{
    THourCursor busy(10, &screen);
    int ran = 0;
    for (int done = 1; done <= 3; ++done) {
        // A queued call runs only when events are processed, so ran can grow only inside Progress.
        // Code that calls Progress must expect other handlers to run before it returns.
        QMetaObject::invokeMethod(qApp, [&ran] { ++ran; }, Qt::QueuedConnection);
        busy.Progress(1);  // same step every time: the events run anyway
        EXPECT_EQ(ran, done);
    }
}

TEST(ClockCursors, TwelveDistinctClocksWithTheHandAtTheHour)
{
    TestApp();
    std::set<qint64> seen;
    for (int n = 1; n <= 12; ++n) {
        QImage img = ClockCursorImage(n);
        ASSERT_EQ(img.size(), QSize(32, 32));
        double a = n * M_PI / 6;
        // The angle runs clockwise from the top, 30 degrees an hour, and y grows downwards, hence
        // the minus before the cosine. For n = 3 the hand is sampled at (23, 16), which must be
        // dark, and the opposite point at (9, 16), which must be light.
        QPoint hand(int(std::lround(16 + 7 * std::sin(a))), int(std::lround(16 - 7 * std::cos(a))));
        QPoint opposite(int(std::lround(16 - 7 * std::sin(a))), int(std::lround(16 + 7 * std::cos(a))));
        EXPECT_LT(qGray(img.pixel(hand)), 100) << n;
        EXPECT_GT(qGray(img.pixel(opposite)), 200) << n;
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << n;  // round, on a clear ground
        seen.insert(img.cacheKey());
        bool ok = false;
        QCursor c = LoadResCursor(QString("IDC_CLOCK%1").arg(n), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.hotSpot(), QPoint(16, 16));
        EXPECT_EQ(c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32), img);
    }
    for (int a = 1; a <= 12; ++a)
        for (int b = a + 1; b <= 12; ++b) EXPECT_NE(ClockCursorImage(a), ClockCursorImage(b)) << a << " " << b;
    for (const char* bad : {"IDC_CLOCK0", "IDC_CLOCK13", "IDC_CLOCK03", "IDC_CLOCK", "IDC_HANDPOINT"}) {
        // Starts as true so that a loader which forgets to clear it is noticed. A number with a
        // leading zero is refused even though 3 is in range.
        bool ok = true;
        EXPECT_EQ(LoadResCursor(bad, &ok).shape(), Qt::ArrowCursor) << bad;
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(Cursors, TheTableMapsIdsAndTakesTheProgramsOwnPictures)
{
    struct Case { int id; Qt::CursorShape shape; bool known; } cases[] = {
        {crDefault, Qt::ArrowCursor, true},  {crArrow, Qt::ArrowCursor, true},
        {crIBeam, Qt::IBeamCursor, true},    {crDrag, Qt::DragMoveCursor, true},
        {crHandPoint, Qt::PointingHandCursor, true}, {crHandPressed, Qt::ClosedHandCursor, true},
        {crClock1, Qt::WaitCursor, true},    {crClock1 + 11, Qt::WaitCursor, true},
        {crClock1 + 12, Qt::ArrowCursor, false}, {12345, Qt::ArrowCursor, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screen.CursorOf(c.id).shape(), c.shape) << c.id;
        EXPECT_EQ(screen.HasCursor(c.id), c.known) << c.id;
    }
    // The program's own hand, loaded into the table, is what the id shows from then on,
    // also when the id is on the screen already.
    QImage hand(16, 16, QImage::Format_ARGB32);
    hand.fill(qRgba(200, 0, 0, 255));
    screen.SetCursor(crHandPoint);
    // The id is on the screen at this moment, so replacing its shape must also refresh the cursor
    // shown.
    screen.SetCursorShape(crHandPoint, QCursor(QPixmap::fromImage(hand), 3, 1));
    EXPECT_EQ(screen.CursorOf(crHandPoint).hotSpot(), QPoint(3, 1));
    EXPECT_EQ(Shown(), hand);
    screen.SetCursor(crIBeam);
    screen.SetCursor(crHandPoint);
    screen.SetCursor(crDefault);  // however often the id changed, one restore clears it
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(&Screen(), &Screen());
}

TEST(HourCursorWithoutGui, CountsStepsAndTouchesNoCursor)
{
    // Works only in a run where no application exists yet. The step and the screen's id must then
    // be kept as usual, without a Qt cursor behind them.
    if (QCoreApplication::instance()) GTEST_SKIP() << "an earlier test of this run made the application";
    TScreen screen;
    THourCursor busy(120, &screen);
    busy.Progress(60);
    EXPECT_EQ(busy.Step(), 5);
    EXPECT_EQ(screen.Cursor(), crClock1 + 5);
    busy.Close();
    EXPECT_EQ(screen.Cursor(), crDefault);
}
