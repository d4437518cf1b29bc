// The bitmap radio group: rows and columns, hit cells, selection by click, localised items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>

#include "kelvo/controls/webradio.h"
#include "kelvo/support/lang.h"
#include "kelvo/support/strlist.h"
#include "paint_util.h"

using test_util::At;
using test_util::Render;
using test_util::Solid;

namespace {

const int kRow = 14; // bitmap height, taller than the 9-pixel font's lines

// Bitmaps 10 x 14: checked red, unchecked blue, disabled gray.
void Skin(TWebRadio& r, int height, int columns, const QStringList& items)
{
    r.SetFont(test_util::PlainFont(9));
    r.SetColor(clWhite);
    r.SetCaption("Title");
    r.SetTextMargin(3);
    r.SetPictureChecked(TBitmap(Solid(10, kRow, Qt::red)));
    // The disabled picture is left unset; the selection test assigns its own.
    r.SetPictureUnchecked(TBitmap(Solid(10, kRow, Qt::blue)));
    r.SetItems(items);
    r.SetColumns(columns);
    r.resize(200, height);
}

void Press(QWidget& w, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    // One press is all these tests send, so selection has to happen on the press without waiting
    // for a release.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), b, b,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST(WebRadio, RowsAndColumns)
{
    TWebRadio probe;
    // The probe serves to measure the font that Skin gives each group; its height and its empty
    // list do not matter.
    Skin(probe, 10, 1, {});
    const QFontMetrics fm(probe.font());
    // The expected positions use kRow as the row pitch, which holds only while the bitmap is
    // taller than a text line.
    ASSERT_LT(fm.height(), kRow);
    const int y0 = fm.height() + 2; // below the title
    const QStringList items = {"one", "two", "three"};
    const int tw = fm.horizontalAdvance("three") + 3; // widest text + TextMargin
    // Left edge 2, bitmap 10, margin 3, then the widest text with its own margin. If "three" were
    // 20 wide, the second column would start at 2 + 10 + 3 + 23 = 38.
    const int col2 = 2 + 10 + 3 + tw;                 // left of the second column

    struct Case {
        const char* name;
        int height, columns;
        // Whole rows count: the 5 spare pixels in some heights are less than kRow and add none.
        // Items fill a column downwards before the next one starts, so with two rows and two
        // columns the third item is at the top of the second column.
        std::vector<QPoint> marks; // bitmap position per item; (-1, -1): not drawn
    } cases[] = {
        {"all in one column", y0 + 3 * kRow, 1, {{2, y0}, {2, y0 + kRow}, {2, y0 + 2 * kRow}}},
        {"two rows, one column", y0 + 2 * kRow + 5, 1, {{2, y0}, {2, y0 + kRow}, {-1, -1}}},
        {"two rows, two columns", y0 + 2 * kRow + 5, 2, {{2, y0}, {2, y0 + kRow}, {col2, y0}}},
        {"one row, one column", y0 + kRow + 5, 1, {{2, y0}, {-1, -1}, {-1, -1}}},
        {"one row, two columns", y0 + kRow + 5, 2, {{2, y0}, {col2, y0}, {-1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWebRadio r;
        Skin(r, c.height, c.columns, items);
        EXPECT_TRUE(r.Cells().empty()) << "no cells before the first paint";
        QImage img = Render(r);
        // Items that find no place still have an entry, which keeps the cell index equal to the
        // item index.
        ASSERT_EQ(r.Cells().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const TWebRadio::Cell& cell = r.Cells()[size_t(i)];
            const QPoint want = c.marks[size_t(i)];
            if (want.x() < 0) {
                // A zero Right marks an item that was not drawn.
                EXPECT_EQ(cell.Right, 0) << "item " << i << " has no cell";
                continue;
            }
            EXPECT_EQ(QPoint(cell.X, cell.Y), want) << "item " << i;
            EXPECT_EQ(At(img, want.x(), want.y()), clBlue) << "item " << i;
            // Left is 3 for items of the second column too, so their cells reach back across the
            // first column. Where cells overlap, the earlier item has to win, or clicks on the
            // first column would select from the second.
            EXPECT_EQ(cell.Left, 3);
            EXPECT_EQ(cell.Top, want.y());
            EXPECT_EQ(cell.Bottom, want.y() + kRow);
            // For a first-column text 20 wide this is 3 + 2 + 10 + 3 + 20 = 38. Right itself is
            // outside the cell, as the click tests show.
            EXPECT_EQ(cell.Right, 3 + want.x() + 10 + 3 + fm.horizontalAdvance(items[i]));
        }
    }

    // Without a title the items start at the top-left corner.
    TWebRadio bare;
    Skin(bare, 100, 1, items);
    bare.SetCaption("");
    Render(bare);
    // Removing the title also removes the left edge of 2, not just the height of the title line.
    EXPECT_EQ(QPoint(bare.Cells()[0].X, bare.Cells()[0].Y), QPoint(0, 0));
    EXPECT_EQ(bare.Cells()[1].Y, kRow);
}

TEST(WebRadio, SelectionByClick)
{
    TWebRadio probe;
    Skin(probe, 10, 1, {});
    const int y0 = QFontMetrics(probe.font()).height() + 2;

    struct Case {
        const char* name;
        int height, columns;
        // A function and not a point, because the cells it reads exist only after the group has
        // been painted.
        std::function<QPoint(const TWebRadio&)> where;
        Qt::MouseButton button;
        bool enabled;
        int index; // ItemIndex afterwards (starting at -1)
    } cases[] = {
        {"on the first item's text", y0 + 3 * kRow, 1,
         [](const TWebRadio& r) { return QPoint(r.Cells()[0].Right - 1, r.Cells()[0].Top); }, Qt::LeftButton, true, 0},
        {"on the third item's row", y0 + 3 * kRow, 1,
         [](const TWebRadio& r) { return QPoint(20, r.Cells()[2].Bottom - 1); }, Qt::LeftButton, true, 2},
        {"right of the texts", y0 + 3 * kRow, 1,
         [](const TWebRadio& r) { return QPoint(r.Cells()[0].Right, r.Cells()[0].Top); }, Qt::LeftButton, true, -1},
        {"on the title", y0 + 3 * kRow, 1, [](const TWebRadio&) { return QPoint(5, 2); }, Qt::LeftButton, true, -1},
        {"right of a short first-column text: the second column's item", y0 + kRow + 5, 2,
         [](const TWebRadio& r) { return QPoint(r.Cells()[0].Right + 1, r.Cells()[0].Top + 2); }, Qt::LeftButton, true, 1},
        {"right button", y0 + 3 * kRow, 1,
         [](const TWebRadio& r) { return QPoint(20, r.Cells()[1].Top); }, Qt::RightButton, true, -1},
        {"disabled", y0 + 3 * kRow, 1,
         [](const TWebRadio& r) { return QPoint(20, r.Cells()[1].Top); }, Qt::LeftButton, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWebRadio r;
        // The short first text beside a long second one leaves a gap in the two-column case. A
        // click in that gap misses the first cell but falls into the second, which starts at 3.
        Skin(r, c.height, c.columns, {"a", "a much longer item", "c"});
        Render(r); // the cells come from a paint
        // Disabling after the paint keeps the cells in place, so the press is refused for the
        // state and not for want of a cell.
        r.SetEnabled(c.enabled);
        const QPoint at = c.where(r);
        Press(r, at.x(), at.y(), c.button);
        EXPECT_EQ(r.ItemIndex(), c.index);
    }

    // Marks follow the selection; a disabled group shows its disabled picture everywhere.
    TWebRadio r;
    Skin(r, y0 + 3 * kRow, 1, {"a", "b", "c"});
    QImage img = Render(r);
    for (const auto& cell : r.Cells()) EXPECT_EQ(At(img, cell.X, cell.Y), clBlue);
    // Bitmaps end at column 11 and texts start at 2 + 10 + 3 = 15, so x = 20 hits the text.
    Press(r, 20, r.Cells()[1].Top);
    img = Render(r);
    EXPECT_EQ(At(img, r.Cells()[0].X, r.Cells()[0].Y), clBlue);
    EXPECT_EQ(At(img, r.Cells()[1].X, r.Cells()[1].Y), clRed);
    r.SetPictureDisabled(TBitmap(Solid(10, kRow, Qt::gray)));
    r.SetEnabled(false);
    img = Render(r);
    // The selected second item is included: when disabled, the selection no longer shows in the
    // bitmap.
    for (const auto& cell : r.Cells()) EXPECT_EQ(At(img, cell.X, cell.Y), QColorToColor(QColor(Qt::gray)));
}

TEST(WebRadio, NoSelectionOfItemsGoneSinceThePaint)
{
    ASSERT_TRUE(LoadLangLocale(9));
    TWebRadio probe;
    Skin(probe, 10, 1, {});
    const int y0 = QFontMetrics(probe.font()).height() + 2;

    struct Case {
        const char* name;
        // The cells date from the last paint while the items may have changed since. Without a
        // repaint the old cell is still there and the press must be checked against the item
        // count; after one, the item has no cell to hit.
        std::function<void(TWebRadio&)> change;
        int item; // whose old cell is clicked afterwards
    } cases[] = {
        {"items emptied, not painted since", [](TWebRadio& r) { r.SetItems({}); }, 0},
        {"items emptied and painted", [](TWebRadio& r) { r.SetItems({}); Render(r); }, 1},
        {"items emptied by the language file", [](TWebRadio& r) { r.SetLangLocale({"I=4999"}); }, 0},
        {"one item left, not painted since", [](TWebRadio& r) { r.SetItems({"a"}); }, 2},
        {"third item no longer fits", [&](TWebRadio& r) { r.resize(200, y0 + 2 * kRow + 5); Render(r); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWebRadio r;
        Skin(r, y0 + 3 * kRow, 1, {"a", "b", "c"});
        Render(r);
        ASSERT_EQ(r.Cells().size(), 3u);
        // A copy, because the change may repaint and rebuild the list, which would leave a
        // reference dangling.
        const TWebRadio::Cell old = r.Cells()[size_t(c.item)];
        c.change(r);
        Press(r, old.Left, old.Top);
        EXPECT_EQ(r.ItemIndex(), -1);
    }
}

TEST(WebRadio, ItemsFromTheLanguageFile)
{
    ASSERT_TRUE(LoadLangLocale(9));
    TWebRadio r;
    r.SetItems({"keep"});
    // "C" names the string for the caption and "I" the one for the items, each by its number in
    // the language file.
    r.SetLangLocale({"C=5040", "I=5022"});
    EXPECT_EQ(r.Caption(), LoadDynQStr(5040, InstOfLangRes));
    EXPECT_EQ(r.Items(), CommaTextToList(LoadDynQStr(5022, InstOfLangRes)));
    // Without this the comparison above would also pass if the string were missing and both lists
    // came out empty.
    EXPECT_EQ(r.Items().size(), 3);

    TWebRadio missing;
    missing.SetItems({"keep"});
    missing.SetLangLocale({"I=4999"}); // not in the file: the list empties
    EXPECT_TRUE(missing.Items().isEmpty());
    TWebRadio none;
    none.SetItems({"keep"});
    none.SetLangLocale({"C=5040"}); // no "I" entry: the items stay
    EXPECT_EQ(none.Items(), QStringList{"keep"});
}
