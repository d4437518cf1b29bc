// The bitmap scroll bar: layout and thumb placement, stepping driven by hand, dragging,
// and the link to a list or a text pane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include "kelvo/controls/sbarex.h"
#include "kelvo/support/cursors.h"
#include "paint_util.h"
#include "kelvo/controls/tests/mouse_events.h"

namespace {

// A widget and a link in one object, which is the form SetLinkToWin looks for. The test sets the
// fields directly and reads back what the bar has written.
class FakeList : public QWidget, public TSBarListLink {
public:
    int count = 0, rows = 0, current = -1;
    std::vector<int> set; // every SetCurrentItem
    int ItemCount() const override { return count; }
    int VisibleRows() const override { return rows; }
    int CurrentItem() const override { return current; }
    // Updates the current item and logs the call in one step, so a test can tell "set to the same
    // value" from "not called".
    void SetCurrentItem(int index) override { set.push_back(current = index); }
};

class FakeText : public QWidget, public TSBarTextLink {
public:
    int lines = 0, rows = 0, caret = 0;
    int LineCount() const override { return lines; }
    int VisibleRows() const override { return rows; }
    int CaretLine() const override { return caret; }
    void SetCaretLine(int line) override { caret = line; }
};

// Builds a vertical bar owned by parent. The kind is set before the size, because it decides which
// side is the length when AdjustControls lays out the buttons.
TSBarEx* Vertical(QWidget* parent, int height, int max = 100)
{
    auto* bar = new TSBarEx(parent);
    bar->SetKind(TSBarExOrientation::sbeVertical);
    bar->resize(15, height);
    bar->AdjustControls();
    bar->SetMax(max);
    return bar;
}

} // namespace

// The thumb travels over the length less three buttons: 199 - 45 = 154 pixels, so position 50 of
// 100 lies at 15 + 77. In the horizontal case 55 * 7 / 10 = 38.5 is cut to 38.
TEST(SBarEx, LayoutAndThumb)
{
    struct Case {
        const char* name;
        TSBarExOrientation kind;
        int length, max, position;
        QPoint thumb, forward;
    } cases[] = {
        {"vertical 199 at 0", TSBarExOrientation::sbeVertical, 199, 100, 0, {0, 15}, {0, 185}},
        {"vertical 199 at 50", TSBarExOrientation::sbeVertical, 199, 100, 50, {0, 15 + 77}, {0, 185}},
        {"vertical 199 at 100", TSBarExOrientation::sbeVertical, 199, 100, 100, {0, 169}, {0, 185}},
        {"vertical clamps above Max", TSBarExOrientation::sbeVertical, 199, 100, 250, {0, 169}, {0, 185}},
        {"horizontal 100 at 7 of 10", TSBarExOrientation::sbeHorizontal, 100, 10, 7, {15 + 38, 0}, {84, 0}},
        {"horizontal clamps below Min", TSBarExOrientation::sbeHorizontal, 100, 10, -3, {15, 0}, {84, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSBarEx bar;
        bar.SetKind(c.kind);
        // The widget is made square on purpose: AdjustControls must bring the side across the bar
        // back to 15.
        bar.resize(c.length, c.length);
        bar.AdjustControls();
        EXPECT_EQ(bar.size(), c.kind == TSBarExOrientation::sbeVertical ? QSize(15, c.length)
                                                                          : QSize(c.length, 15));
        // The range comes before the position, since SetPosition clamps to the limits valid at
        // that moment.
        bar.SetMax(c.max);
        bar.SetPosition(c.position);
        EXPECT_EQ(bar.Thumb()->pos(), c.thumb);
        EXPECT_EQ(bar.Thumb()->size(), QSize(15, 15));
        EXPECT_EQ(bar.ForwardButton()->pos(), c.forward);
        EXPECT_EQ(bar.BackButton()->pos(), QPoint(0, 0));
    }
}

TEST(SBarEx, RangeRules)
{
    TSBarEx bar;
    int changes = 0;
    // Counts only the calls that name the bar itself as the sender.
    bar.OnChange = [&](QObject* s) { changes += s == &bar; };
    bar.SetMax(-5); // not above Min: Max = Min + 1
    EXPECT_EQ(bar.Max(), 1);
    bar.SetMax(50);
    bar.SetMin(60); // not below Max: Min = Max - 1
    EXPECT_EQ(bar.Min(), 49);
    bar.SetMin(0);
    bar.SetPosition(10);
    bar.SetPosition(10); // unchanged: nothing happens
    // A count of 1 also shows that the range changes above raised no OnChange.
    EXPECT_EQ(changes, 1);
    bar.SetMax(INT_MAX);
    // Min cannot equal Max, so it becomes INT_MAX - 1. Computing Min + 1 from the requested value
    // instead would overflow.
    bar.SetMin(INT_MAX); // no overflow at the ends of the integer range
    EXPECT_EQ(bar.Min(), INT_MAX - 1);
    bar.SetPosition(INT_MAX);
    EXPECT_EQ(bar.Position(), INT_MAX);
}

// The press starts the real timer, but no event loop runs here, so the test makes each step itself
// through StepTick.
TEST(SBarEx, SteppingWhileHeld)
{
    QWidget form;
    TSBarEx* bar = Vertical(&form, 199);
    struct Case {
        const char* name;
        std::function<QWidget*()> target;
        QPoint at;
        int start, ticks, want, step;
    } cases[] = {
        {"back button, one per tick", [&] { return bar->BackButton(); }, {5, 5}, 5, 3, 2, -1},
        {"back button stops at Min", [&] { return bar->BackButton(); }, {5, 5}, 2, 6, 0, -1},
        {"forward button", [&] { return bar->ForwardButton(); }, {5, 5}, 98, 5, 100, +1},
        {"track below the thumb pages forward", [&] { return bar; }, {5, 180}, 0, 2, 50, +25},
        {"track below the thumb runs up to Max", [&] { return bar; }, {5, 180}, 0, 9, 100, +25},
        {"track above the thumb pages back", [&] { return bar; }, {5, 20}, 60, 1, 35, -25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position comes before the press, because the place of the thumb decides the
        // direction on the track. At 60 the thumb starts at 15 + 92 = 107, so a press at 20 pages
        // back; at 0 it ends before 30, so 180 pages forward.
        bar->SetPosition(c.start);
        QWidget* t = c.target();
        Mouse(*t, QEvent::MouseButtonPress, c.at);
        ASSERT_NE(bar->RepeatTimer(), nullptr);
        EXPECT_TRUE(bar->RepeatTimer()->isActive());
        EXPECT_EQ(bar->RepeatTimer()->interval(), 30);
        EXPECT_EQ(bar->Step(), c.step);
        EXPECT_EQ(bar->Position(), c.start) << "the first step waits for the first tick";
        // Extra ticks must stop at the limit: nine steps of 25 would give 225, and the position
        // stays at 100.
        for (int i = 0; i < c.ticks; ++i) bar->StepTick();
        EXPECT_EQ(bar->Position(), c.want);
        Mouse(*t, QEvent::MouseButtonRelease, c.at);
        EXPECT_FALSE(bar->RepeatTimer()->isActive());
    }

    // A failing change handler ends the stepping without the error going further.
    bar->SetPosition(50);
    bar->OnChange = [](QObject*) { throw std::runtime_error("change failed"); };
    Mouse(*bar->ForwardButton(), QEvent::MouseButtonPress, {5, 5});
    // Qt does not support exceptions leaving an event handler, so the tick has to catch the error
    // itself and stop the timer, or it would fail again every 30 ms.
    EXPECT_NO_THROW(bar->StepTick());
    EXPECT_FALSE(bar->RepeatTimer()->isActive());
}

// The new position is computed from c, the thumb's start plus the pointer movement, over the
// length less two buttons. For a move of -2, c = 13 lies within the first button and gives 0. At
// length 30 the divisor would be 0 and at 20 negative, so the position must stay at 40.
TEST(SBarEx, DraggingTheThumb)
{
    struct Case {
        const char* name;
        int length;
        int start;
        int moveBy; // pointer movement along the bar, grab at (5, 5)
        int want;
    } cases[] = {
        // thumb at 15, pointer 46 down: c = 61 of a 185-pixel track, 100 * 61 / 185
        {"down along the track", 215, 0, 46, 32},
        {"within the first button's length", 215, 0, -2, 0},
        {"back past the first button", 199, 50, -200, 0},
        {"beyond the end", 199, 50, 500, 100},
        {"no track: two buttons long", 30, 40, 10, 40},
        {"shorter than two buttons", 20, 40, -10, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        TSBarEx* bar = Vertical(&form, c.length);
        bar->SetPosition(c.start);
        TWebBtn* thumb = bar->Thumb();
        // The press fixes the grab point at (5, 5); later movement is measured against it.
        Mouse(*thumb, QEvent::MouseButtonPress, {5, 5});
        EXPECT_TRUE(bar->Dragging());
        // The drag cursor belongs to the whole screen, not to the bar, so the release must restore
        // it, as checked at the end.
        EXPECT_EQ(Screen().Cursor(), crDrag);
        // Built by hand because Mouse names the left button as the cause of the event, while a
        // move has no causing button and only reports the one held.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5 + c.moveBy), QPointF(5, 5 + c.moveBy),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(thumb, &move);
        EXPECT_EQ(bar->Position(), c.want);
        Mouse(*thumb, QEvent::MouseButtonRelease, {5, 5 + c.moveBy});
        EXPECT_FALSE(bar->Dragging());
        EXPECT_EQ(Screen().Cursor(), crDefault);
    }
}

TEST(SBarEx, LinkedWindows)
{
    QWidget form;
    // Linking takes the list's state; CallbackSynchr then writes nothing back.
    TSBarEx* bar = Vertical(&form, 199);
    auto* list = new FakeList;
    list->setParent(&form);
    list->count = 40;
    list->rows = 8;
    list->current = 12;
    // Linking pulls the list's state into the bar: 40 items give Max 39, the 8 visible rows become
    // the page size, and the current item becomes the position.
    bar->SetLinkToWin(list);
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 39);
    EXPECT_EQ(bar->PageSize, 8);
    EXPECT_EQ(bar->Position(), 12);
    EXPECT_TRUE(list->set.empty()) << "a reported state does not bounce back";

    // Moving the bar moves the list, never past its last item.
    bar->SetMax(60); // range not yet re-synchronised
    bar->SetPosition(60);
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // written.
    ASSERT_FALSE(list->set.empty());
    // The bar itself stands at 60, but the index passed on is limited to the item count less one.
    EXPECT_EQ(list->set.back(), 39);
    bar->SetPosition(5);
    EXPECT_EQ(list->current, 5);

    struct Case {
        const char* name;
        int position, count, rows, index;
        int min, max, want;
    } cases[] = {
        {"one item", 3, 1, 10, 0, 0, 1, 0},  // Min = Max = 0, widened by SetPosition to 0...1
        {"empty list", 3, 0, 10, -1, 0, -1, -1},
        {"count alone does not move the thumb", 7, 90, 10, 7, 0, 89, 7},
        {"negative index counts as 0", 7, 50, 10, -4, 0, 49, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave a narrowed range, down to Max -1 for the empty list, so it is
        // widened again before the start position is set.
        bar->SetMin(0);
        bar->SetMax(100);
        bar->SetPosition(c.position);
        // Setting the start position writes to the list as well. Clearing the log here leaves only
        // what CallbackSynchr might write.
        list->set.clear();
        bar->CallbackSynchr(c.count, c.rows, c.index);
        EXPECT_EQ(bar->Min(), c.min);
        EXPECT_EQ(bar->Max(), c.max);
        // For an empty list Max is 0 - 1 = -1 and the position follows it below Min, so -1 stands
        // for "no item".
        EXPECT_EQ(bar->Position(), c.want);
        EXPECT_EQ(bar->PageSize, c.rows);
        EXPECT_TRUE(list->set.empty());
    }

    // Without a link CallbackSynchr does nothing.
    TSBarEx* lone = Vertical(&form, 199);
    lone->SetPosition(3);
    // Arguments that would change a linked bar, so the unchanged values below show that the call
    // was ignored.
    lone->CallbackSynchr(1, 10, 0);
    EXPECT_EQ(lone->Max(), 100);
    EXPECT_EQ(lone->Position(), 3);

    // A text pane: lines and caret line.
    auto* text = new FakeText;
    text->setParent(&form);
    text->lines = 20;
    text->rows = 5;
    text->caret = 4;
    lone->SetLinkToWin(text);
    EXPECT_EQ(lone->Max(), 19);
    EXPECT_EQ(lone->Position(), 4);
    // Widening the range lets the bar go past the 20 lines; the caret still stops at the last one,
    // 19.
    lone->SetMax(100);
    lone->SetPosition(70);
    EXPECT_EQ(text->caret, 19);

    // A linked window that goes away unlinks itself.
    delete text;
    EXPECT_EQ(lone->LinkToWin(), nullptr);
    // Moving the bar now must not reach for the deleted window, yet the position still changes.
    lone->SetPosition(10);
    EXPECT_EQ(lone->Position(), 10);
}

TEST(SBarEx, PicturesReachTheButtonsWhenLoaded)
{
    auto pic = [](QColor c) { return TBitmap(test_util::Solid(15, 15, c)); };
    TSBarEx bar;
    bar.SetPictureUp(pic(Qt::red));
    bar.SetPictureUpActive(pic(Qt::green));
    bar.SetPictureThumb(pic(Qt::blue));
    bar.SetPictureDownActive(pic(Qt::yellow));
    EXPECT_TRUE(bar.BackButton()->PictureNormal().Empty()) << "not before Loaded";
    // Loaded is called by hand here; it copies the pictures stored in the bar to the three
    // buttons.
    bar.Loaded();
    EXPECT_EQ(bar.BackButton()->PictureNormal().Image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(bar.BackButton()->PictureActive().Image().pixelColor(0, 0), QColor(Qt::green));
    // The active picture serves twice, for the hovered and for the pressed state of a button.
    EXPECT_EQ(bar.BackButton()->PicturePress().Image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(bar.Thumb()->PictureNormal().Image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(bar.ForwardButton()->PicturePress().Image().pixelColor(0, 0), QColor(Qt::yellow));
    bar.SetPictureUp(pic(Qt::black)); // after loading: the bar's copy only
    EXPECT_EQ(bar.BackButton()->PictureNormal().Image().pixelColor(0, 0), QColor(Qt::red));
}
