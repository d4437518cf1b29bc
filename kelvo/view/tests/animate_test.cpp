// The view: loading, playback driven by calling the timer's handler, drawing, copying.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "kelvo/view/gifanimate.h"
#include "kelvo/view/tests/gif_builder.h"
#include <QMessageBox>

#include "kelvo/support/cursors.h"
#include "kelvo/support/msgbox.h"

namespace {

// Frame i of the test animations is one colour: grey level 10 x (i + 1).
QRgb FrameColour(int i) { return qRgb(10 * (i + 1), 10 * (i + 1), 10 * (i + 1)); }

// Builds frames that each fill the whole screen with one colour, so a single pixel tells which
// frame is shown. Frames without an entry in delaysCs get 5 hundredths, which the loader stores as
// 50 ms.
QByteArray Animation(int frames, const std::vector<int>& delaysCs = {}, int width = 4, int height = 2)
{
    GifBuilder b(width, height);
    b.Netscape(0);
    for (int i = 0; i < frames; ++i) {
        b.Control(0, size_t(i) < delaysCs.size() ? delaysCs[size_t(i)] : 5);
        // The pixel value is also the grey level that FrameColour expects: frame 2 uses index 30
        // and shows as grey 30.
        b.Solid(0, 0, width, height, uint8_t(10 * (i + 1)));
    }
    return b.Trailer().Bytes();
}

// Gives each test an application object and a hook that records the text of every message box and
// closes it, so a failing load can be checked without blocking the run.
class ViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        // Every box is read and closed as soon as it runs.
        SetMsgBoxHook([this](QMessageBox& box) {
            messages.push_back(box.text().toStdString());
            // Queued, so the box is accepted by its own event loop once that is running.
            QMetaObject::invokeMethod(&box, "accept", Qt::QueuedConnection);
        });
    }
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { SetMsgBoxHook(nullptr); }

    // Loads bytes into a view without the busy cursor.
    static bool LoadInto(TGIFAnimate& view, const QByteArray& bytes)
    {
        view.ShowProgress = false;
        // QBuffer ignores setData while it is open, so the order is close, fill, reopen.
        view.GifData->close();
        view.GifData->setData(bytes);
        view.GifData->open(QIODevice::ReadOnly);
        return view.Load();
    }

    // Paints the view into a picture that starts filled with a marker colour.
    static QImage Render(TGIFAnimate& view, QSize size = {})
    {
        QImage image(size.isValid() ? size : view.size(), QImage::Format_ARGB32);
        // The marker is not a grey, so it can't equal any FrameColour, and a pixel that still has
        // it was not painted.
        image.fill(qRgb(1, 2, 3));
        // Empty render flags leave out the window background and child widgets, so only what
        // paintEvent draws reaches the image.
        view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    std::vector<std::string> messages;
};

// Checks the state right after a load. File delays of 0, 1 and 25 hundredths are stored as 0, 10
// and 250 ms; the zero is kept here and replaced only when a tick sets the timer.
TEST_F(ViewTest, LoadFillsTheFramesAndStartsPlaying)
{
    TGIFAnimate view;
    ASSERT_TRUE(LoadInto(view, Animation(3, {0, 1, 25})));
    EXPECT_TRUE(view.Active());
    EXPECT_TRUE(view.PlayTimer->isActive());
    ASSERT_EQ(view.FrameCount(), 3);
    EXPECT_EQ(view.Images[0]->Delay, 0);
    EXPECT_EQ(view.Images[1]->Delay, 10);
    EXPECT_EQ(view.Images[2]->Delay, 250);
    EXPECT_EQ(view.Images[0]->PeerFrame, -1);
    EXPECT_EQ(view.size(), QSize(4, 2));
    EXPECT_EQ(view.Images[2]->Bitmap.pixel(3, 1), FrameColour(2));
    EXPECT_TRUE(messages.empty());
}

// The first three inputs must fail with exactly one message, no frames and a view that is neither
// active nor loading. The damaged file is different: it loads successfully and keeps all three
// frames.
TEST_F(ViewTest, LoadFailuresShowTheirMessageAndKeepEarlierFrames)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
        int frames;
    };
    // Two good frames, then one whose code size no data can have.
    const std::string good = Animation(2).chopped(1).toStdString();
    GifBuilder::Frame bad;
    bad.width = 1;
    bad.height = 1;
    bad.pixels = {0};
    bad.minCodeSize = 12;
    bad.codeSize = 8;
    GifBuilder damaged(4, 2);
    // Drops the 13 bytes of signature and screen descriptor, since the builder has already written
    // its own, and keeps the two frames.
    damaged.Raw(good.substr(13)).Image(bad).Trailer();
    GifBuilder::Frame huge;
    // 60000 x 60000 is 3.6 billion pixels. The screen has the same size, so falling back to the
    // frame's extent does not get under the limit either. The load stops before any pixel is
    // decoded, so one pixel of data is enough.
    huge.width = huge.height = 60000;
    huge.pixels = {1};
    const Case cases[] = {
        {"not a GIF", QByteArray("hello world, not a picture"), "Bad format", 0},
        {"unknown version", QByteArray("GIF90a\x01\x00\x01\x00\x00\x00\x00", 13), "Unknown version", 0},
        {"picture too large", GifBuilder(60000, 60000).Image(huge).Trailer().Bytes(), "Picture too large to show whole", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // A fresh view for each case, so frames or flags from one failure can't hide in the next.
        TGIFAnimate view;
        EXPECT_FALSE(LoadInto(view, c.bytes));
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(view.FrameCount(), c.frames);
        EXPECT_FALSE(view.Active());
        EXPECT_FALSE(view.Loading);
    }
    // A damaged frame is shown with what could be decoded, as the compression run reads it.
    messages.clear();
    TGIFAnimate view;
    EXPECT_TRUE(LoadInto(view, damaged.Bytes()));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(view.FrameCount(), 3);
}

TEST_F(ViewTest, EventsThatRunDuringALoadFindAConsistentView)
{
    // With the busy cursor on, pending events run between frames: a leader's tick, a paint
    // of the loading view and a second load all arrive while frames are still coming in.
    TGIFAnimate leader, view;
    ASSERT_TRUE(LoadInto(leader, Animation(3)));
    // Stopped so that its timer can't tick by itself; the one tick in this test is made by hand
    // inside the load. Every leader frame is matched with follower frame 0, so that tick would
    // move the follower if loading did not prevent it.
    leader.SetActive(false);
    for (ImageItem* item : leader.Images) item->PeerFrame = 0;
    leader.Follower = &view;
    view.resize(4, 2);
    // Enough frames for the load to let events run before it is finished; the check that
    // seen.frames is below kFrames depends on this.
    constexpr int kFrames = 40;
    view.GifData->close();
    view.GifData->setData(Animation(kFrames));
    view.GifData->open(QIODevice::ReadOnly);
    view.ShowProgress = true;

    // The starting values are ones the checks below reject, such as secondLoad = true and
    // followerShown = -2, so a probe that never ran can't pass unnoticed.
    struct Seen {
        bool ran = false, loading = false, secondLoad = true;
        int frames = -1, followerShown = -2;
        int cursor = 0;
        QRgb painted = 0;
    } seen;
    // Queued before the load begins, so it can only run when Load itself processes events. It then
    // acts as a tick, a paint and a second load arriving in the middle.
    QMetaObject::invokeMethod(
        &leader,
        [&] {
            seen.ran = true;
            seen.loading = view.Loading;
            seen.frames = view.FrameCount();
            seen.cursor = Screen().Cursor();
            leader.OnTickTimer();
            seen.followerShown = view.ShownImage();
            seen.painted = Render(view).pixel(3, 1);
            seen.secondLoad = view.Load();
        },
        Qt::QueuedConnection);
    const int cursorBefore = Screen().Cursor();
    // Load is called directly because LoadInto would turn ShowProgress off, and with it the busy
    // cursor this test needs.
    ASSERT_TRUE(view.Load());

    ASSERT_TRUE(seen.ran) << "the load let no events run";
    EXPECT_TRUE(seen.loading);
    EXPECT_GE(seen.frames, 1);
    EXPECT_LT(seen.frames, kFrames) << "the events ran only after the load";
    // The busy cursor is one of twelve consecutive values starting at crClock1, and which one is
    // on at this moment doesn't matter.
    EXPECT_GE(seen.cursor, crClock1) << "no busy cursor while loading";
    EXPECT_LE(seen.cursor, crClock1 + 11);
    EXPECT_EQ(seen.followerShown, -1) << "the leader drove a view that was loading";
    EXPECT_EQ(seen.painted, FrameColour(0)) << "a paint during the load shows the first frame";
    EXPECT_FALSE(seen.secondLoad) << "a second load started inside the first";
    EXPECT_EQ(Screen().Cursor(), cursorBefore);
    EXPECT_FALSE(view.Loading);
    ASSERT_EQ(view.FrameCount(), kFrames);
    EXPECT_EQ(view.Images[kFrames - 1]->Bitmap.pixel(0, 0), FrameColour(kFrames - 1));
    EXPECT_TRUE(view.Active());
    EXPECT_TRUE(messages.empty());
}

// Follows a file through the view: saving with nothing loaded fails and creates no file, a missing
// file reports its name and leaves the loaded frames alone, and saving writes back exactly the
// bytes that were read.
TEST_F(ViewTest, FilesInAndOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("in.gif"), out = dir.filePath("out.gif"), missing = dir.filePath("missing.gif");
    const QByteArray bytes = Animation(2);
    {
        // The inner scope closes the file, which flushes it to disk before the view reads it.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TGIFAnimate view;
    view.ShowProgress = false;
    EXPECT_FALSE(view.SaveToFile(out)) << "nothing loaded yet";
    EXPECT_FALSE(QFile::exists(out));
    ASSERT_TRUE(view.LoadFromFile(in));
    EXPECT_FALSE(view.LoadFromFile(missing));
    EXPECT_EQ(messages, std::vector<std::string>{"Bad open for " + missing.toStdString()});
    EXPECT_EQ(view.FrameCount(), 2) << "the earlier picture stays";
    ASSERT_TRUE(view.SaveToFile(out));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_TRUE(view.Picture()->HasData());
    EXPECT_EQ(view.Picture()->Data(), bytes);
}

TEST_F(ViewTest, StoredDataLoadsTheView)
{
    TGIFAnimate view;
    view.ShowProgress = false;
    EXPECT_FALSE(view.Picture()->HasData());
    // SetData loads by itself: frames and playback are there without a call to Load.
    view.Picture()->SetData(Animation(3));
    EXPECT_EQ(view.FrameCount(), 3);
    EXPECT_TRUE(view.Active());
}

// Each tick shows CurImage, sets the timer to that frame's delay and moves CurImage on. The first
// tick shows frame 0 for 100 ms and leaves CurImage at 1; the third shows frame 2 and wraps
// CurImage to 0.
TEST_F(ViewTest, TickDelaysAndWrapAround)
{
    TGIFAnimate view;
    ASSERT_TRUE(LoadInto(view, Animation(3, {0, 1, 25})));
    // A delay of 0 is shown for 100 ms; 10 ms stays 10 ms.
    const int intervals[] = {100, 10, 250, 100};
    const int shown[] = {0, 1, 2, 0};
    for (int t = 0; t < 4; ++t) {
        view.OnTickTimer();
        EXPECT_EQ(view.ShownImage(), shown[t]) << t;
        EXPECT_EQ(view.PlayTimer->interval(), intervals[t]) << t;
        EXPECT_EQ(view.CurImage, (shown[t] + 1) % 3) << t;
    }
    // The timer's own signal runs the same handler.
    QMetaObject::invokeMethod(view.PlayTimer, "timeout", Qt::DirectConnection);
    // The fourth tick showed frame 0 and left CurImage at 1, so the signal must show frame 1.
    EXPECT_EQ(view.ShownImage(), 1);
}

TEST_F(ViewTest, PaintingWhilePlayingAdvancesAndStoppedShowsTheChosenFrame)
{
    TGIFAnimate view;
    ASSERT_TRUE(LoadInto(view, Animation(4)));
    // A tick outside a paint is painted on the next paint without moving on again.
    view.OnTickTimer();
    EXPECT_EQ(Render(view).pixel(0, 0), FrameColour(0));
    // Still 1: the tick already moved on, and the paint only caught up with the frame the tick had
    // asked for.
    EXPECT_EQ(view.CurImage, 1);
    // A paint request while playing shows the current frame and moves on.
    EXPECT_EQ(Render(view).pixel(0, 0), FrameColour(1));
    EXPECT_EQ(Render(view).pixel(0, 0), FrameColour(2));
    // The two paints showed frames 1 and 2 and each moved on by one, so frame 3 is next.
    EXPECT_EQ(view.CurImage, 3);
    // Stopping shows DefImageNum, not the frame that was on screen.
    view.SetActive(false);
    EXPECT_FALSE(view.PlayTimer->isActive());
    EXPECT_EQ(Render(view).pixel(0, 0), FrameColour(0));
    // Painted twice on purpose: a stopped view must not advance with each paint.
    EXPECT_EQ(Render(view).pixel(0, 0), FrameColour(0));
    // Starting again continues from the frame being shown.
    view.SetDefImageNum(3);
    EXPECT_EQ(Render(view).pixel(0, 0), FrameColour(3));
    view.SetActive(true);
    EXPECT_EQ(view.CurImage, 3);
    view.OnTickTimer();
    // Playback resumes with frame 3 itself; the tick shows it first and only then moves on.
    EXPECT_EQ(view.ShownImage(), 3);
}

// A single frame leaves Active true but has nothing to play: the timer stays off and a tick draws
// nothing, so ShownImage is still -1. A paint shows the picture all the same.
TEST_F(ViewTest, StillPictureDoesNotStartTheTimer)
{
    TGIFAnimate view;
    ASSERT_TRUE(LoadInto(view, Animation(1)));
    EXPECT_TRUE(view.Active());
    EXPECT_FALSE(view.PlayTimer->isActive());
    view.OnTickTimer();
    EXPECT_EQ(view.ShownImage(), -1);
    EXPECT_EQ(Render(view).pixel(0, 0), FrameColour(0));
}

TEST_F(ViewTest, EmptyAndDisabledViewsDrawNothing)
{
    TGIFAnimate empty;
    // Sized by hand, so that there are pixels in which unwanted drawing would show.
    empty.resize(4, 2);
    EXPECT_EQ(Render(empty).pixel(0, 0), qRgb(1, 2, 3));

    TGIFAnimate view;
    ASSERT_TRUE(LoadInto(view, Animation(3)));
    view.setEnabled(false);
    // Playing and stopped views choose their frame differently, so both are checked while
    // disabled.
    for (bool active : {true, false}) {
        view.SetActive(active);
        const QImage image = Render(view);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(1, 2, 3)) << active;
        // A direct call must respect the disabled state too and leave ShownImage at -1.
        view.DrawPicture(1);
        EXPECT_EQ(view.ShownImage(), -1);
    }
}

// Requests are clamped to the valid frames: with 10 frames, 100 becomes 9 and -3 becomes 0. A view
// without frames stays at 0.
TEST_F(ViewTest, DefImageNumStaysInsideTheFrames)
{
    TGIFAnimate view;
    ASSERT_TRUE(LoadInto(view, Animation(10)));
    const std::pair<int, int> cases[] = {{4, 4}, {100, 9}, {-3, 0}, {9, 9}, {0, 0}};
    for (auto [asked, got] : cases) {
        view.SetDefImageNum(asked);
        EXPECT_EQ(view.DefImageNum(), got) << asked;
    }
    TGIFAnimate empty;
    empty.SetDefImageNum(5);
    EXPECT_EQ(empty.DefImageNum(), 0);
}

// PeerFrame links the two views. A valid match moves the follower to that frame; -1 or a number
// outside the follower's frames leaves it where it is.
TEST_F(ViewTest, FollowerTakesTheMatchingFrame)
{
    TGIFAnimate leader, follower;
    ASSERT_TRUE(LoadInto(leader, Animation(10)));
    ASSERT_TRUE(LoadInto(follower, Animation(10)));
    leader.Follower = &follower;
    // Gives the follower a known position and a running timer, so the checks below can see the
    // leader move the one and stop the other.
    follower.OnTickTimer();  // follower now shows frame 0, next is 1
    leader.Images[0]->PeerFrame = 4;
    leader.Images[1]->PeerFrame = -1;
    leader.Images[2]->PeerFrame = 10;  // not below the follower's frame count
    // The leader shows its frame 0, whose match is 4. The follower shows 4 and has 5 as its next
    // frame, as after a tick of its own.
    leader.OnTickTimer();
    EXPECT_FALSE(follower.PlayTimer->isActive()) << "the leader drives the follower";
    EXPECT_EQ(follower.ShownImage(), 4);
    EXPECT_EQ(follower.CurImage, 5);
    // These ticks show leader frames 1 and 2, whose matches are -1 and 10; the follower has frames
    // 0 to 9, so neither is usable.
    for (int t = 1; t <= 2; ++t) {
        leader.OnTickTimer();
        EXPECT_EQ(follower.ShownImage(), 4) << "no matching frame: the follower stays";
        EXPECT_EQ(follower.CurImage, 5);
    }
    // Choosing a frame on the leader chooses its match on the follower.
    leader.Images[7]->PeerFrame = 2;
    leader.SetDefImageNum(7);
    EXPECT_EQ(follower.DefImageNum(), 2);
    // A follower that is loading is left alone.
    follower.Loading = true;
    leader.CurImage = 0;
    leader.OnTickTimer();
    EXPECT_EQ(follower.ShownImage(), 4);
    EXPECT_EQ(follower.CurImage, 5);
    follower.Loading = false;
    // Views following each other in a ring do not recurse without end.
    follower.Follower = &leader;
    // Closes the ring: leader frame 0 leads to follower frame 4, which leads back to leader frame
    // 0. Without the guard against re-entry the ticks would call each other until the stack ran
    // out.
    follower.Images[4]->PeerFrame = 0;
    leader.CurImage = 0;
    leader.OnTickTimer();
    EXPECT_EQ(leader.ShownImage(), 0);
}

// Assign takes over frames, delays, matches and settings. The view keeps its own raw GIF bytes,
// and its follower is cleared.
TEST_F(ViewTest, AssignCopiesFramesAndSettingsButNotTheData)
{
    TGIFAnimate source, view;
    ASSERT_TRUE(LoadInto(source, Animation(3, {7, 8, 9})));
    ASSERT_TRUE(LoadInto(view, Animation(2)));
    const QByteArray own = view.GifData->data();
    QObject notAView;
    // An object that is not a view, and null, must both leave the two frames in place.
    view.Assign(&notAView);
    view.Assign(nullptr);
    EXPECT_EQ(view.FrameCount(), 2);

    // The values set from here on differ from those the target view holds, so a setting that
    // Assign left out would show up below.
    source.Images[1]->PeerFrame = 6;
    source.SetZoomLevel(3);
    source.SetDefImageNum(2);
    source.CurImage = 1;
    source.LoopCount = 4;
    source.BackGroundColor = 0x123456;
    source.FileName = "anim.gif";
    source.ShowSlideFrame = true;
    source.SetActive(false);
    // Set only so that the check for a null Follower after Assign means something.
    view.Follower = &source;
    view.Assign(&source);
    ASSERT_EQ(view.FrameCount(), 3);
    EXPECT_EQ(view.Images[1]->Delay, 80);
    EXPECT_EQ(view.Images[1]->PeerFrame, 6);
    EXPECT_EQ(view.Images[2]->Bitmap.pixel(0, 0), FrameColour(2));
    EXPECT_EQ(view.Follower, nullptr);
    EXPECT_EQ(view.ZoomLevel(), 3);
    // The 4 x 2 picture at the copied zoom level 3, so the view's size follows the zoom as well.
    EXPECT_EQ(view.size(), QSize(12, 6));
    EXPECT_EQ(view.DefImageNum(), 2);
    EXPECT_EQ(view.CurImage, 1);
    EXPECT_EQ(view.LoopCount, 4);
    EXPECT_EQ(view.BackGroundColor, 0x123456u);
    EXPECT_EQ(view.FileName, "anim.gif");
    EXPECT_TRUE(view.ShowSlideFrame);
    EXPECT_FALSE(view.Active());
    EXPECT_EQ(view.GifData->data(), own);
    // The copy does not change when the source is cleared.
    source.Clear();
    EXPECT_EQ(view.Images[0]->Bitmap.pixel(0, 0), FrameColour(0));
}

TEST_F(ViewTest, ZoomLevels)
{
    TGIFAnimate view;
    ASSERT_TRUE(LoadInto(view, Animation(2)));
    // Stopped, so that painting keeps showing frame 0 instead of moving on.
    view.SetActive(false);
    // Levels below 1 are raised to 1.
    for (int z : {0, -2}) {
        view.SetZoomLevel(z);
        EXPECT_EQ(view.ZoomLevel(), 1) << z;
    }
    view.SetZoomLevel(3);
    EXPECT_EQ(view.size(), QSize(12, 6));
    const QImage image = Render(view);
    // The last pixel of the zoomed area, so the picture has to fill all of 12 x 6.
    EXPECT_EQ(image.pixel(11, 5), FrameColour(0));
    // A zoom whose picture is beyond what can be drawn fills the area and reports the size.
    std::vector<TGIFErrorInfo> errors;
    view.OnError = [&](TGIFErrorInfo* info) { errors.push_back(*info); };
    // The 4 x 2 picture would become 40,000,000 x 20,000,000. The zoom level is accepted as given,
    // the widget stops at Qt's largest size, and the failure is reported only when the view is
    // painted.
    view.SetZoomLevel(10'000'000);
    EXPECT_EQ(view.ZoomLevel(), 10'000'000);
    EXPECT_EQ(view.size(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Rendered into a small image, as one the size of the view would be far too large to allocate.
    const QImage failed = Render(view, QSize(8, 8));
    const QRgb window = view.palette().color(QPalette::Window).rgb();
    // The fill check proves something only if the window colour differs from the marker.
    ASSERT_NE(window, qRgb(1, 2, 3));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(failed.pixel(x, y), window) << x << "," << y << ": not filled";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Kind, 0);
    EXPECT_EQ(errors[0].Width, 40'000'000);
    EXPECT_EQ(errors[0].Height, 20'000'000);
}

TEST_F(ViewTest, StretchModes)
{
    struct Case {
        int w, h, cw, ch;
        QRect want;
    };
    const Case cases[] = {
        {100, 50, 300, 300, QRect(0, 0, 300, 150)},
        {50, 100, 300, 300, QRect(0, 0, 150, 300)},
        {200, 50, 300, 300, QRect(0, 0, 300, 75)},
        {100, 50, 300, 100, QRect(0, 0, 200, 100)},
        {100, 100, 300, 200, QRect(0, 0, 200, 200)},
        {0, 10, 300, 300, QRect()},
        // Sizes whose scale is not exact in binary: the fitting side still takes the client's.
        {1, 281, 300, 300, QRect(0, 0, 1, 300)},
        {281, 1, 300, 300, QRect(0, 0, 300, 1)},
        {1, 79, 1000, 700, QRect(0, 0, 8, 700)},
        {79, 1, 700, 1000, QRect(0, 0, 700, 8)},
        {3, 49, 1000, 700, QRect(0, 0, 42, 700)},
        {100, 49, 300, 100, QRect(0, 0, 204, 100)},
        {65535, 65534, 65535, 65535, QRect(0, 0, 65535, 65534)},
    };
    // The side that doesn't fit is rounded down: 3 x 49 in 1000 x 700 is limited by its height,
    // and 3 x 700 / 49 = 42.86 gives a width of 42.
    for (const Case& c : cases)
        EXPECT_EQ(TGIFAnimate::ProportionalRect(c.w, c.h, c.cw, c.ch), c.want) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
    // Every picture size up to the client's fills it along one side at least, never past it.
    for (const QSize client : {QSize(300, 300), QSize(1000, 700)})
        for (int w = 1; w <= 300; w += 1)
            for (int h = 1; h <= 300; h += 7) {
                const QRect r = TGIFAnimate::ProportionalRect(w, h, client.width(), client.height());
                // Compared for equality, because a scale rounded slightly low would leave the
                // fitting side one pixel short.
                const bool byWidth = r.width() == client.width(), byHeight = r.height() == client.height();
                ASSERT_TRUE(byWidth || byHeight) << w << "x" << h << " gives " << r.width() << "x" << r.height();
                ASSERT_LE(r.width(), client.width());
                ASSERT_LE(r.height(), client.height());
            }

    TGIFAnimate view;
    ASSERT_TRUE(LoadInto(view, Animation(1, {}, 100, 50)));
    view.SetShowType(stProportionalStretch);
    view.resize(300, 300);
    QImage image = Render(view);
    // 100 x 50 in 300 x 300 becomes 300 x 150, so this is the last pixel inside the picture and
    // (0, 150) is in the first row below it.
    EXPECT_EQ(image.pixel(299, 149), FrameColour(0));
    EXPECT_EQ(image.pixel(0, 150), qRgb(1, 2, 3)) << "the view does not erase outside the picture";
    view.SetShowType(stStretch);
    image = Render(view);
    EXPECT_EQ(image.pixel(299, 299), FrameColour(0));
    view.SetShowType(stNormal);
    // Going back to normal gives the view the picture's own size again in place of the 300 x 300
    // it was resized to.
    EXPECT_EQ(view.size(), QSize(100, 50));
}

// All three frames are black, so a pixel of another colour can only come from a dotted frame. The
// small frames lie in opposite corners, which keeps their marks apart.
TEST_F(ViewTest, SlideFrameMarksFramesSmallerThanThePicture)
{
    const QByteArray gif =
        GifBuilder(64, 64).Solid(0, 0, 64, 64, 0).Solid(2, 2, 4, 4, 0).Solid(60, 60, 2, 2, 0).Trailer().Bytes();
    TGIFAnimate view;
    // Must be set before loading, since the marks are drawn into the pictures while they are
    // composed.
    view.ShowSlideFrame = true;
    ASSERT_TRUE(LoadInto(view, gif));
    ASSERT_EQ(view.FrameCount(), 3);
    const QImage whole = view.Images[0]->Bitmap.ToImage();
    const QImage part = view.Images[1]->Bitmap.ToImage();
    const QImage next = view.Images[2]->Bitmap.ToImage();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(whole.pixel(x, y), qRgb(0, 0, 0)) << "no frame on a whole frame";
    // The walk starts at the frame's top left corner and inverts every other pixel: (2, 2) turns
    // white and (3, 2) stays black.
    EXPECT_EQ(part.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(part.pixel(3, 2), qRgb(0, 0, 0));
    EXPECT_EQ(part.pixel(4, 4), qRgb(0, 0, 0)) << "inside stays";
    EXPECT_EQ(part.pixel(1, 1), qRgb(0, 0, 0)) << "outside stays";
    // Each frame shows its own mark only.
    EXPECT_EQ(next.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(next.pixel(60, 60), qRgb(255, 255, 255));
    // Marking the third frame must not reach back into the second one, although the two pictures
    // may share tiles.
    EXPECT_EQ(part.pixel(60, 60), qRgb(0, 0, 0));
}

}  // namespace
