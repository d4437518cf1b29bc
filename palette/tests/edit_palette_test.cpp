// The palette editor on the offscreen platform, driven as the user would: mouse clicks on
// its cells and buttons while Execute shows it, message boxes answered by a hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include "kelvo/kelvo.h"
#include "palette/color_box.h"
#include "palette/edit_palette.h"
#include "palette/pal_file.h"

namespace {

// Delivers one event straight to the widget and returns when it has been handled. A negative x
// stands for the middle of the widget.
void Mouse(QWidget* w, QEvent::Type type, Qt::KeyboardModifiers mods = Qt::NoModifier, QPoint at = {-1, -1})
{
    if (at.x() < 0) at = QPoint(w->width() / 2, w->height() / 2);
    // Qt reports the buttons still down after the event, so a release of the only button holds
    // none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, mods);
    QApplication::sendEvent(w, &e);
}

void Click(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    Mouse(w, QEvent::MouseButtonPress, mods);
    Mouse(w, QEvent::MouseButtonRelease, mods);
}

// Follows the order in which Qt delivers a double-click: press, release, double-click, release.
// The single-click handling of the widget therefore runs first.
void DoubleClick(QWidget* w)
{
    Click(w);
    Mouse(w, QEvent::MouseButtonDblClick);
    Mouse(w, QEvent::MouseButtonRelease);
}

// Entries without a colour have a cell as well, a hidden one, so any index from 0 to 255 can be
// asked for.
QWidget* Cell(TEditPalette& e, int entry) { return e.Entries[entry].Box; }

// Message boxes shown while a test runs: their texts and icons; each is answered at once.
struct Boxes {
    std::vector<QString> texts;
    std::vector<QMessageBox::Icon> icons;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    Boxes()
    {
        // The hook captures this object, so the destructor has to take it away before the lists
        // are gone.
        SetMsgBoxHook([this](QMessageBox& box) {
            texts.push_back(box.text());
            icons.push_back(box.icon());
            // Fires once the box runs its event loop. With the box as context the timer dies with
            // it, and the answer is copied now, so a later change does not affect a box already
            // up. A box without the wanted button is closed anyway, or the test would hang.
            QTimer::singleShot(0, &box, [&box, a = answer] {
                if (QAbstractButton* b = box.button(a)) b->click();
                else box.done(0);
            });
        });
    }
    ~Boxes() { SetMsgBoxHook(nullptr); }
};

// Looks the text up by number, so the expectations do not depend on its wording.
QString Text(int id) { return LoadDynQStr(id, InstOfLangRes); }

// The factor copies v into all three bytes: Grey(100) is 0x646464. v must stay within 0 to 255, or
// it carries into the next byte.
uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

// Shows the editor with these colours; `user` runs once it is up, then OK (or Cancel) is
// clicked unless the user already closed it. Returns Execute's result.
struct Session {
    // Declared before the editor, which is its child: members are destroyed in reverse order, so
    // the editor leaves its parent before the parent would try to delete it.
    QWidget main;
    TEditPalette editor{&main};
    Session()
    {
        // A known position and size, from which the centring test works out where the editor must
        // appear.
        main.setGeometry(100, 100, 800, 600);
        main.show();
    }
    int Run(const std::vector<uint32_t>& colours, std::vector<uint32_t> usage, bool lockFirst,
            const std::function<void(TEditPalette&)>& user, bool ok = true)
    {
        std::vector<uint8_t> pal;
        for (uint32_t c : colours) pal.insert(pal.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        // The model copies 256 counts whatever the number of colours; the ones not given become 0.
        usage.resize(256);
        bool ran = false;
        // Queued before Execute, which blocks, and run by the event loop inside it. The references
        // captured stay valid because Execute does not return until the form is closed.
        QTimer::singleShot(0, &editor, [&] {
            ran = true;
            // Noted while the form is up, since it is hidden again by the time Execute returns.
            seenVisible = editor.isVisible();
            seenPos = editor.pos();
            user(editor);
            if (editor.isVisible()) Click(ok ? editor.webExit : editor.webCancel);
        });
        const int result = editor.Execute(pal.data(), int(colours.size()), usage.data(), lockFirst);
        // Without this a form that closed before the timer fired would let every check inside user
        // be skipped in silence.
        EXPECT_TRUE(ran);
        return result;
    }
    bool seenVisible = false;
    QPoint seenPos;
};

}  // namespace

TEST(EditPalette, ExecuteShowsTheFormOverTheMainWindowAndReturnsItsResult)
{
    Session s;
    EXPECT_EQ(s.Run({Grey(0), Grey(100)}, {}, false, [](TEditPalette&) {}, true), QDialog::Accepted);
    EXPECT_TRUE(s.seenVisible);
    // Centred on the main window: its corner at 100, 100 plus half of what its 800 x 600 leaves
    // around the editor.
    EXPECT_EQ(s.seenPos, QPoint(100 + (800 - s.editor.width()) / 2, 100 + (600 - s.editor.height()) / 2));
    EXPECT_EQ(s.editor.webExit->y() + s.editor.webExit->height(), s.editor.height() - 3);
    EXPECT_EQ(s.Run({Grey(0), Grey(100)}, {}, false, [](TEditPalette&) {}, false), QDialog::Rejected);
    // WebBtn2 closes the form by itself, so the OK click of the session is skipped and the result
    // is that of a cancel.
    EXPECT_EQ(s.Run({Grey(0)}, {}, false, [](TEditPalette& e) { Click(e.WebBtn2); }, true), QDialog::Rejected);
    EXPECT_FALSE(s.editor.isVisible());
}

TEST(EditPalette, ToleranceTwentyJoinsColoursUpToEightyEightApart)
{
    EXPECT_EQ(PaletteModel::Threshold(20), 88);
    struct Case { int grey; int distance; bool merges; };
    // The distance between two greys is their difference times the square root of 3: 50 gives
    // 86.6, 51 gives 88.3 and 52 gives 90.1. In whole numbers 51 just reaches the limit of 20 x
    // 442 / 100 = 88, and 52 is past it. White is far from all of them and stays as a separate
    // colour.
    for (const Case& c : {Case{50, 86, true}, Case{51, 88, true}, Case{52, 90, false}}) {
        SCOPED_TRACE(c.grey);
        Session s;
        // Black has the highest use, so a merge must go from entry 1 into entry 0.
        s.Run({Grey(0), Grey(c.grey), Grey(255)}, {3, 1, 1}, false, [&](TEditPalette& e) {
            EXPECT_EQ(e.Bound->text(), "20");
            Click(e.btnAutoMerge);
            EXPECT_EQ(e.Name->Caption(), QString::number(c.merges ? 2 : 3) + Text(5062));
        });
        const std::vector<uint32_t> kept = s.editor.KeptColors();
        EXPECT_EQ(kept.size(), c.merges ? 2u : 3u);
        EXPECT_EQ(s.editor.Entries[1].State, c.merges ? psRemoved : psNormal);
        if (c.merges) {
            EXPECT_EQ(s.editor.Entries[1].MergedInto, 0);
        }
    }
}

TEST(EditPalette, AutomaticMergeIsOneGreedyPassIntoTheMostUsedColour)
{
    // A, B, C 80 apart along red: A's group is A and B (C is 160 from A).
    const std::vector<uint32_t> abc = {0x000000, 0x000050, 0x0000A0};
    struct Case { const char* name; std::vector<uint32_t> usage; std::vector<uint32_t> kept; int mergedB, mergedC; };
    // With A used most, B is gone before its turn to lead, so nothing reaches C. With B used most,
    // A is removed but B survives and leads next, taking C at 80. Equal use keeps A, because a
    // later member has to be used strictly more. A merged index equal to the entry's own means
    // that it was not merged.
    const Case cases[] = {
        {"A used most: B goes into A, C stays", {5, 1, 1}, {0x000000, 0x0000A0}, 0, 2},
        {"B used most: A goes into B, which then takes C", {1, 5, 1}, {0x000050}, 1, 1},
        {"C used most of B and C: B's group goes into C", {1, 5, 9}, {0x0000A0}, 2, 2},
        {"equal use: the earliest of a group stays", {1, 1, 1}, {0x000000, 0x0000A0}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // The tolerance is still the 20 that a new editor starts with, so the limit is 88: 80
        // joins and 160 does not.
        s.Run(abc, c.usage, false, [](TEditPalette& e) { e.AutoMergeColors(); });
        EXPECT_EQ(s.editor.KeptColors(), c.kept);
        EXPECT_EQ(s.editor.Entries[1].MergedInto, c.mergedB);
        EXPECT_EQ(s.editor.Entries[2].MergedInto, c.mergedC);
    }
}

TEST(EditPalette, ToleranceSpinRunsFromOneToAHundred)
{
    Session s;
    s.Run({Grey(0), Grey(1)}, {}, false, [](TEditPalette& e) {
        struct Step { bool up; const char* before; const char* after; };
        // Both ends wrap round: down from 1 gives 100 and up from 100 gives 1. The steps next to
        // the ends, 99 up and 2 down, must stop there without wrapping.
        const Step steps[] = {{true, "20", "21"}, {false, "21", "20"}, {false, "1", "100"},
                              {true, "100", "1"}, {true, "99", "100"}, {false, "2", "1"}};
        for (const Step& st : steps) {
            e.Bound->setText(st.before);
            // The cast gives both branches one common type.
            Click(st.up ? static_cast<QWidget*>(e.WebUpDn1->UpButton()) : e.WebUpDn1->DownButton());
            EXPECT_EQ(e.Bound->text(), st.after) << st.before << (st.up ? " up" : " down");
        }
        // Read-only concerns typing; setText from code still works, which the steps above rely on.
        EXPECT_TRUE(e.Bound->isReadOnly());
        e.Bound->setText("37");
    });
    // The tolerance stays from one run to the next.
    s.Run({Grey(0), Grey(1)}, {}, false, [](TEditPalette& e) { EXPECT_EQ(e.Bound->text(), "37"); });
}

TEST(EditPalette, CtrlClicksSelectWithOneTarget)
{
    Session s;
    s.Run({Grey(0), Grey(40), Grey(80), Grey(120), Grey(160)}, {}, false, [](TEditPalette& e) {
        // One digit per entry, the number of its state: 0 removed, 1 normal, 2 selected, 3 target.
        auto states = [&] {
            std::string st;
            for (int i = 0; i < 5; ++i) st += char('0' + e.Entries[i].State);
            return st;
        };
        Click(Cell(e, 1));  // without Ctrl: only its components
        EXPECT_EQ(states(), "11111");
        EXPECT_EQ(e.Red->Caption(), "40");
        for (int i : {1, 2, 3}) Click(Cell(e, i), Qt::ControlModifier);
        EXPECT_EQ(states(), "12231");  // the last one clicked is the target
        Click(Cell(e, 3), Qt::ControlModifier);  // the target drops out: the first selected takes over
        EXPECT_EQ(states(), "13211");
        Click(Cell(e, 2), Qt::ControlModifier);  // a selected one drops out
        EXPECT_EQ(states(), "13111");
        // Entry 1 was the target and drops to selected as 4 takes over.
        Click(Cell(e, 4), Qt::ControlModifier);
        EXPECT_EQ(states(), "12113");
        Click(e.btnUnselect);
        EXPECT_EQ(states(), "11111");
        // 0 is clicked last and so becomes the target, although 4 was selected first: the merge
        // goes by click order, not by index.
        for (int i : {4, 0}) Click(Cell(e, i), Qt::ControlModifier);
        Click(e.btnMergeColors);
        EXPECT_EQ(states(), "11110");  // 4 went into the target, 0
        EXPECT_EQ(e.Entries[4].MergedInto, 0);
        EXPECT_EQ(e.Name->Caption(), "4" + Text(5062));
    });
}

TEST(EditPalette, CellsArePaintedByTheirState)
{
    Session s;
    // Three equal colours, so whatever differs between the cells comes from their state alone.
    s.Run({0x204060, 0x204060, 0x204060}, {}, false, [](TEditPalette& e) {
        Click(Cell(e, 1), Qt::ControlModifier);
        Click(Cell(e, 2), Qt::ControlModifier);  // 1 selected, 2 the target
        struct Case { int entry; QRgb outline; QPoint mark; QPoint plain; };
        const Case cases[] = {
            {0, qRgb(255, 102, 102), {5, 5}, {5, 5}},
            {1, qRgb(255, 0, 0), {5, 5}, {5, 2}},  // crossed: the diagonals meet in the middle
            {2, qRgb(0, 255, 0), {6, 3}, {3, 3}},  // a plus through the centre
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.entry);
            const QImage img = Cell(e, c.entry)->grab().toImage();
            ASSERT_EQ(img.size(), QSize(12, 12));
            // The four corners and a point on the top edge show that the outline runs along the
            // border of the 12 x 12 cell.
            for (QPoint edge : {QPoint(0, 0), QPoint(11, 0), QPoint(0, 11), QPoint(11, 11), QPoint(6, 0)})
                EXPECT_EQ(img.pixel(edge) & 0xFFFFFF, c.outline & 0xFFFFFF) << edge.x() << "," << edge.y();
            // The model keeps red in the low byte and QImage in the high one, so 0x204060 is read
            // back as 0x604020. The mask removes the alpha byte.
            EXPECT_EQ(img.pixel(c.plain) & 0xFFFFFF, 0x604020u);  // the entry's own colour
            // Entry 0 is unselected and carries no mark to look for.
            if (c.entry > 0) {
                EXPECT_NE(img.pixel(c.mark) & 0xFFFFFF, 0x604020u);
            }
        }
    });
}

TEST(EditPalette, ALockedFirstEntryIsNeverTouched)
{
    Session s;
    Boxes boxes;
    // Black and grey 10 are only about 17 apart, well within the limit of 88, so just the lock
    // keeps entry 0 out of the automatic merge.
    s.Run({Grey(0), Grey(10), Grey(20), Grey(200)}, {1, 1, 9, 1}, true, [](TEditPalette& e) {
        Click(Cell(e, 0), Qt::ControlModifier);
        EXPECT_EQ(e.Entries[0].State, psNormal);
        e.AutoMergeColors();
        // Entry 1 has been merged away by now; the event still reaches its hidden cell, but a
        // removed entry does not change state. Only 2 becomes selected, as the target.
        for (int i : {1, 2}) Click(Cell(e, i), Qt::ControlModifier);
        Click(Cell(e, 0), Qt::ControlModifier);
    });
    // One message for each of the two Ctrl-clicks on entry 0.
    ASSERT_EQ(boxes.texts.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(boxes.texts[k], Text(5067));
        EXPECT_EQ(boxes.icons[k], QMessageBox::Critical);
    }
    // 0 stays itself; 1 joined 2, the more used; 200 is far from both.
    EXPECT_EQ(s.editor.KeptColors(), (std::vector<uint32_t>{Grey(0), Grey(20), Grey(200)}));
    // Its own index: not merged.
    EXPECT_EQ(s.editor.Entries[0].MergedInto, 0);
    EXPECT_EQ(s.editor.Entries[2].State, psTarget);  // the last Ctrl-click on 0 changed nothing
}

TEST(EditPalette, MergesThatCannotBeDoneSayWhyAndChangeNothing)
{
    struct Case { const char* name; std::vector<int> clicks; int text; QMessageBox::Icon icon; };
    // A merge needs two selected colours, and one more outside the selection. One click fails the
    // first rule; all three clicked fail the second, as 3 - 3 leaves 0.
    const Case cases[] = {
        {"nothing selected", {}, 5068, QMessageBox::Warning},
        {"one colour", {1}, 5068, QMessageBox::Warning},
        {"every colour", {0, 1, 2}, 5069, QMessageBox::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        Boxes boxes;
        s.Run({Grey(0), Grey(1), Grey(2)}, {}, false, [&](TEditPalette& e) {
            for (int i : c.clicks) Click(Cell(e, i), Qt::ControlModifier);
            Click(e.btnMergeColors);
        });
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], Text(c.text));
        EXPECT_EQ(boxes.icons[0], c.icon);
        // A refusal must not remove anything, not even the colours that were selected.
        EXPECT_EQ(s.editor.CountColors(), 3);
    }
}

TEST(EditPalette, UndoBringsBackMergedColoursButKeepsChangedOnes)
{
    Session s;
    int asked = 0;
    // Stands in for the colour dialog: it checks the colour offered, then answers with one whose
    // three components differ, so that swapped channels would show.
    s.editor.ChooseColor = [&](QColor& c) {
        ++asked;
        EXPECT_EQ(c, QColor(80, 80, 80));  // preset to the entry's colour
        c = QColor(1, 2, 3);
        return true;
    };
    s.Run({Grey(0), Grey(40), Grey(80), Grey(255)}, {}, false, [&](TEditPalette& e) {
        DoubleClick(Cell(e, 2));
        // Red 1, green 2 and blue 3, with red in the low byte.
        EXPECT_EQ(e.Entries[2].Color(), 0x030201u);
        EXPECT_EQ(e.Green->Caption(), "2");
        // Entry 1 is the target, so entry 0 disappears by hand. The automatic merge then joins the
        // changed entry 2 to it, about 66 away, which gives Undo both kinds of merge to take back.
        for (int i : {0, 1}) Click(Cell(e, i), Qt::ControlModifier);
        Click(e.btnMergeColors);
        e.AutoMergeColors();
        ASSERT_LT(e.CountColors(), 4);
        Click(e.btnUndo);
        EXPECT_EQ(e.Name->Caption(), "4" + Text(5062));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(e.Entries[i].State, psNormal);
            EXPECT_EQ(e.Entries[i].MergedInto, i);
            EXPECT_TRUE(Cell(e, i)->isVisible());
        }
    });
    EXPECT_EQ(asked, 1);
    // All four are back, but entry 2 has its new colour and not the grey 80 it was loaded with.
    EXPECT_EQ(s.editor.KeptColors(), (std::vector<uint32_t>{Grey(0), Grey(40), 0x030201u, Grey(255)}));

    // A cancelled colour dialog changes nothing.
    s.editor.ChooseColor = [](QColor&) { return false; };
    s.Run({Grey(7)}, {}, false, [](TEditPalette& e) { DoubleClick(Cell(e, 0)); });
    EXPECT_EQ(s.editor.Entries[0].Color(), Grey(7));
}

TEST(EditPalette, OkWithShowNextTimeClearedSwitchesManualCorrectionOff)
{
    struct Case { bool clear, ok, switchedOff; };
    // Both conditions are needed: clearing the box and then cancelling must not switch anything
    // off, nor must OK with the box still ticked.
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "cleared " << c.clear << ", OK " << c.ok);
        Session s;
        int calls = 0;
        s.editor.OnShowNextTimeCleared = [&] { ++calls; };
        s.Run({Grey(0), Grey(9)}, {}, false, [&](TEditPalette& e) {
            // Execute ticks the box at the start of each run, so clearing it here is one click.
            EXPECT_TRUE(e.cbxShowNextTime->Checked());
            if (c.clear) Click(e.cbxShowNextTime);
            EXPECT_EQ(e.cbxShowNextTime->Checked(), !c.clear);
        }, c.ok);
        EXPECT_EQ(calls, c.switchedOff ? 1 : 0);
        // The next run ticks it again.
        s.Run({Grey(0)}, {}, false, [](TEditPalette& e) { EXPECT_TRUE(e.cbxShowNextTime->Checked()); });
    }
}

TEST(EditPalette, TwelveColoursSortedDarkestFirstFillTheFirstRow)
{
    const std::vector<int> greys = {200, 10, 150, 90, 255, 0, 30, 120, 60, 180, 220, 45};
    std::vector<uint32_t> colours;
    for (int g : greys) colours.push_back(Grey(g));
    colours[3] = 0x00FF00;  // brightness 85, between 60 and 90
    Session s;
    s.Run(colours, {}, false, [&](TEditPalette& e) {
        ASSERT_TRUE(e.cbxSortByColor->Checked());
        // Entry numbers from dark to light; their brightness is 0, 10, 30, 45, 60, 85, 120, 150,
        // 180, 200, 220 and 255.
        const std::vector<int> expected = {5, 1, 6, 11, 8, 3, 7, 2, 9, 0, 10, 4};
        for (size_t p = 0; p < expected.size(); ++p) {
            QWidget* cell = Cell(e, expected[p]);
            EXPECT_EQ(cell->pos(), TEditPalette::CellPosition(int(p), 0)) << p;
            // Spelled out beside CellPosition, so that a change to that formula is noticed. The
            // twelfth cell sits at 8 + 13 x 11 = 151.
            EXPECT_EQ(cell->pos(), QPoint(8 + 13 * int(p), 26)) << p;
            EXPECT_TRUE(cell->isVisible());
        }
        // Unsorted, index order; a merged colour leaves no gap.
        Click(e.cbxSortByColor);
        ASSERT_FALSE(e.cbxSortByColor->Checked());
        // 3 is the target and 2 vanishes, so entry 3 moves up from the fourth place to the third.
        for (int i : {2, 3}) Click(Cell(e, i), Qt::ControlModifier);
        Click(e.btnMergeColors);
        const std::vector<int> shown = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        for (size_t p = 0; p < shown.size(); ++p) EXPECT_EQ(Cell(e, shown[p])->pos(), QPoint(8 + 13 * int(p), 26)) << p;
        EXPECT_FALSE(Cell(e, 2)->isVisible());
        // Entries past the twelve colours have cells, which must stay hidden.
        for (int i = 12; i < 256; ++i) EXPECT_FALSE(Cell(e, i)->isVisible()) << i;
    });
    // The sort box keeps its state to the next run.
    s.Run(colours, {}, false, [](TEditPalette& e) { EXPECT_FALSE(e.cbxSortByColor->Checked()); });
}

TEST(EditPalette, AFullPaletteFillsTheGrid)
{
    std::vector<uint32_t> colours;
    // Red rises while blue falls, giving 256 different colours. Their sum is 255 each time, so all
    // have brightness 85 and sorting would keep index order too.
    for (int k = 0; k < 256; ++k) colours.push_back(uint32_t(k) | uint32_t(255 - k) << 16);
    Session s;
    s.Run(colours, {}, false, [](TEditPalette& e) {
        Click(e.cbxSortByColor);  // index order
        // The first cell, one in the second row and the last: entry 17 is in column 1, row 1, at
        // 21, 39, and entry 255 in column 15, row 15, at 203, 221.
        for (int i : {0, 17, 255}) EXPECT_EQ(Cell(e, i)->pos(), QPoint(8 + 13 * (i % 16), 26 + 13 * (i / 16))) << i;
        EXPECT_EQ(e.Name->Caption(), "256" + Text(5062));
        Click(e.cbxSortByColor);
    });
}

TEST(EditPalette, TheBackgroundDragsTheForm)
{
    Session s;
    s.Run({Grey(0)}, {}, false, [](TEditPalette& e) {
        // The Name label lies on the background and has to act as a handle just like it.
        for (QWidget* handle : {static_cast<QWidget*>(e.BackGr), static_cast<QWidget*>(e.Name)}) {
            const QPoint before = e.pos();
            Mouse(handle, QEvent::MouseButtonPress, Qt::NoModifier, {5, 5});
            EXPECT_EQ(Screen().Cursor(), int(crDrag));
            // From 5, 5 to 25, 15 within the handle: the whole gesture, release included, must
            // shift the form by 20, 10 once.
            Mouse(handle, QEvent::MouseMove, Qt::NoModifier, {25, 15});
            Mouse(handle, QEvent::MouseButtonRelease, Qt::NoModifier, {25, 15});
            EXPECT_EQ(e.pos(), before + QPoint(20, 10));
            EXPECT_EQ(Screen().Cursor(), int(crDefault));
        }
        // A button held down shows the pressed hand and drags nothing.
        const QPoint before = e.pos();
        Mouse(e.btnUndo, QEvent::MouseButtonPress);
        EXPECT_EQ(Screen().Cursor(), int(crHandPressed));
        Mouse(e.btnUndo, QEvent::MouseButtonRelease);
        EXPECT_EQ(Screen().Cursor(), int(crDefault));
        EXPECT_EQ(e.pos(), before);
    });
}

// The palette files from the editor's buttons.
class EditPaletteFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/ombrelt-edit-palette-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Two dots in the name, so the tests can see that only the last extension is replaced.
        s.editor.SourceName = [this] { return QString::fromStdString(dir_ + "/picture.test.gif"); };
        // Records what the editor asks for and returns the name prepared by the test; an empty one
        // means cancelled.
        s.editor.AskFileName = [this](bool save, const QString& folder, const QString& name, const QString& filter) {
            asked.push_back({save, folder, name, filter});
            return answer;
        };
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // A file that cannot be opened reads as an empty vector.
    static std::vector<uint8_t> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& path, const std::vector<uint8_t>& b)
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the next step opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }

    struct Ask { bool save; QString folder, name, filter; };
    std::vector<Ask> asked;
    QString answer;
    std::string dir_;
    // Declared last and therefore destroyed first, before the members that the editor's callbacks
    // refer to.
    Session s;
};

TEST_F(EditPaletteFiles, DialogsStartBesideThePictureWithItsNameAndThePaletteFilter)
{
    answer.clear();  // both cancelled: nothing happens
    Boxes boxes;
    s.Run({Grey(0), Grey(1)}, {}, false, [](TEditPalette& e) {
        Click(e.btnSavePalette);
        Click(e.btnLoadPalette);
    });
    // In click order: the save dialog first, then the load dialog.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_FALSE(asked[1].save);
    for (const Ask& a : asked) {
        EXPECT_EQ(a.folder, QString::fromStdString(dir_));
        EXPECT_EQ(a.name, "picture.test.pal");
        EXPECT_EQ(a.filter, PalDialogFilter(Text(5066)));
        // The part before the first bar is the description of the first filter.
        EXPECT_TRUE(a.filter.startsWith(Text(5066).section('|', 0, 0))) << a.filter.toStdString();
        EXPECT_TRUE(a.filter.contains("*.pal"));
    }
    EXPECT_TRUE(boxes.texts.empty());
    // Descriptions and patterns alternate between the bars. A description that already names its
    // pattern is taken as it is; in the next check the pattern is missing and is added in
    // brackets.
    EXPECT_EQ(PalDialogFilter("Palette files (*.pal)|*.pal|All files (*.*)|*.*"),
              "Palette files (*.pal);;All files (*.*)");
    EXPECT_EQ(PalDialogFilter("Palettes|*.pal"), "Palettes (*.pal)");
}

TEST_F(EditPaletteFiles, SavingAsksBeforeReplacingAndWritesEveryEntry)
{
    const std::string path = dir_ + "/saved.pal";
    answer = QString::fromStdString(path);
    // Three bytes that no palette file could consist of, so an untouched file is easy to tell from
    // a written one.
    Write(path, {1, 2, 3});
    const std::vector<uint32_t> colours = {Grey(0), Grey(5), Grey(10), Grey(250)};
    // No comes first: it must find the three bytes and leave them there, for Yes to replace.
    for (auto reply : {QMessageBox::No, QMessageBox::Yes}) {
        // New for each pass, so the count of one message below is for this pass alone.
        Boxes boxes;
        boxes.answer = reply;
        s.Run(colours, {}, false, [](TEditPalette& e) {
            // Merges entry 1 into 2 before saving. The file must still hold four colours, since it
            // takes every entry and not just the surviving ones.
            for (int i : {1, 2}) Click(Cell(e, i), Qt::ControlModifier);
            Click(e.btnMergeColors);
            Click(e.btnSavePalette);
        });
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.icons[0], QMessageBox::Question);
        EXPECT_EQ(boxes.texts[0], Text(5065).replace("%s", QString::fromStdString(path)));
        if (reply == QMessageBox::No)
            EXPECT_EQ(Read(path), (std::vector<uint8_t>{1, 2, 3}));
        else
            EXPECT_EQ(Read(path), PalFileBytes(colours));  // the merged colour too
    }
    // A new name is written without a question.
    std::remove(path.c_str());
    Boxes boxes;
    s.Run(colours, {}, false, [](TEditPalette& e) { Click(e.btnSavePalette); });
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(Read(path), PalFileBytes(colours));
}

TEST_F(EditPaletteFiles, SavingWhereNoFileCanBeMadeSaysSo)
{
    // The folder is missing, so the file cannot be created and there is nothing to ask about
    // replacing.
    answer = QString::fromStdString(dir_ + "/no-such-folder/saved.pal");
    Boxes boxes;
    s.Run({Grey(0)}, {}, false, [](TEditPalette& e) { Click(e.btnSavePalette); });
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.icons[0], QMessageBox::Critical);
    // Only the path is compared, not the words around it.
    EXPECT_TRUE(boxes.texts[0].contains("no-such-folder/saved.pal"));
}

TEST_F(EditPaletteFiles, LoadingTakesTheFileOrChangesNothing)
{
    const std::vector<uint32_t> table = {Grey(0), Grey(50), Grey(100), Grey(150), Grey(200)};
    const std::string small = dir_ + "/small.pal", big = dir_ + "/big.pal", cut = dir_ + "/cut.pal",
                      wave = dir_ + "/sound.pal";
    // Two colours, fewer than the five in the table, so the table shrinks to the file.
    Write(small, PalFileBytes({0x0000FF, 0x00FF00}));
    // Six colours, so the five entries stay and each snaps to its nearest: 0 to 5, 50 to 45, 100
    // to 110 and 200 to 190. 150 lies 40 from both 110 and 190 and takes 110, the earlier in the
    // file.
    Write(big, PalFileBytes({Grey(45), Grey(110), 0xFF0000, Grey(190), Grey(255), Grey(5)}));
    std::vector<uint8_t> b = PalFileBytes(table);
    // Shorter than the 24-byte header, so the count cannot even be read.
    b.resize(20);
    Write(cut, b);
    // A RIFF file long enough for the header, refused because it says WAVE where a palette says
    // PAL data.
    Write(wave, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Only a file that cannot be opened brings up a message; one that opens but holds no palette
    // is passed over in silence.
    struct Case { std::string file; std::vector<uint32_t> kept; size_t boxes; };
    const Case cases[] = {
        {small, {0x0000FF, 0x00FF00}, 0},
        {big, {Grey(5), Grey(45), Grey(110), Grey(110), Grey(190)}, 0},
        {cut, table, 0},
        {wave, table, 0},
        {dir_ + "/missing.pal", table, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        answer = QString::fromStdString(c.file);
        Boxes boxes;
        s.Run(table, {}, false, [](TEditPalette& e) {
            // A selection is pending when the file arrives, so loading is tested on a table that
            // is not all normal.
            Click(Cell(e, 1), Qt::ControlModifier);
            Click(Cell(e, 2), Qt::ControlModifier);
            Click(e.btnLoadPalette);
            // Only the small file changes the count. The return leaves just this callback, and the
            // session still clicks OK afterwards.
            if (e.ColorCount != 5) {
                EXPECT_EQ(e.Name->Caption(), QString::number(e.ColorCount) + Text(5062));
                return;
            }
            Click(e.btnUnselect);
        });
        EXPECT_EQ(s.editor.KeptColors(), c.kept);
        ASSERT_EQ(boxes.texts.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.texts[0], QString::fromStdString("Bad open for '" + c.file + "'"));
            EXPECT_EQ(boxes.icons[0], QMessageBox::Critical);
        }
    }
}
