// The advanced options dialog: its controls as the form starts them, their texts in both
// languages, the margin switch, the change flags, the colour pick, closing and dragging.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include "app/ext_options.h"
#include "kelvo/kelvo.h"

namespace {

// Tests the options dialog by sending it mouse events and reading its controls and flags. Mouse
// builds one event, and Click pairs a press with a release at the same point. Tests that open a
// modal form queue their actions on a zero timer beforehand, because the opening call does not
// return until the form closes. Owner provides the window whose views and panes must take a picked
// colour. The loaded language outlives a dialog, so the test that changes it sets it back at the
// end.
void Mouse(QWidget& w, QEvent::Type type, QPoint at, QPoint global = {})
{
    // Without a global point the position is worked out from the widget's place on screen.
    // QPoint(0, 0) counts as null, so an explicit global origin is treated as not given.
    const QPointF g = global.isNull() ? w.mapToGlobal(QPointF(at)) : QPointF(global);
    // Qt's buttons argument is the state after the event, so a release reports no button held
    // while a press reports the left one.
    QMouseEvent e(type, QPointF(at), g, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so callers can check the outcome on the next
    // line.
    QApplication::sendEvent(&w, &e);
}

void Click(QWidget& w, QPoint at = {3, 3})
{
    Mouse(w, QEvent::MouseButtonPress, at);
    Mouse(w, QEvent::MouseButtonRelease, at);
}

// A stand-in for the main window: the two views and their panes, found by name.
struct Owner {
    // Members are built in the order written, so the window must stay ahead of the panes and the
    // panes ahead of the views that take them as arguments.
    QWidget window;
    TBackGround* paneSrc = new TBackGround(&window);
    TBackGround* paneTarget = new TBackGround(&window);
    TGIFAnimate* Src = new TGIFAnimate(paneSrc);
    TGIFAnimate* Target = new TGIFAnimate(paneTarget);
    Owner()
    {
        // The centring test repeats these four numbers in its expected position, so change them
        // together.
        window.setGeometry(100, 80, 640, 480);
        paneSrc->setObjectName("paneSrc");
        paneTarget->setObjectName("paneTarget");
        Src->setObjectName("Src");
        Target->setObjectName("Target");
    }
};

} // namespace

TEST(ExtOptions, FormStartsAsDesigned)
{
    TExtOptions dlg;
    EXPECT_EQ(dlg.size(), QSize(230, 278));
    EXPECT_EQ(dlg.BackGround1->geometry(), dlg.rect());
    EXPECT_EQ(dlg.objectName(), "ExtOptions");

    // useGlobPal is the odd one out: it starts checked but hidden.
    struct { TWebCbx* box; const char* name; bool checked; bool visible; } boxes[] = {
        {dlg.webShowSlideFrame, "webShowSlideFrame", false, true},
        {dlg.cbxManualEditPalette, "cbxManualEditPalette", false, true},
        {dlg.cbxSmoothingNoise, "cbxSmoothingNoise", false, true},
        {dlg.cbxKeepComments, "cbxKeepComments", false, true},
        {dlg.cbxExactRun, "cbxExactRun", false, true},
        {dlg.useGlobPal, "useGlobPal", true, false},
        {dlg.cbxCut, "cbxCut", false, true},
        {dlg.webRecurseSubDir, "webRecurseSubDir", false, true},
        {dlg.webSaveResult, "webSaveResult", false, true},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.box->objectName(), b.name);
        EXPECT_EQ(b.box->Checked(), b.checked);
        // The dialog is never shown in this test, so isVisible() would be false for every box;
        // isVisibleTo asks whether the box would show if the dialog did.
        EXPECT_EQ(b.box->isVisibleTo(&dlg), b.visible);
        // Every visible check box lies wholly inside the face, below the top bar.
        if (b.visible) {
            // The rectangle covers x 1 to 228 and y 15 to 276, which leaves a one-pixel edge at
            // the left, right and bottom of the 230x278 form.
            EXPECT_TRUE(QRect(1, 15, 228, 262).contains(b.box->geometry())) << b.box->geometry().x() << ","
                                                                              << b.box->geometry().y();
        }
    }
    EXPECT_EQ(dlg.webInterlace->ItemIndex(), 0);
    for (QLineEdit* e : {dlg.CLeft, dlg.CRight, dlg.CTop, dlg.CBottom}) {
        EXPECT_EQ(e->text(), "0");
        // The margin edits start disabled because cbxCut starts unchecked.
        EXPECT_FALSE(e->isEnabled());
    }
    EXPECT_EQ(dlg.BackgroundColor(), clBlack);
    // What can be clicked shows the pointing hand, the face the arrow.
    const Qt::CursorShape point = Screen().CursorOf(crHandPoint).shape(), arrow = Screen().CursorOf(crArrow).shape();
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.BackGrColor, dlg.cbxCut, dlg.webInterlace, dlg.webExit})
        EXPECT_EQ(w->cursor().shape(), point) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.BackGround1, dlg.LabelExt2, dlg.txtLeft})
        EXPECT_EQ(w->cursor().shape(), arrow) << w->objectName().toStdString();
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the edge: both
    // buttons end at 275, three pixels above the form's end.
    for (TWebBtn* b : {dlg.webExit, dlg.webCancel}) EXPECT_EQ(b->geometry().bottom() + 1, 278 - 3);
    EXPECT_EQ(dlg.WebBtn2->y(), 1);
    EXPECT_FALSE(dlg.FColorChanged);
    EXPECT_FALSE(dlg.FOptionsClicked);
    EXPECT_FALSE(dlg.Dragging());
}

TEST(ExtOptions, TextsFollowTheLanguage)
{
    TExtOptions dlg;
    // Language 9 gives the English texts and 25 the Russian ones. The same dialog is localized
    // twice, so the second pass must replace what the first one set.
    struct { int language; const char* keep; const char* exact; const char* cut; const char* heading;
             const char* second; } cases[] = {
        {9, "Keep comments", "Exact run (two versions only)", "Cut", "OPTIONS", "Remove"},
        {25, "Сохранять комментарии", "Точный прогон (только две версии)", "Отрезать", "ОПЦИИ", "Убирать"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(LoadLangLocale(c.language)) << "language file beside the tests";
        LangLocalize(&dlg);
        EXPECT_EQ(dlg.cbxKeepComments->Caption(), QString::fromUtf8(c.keep));
        EXPECT_EQ(dlg.cbxExactRun->Caption(), QString::fromUtf8(c.exact));
        EXPECT_FALSE(dlg.cbxKeepComments->Hint().isEmpty());
        EXPECT_FALSE(dlg.cbxExactRun->Hint().isEmpty());
        EXPECT_EQ(dlg.cbxCut->Caption(), QString::fromUtf8(c.cut));
        EXPECT_EQ(dlg.LabelExt3->Caption(), QString::fromUtf8(c.heading));
        // Asserted because the next line reads item 1.
        ASSERT_EQ(dlg.webInterlace->Items().size(), 3);
        EXPECT_EQ(dlg.webInterlace->Items()[1], QString::fromUtf8(c.second));
        // Captions grow with their text: none may run past the right edge of the face.
        for (TLabelExt* l : dlg.BackGround1->findChildren<TLabelExt*>()) {
            // Hidden labels are skipped, and so is WebBtn2, which the search for TLabelExt
            // children can also return.
            if (!l->isVisibleTo(&dlg) || l == dlg.WebBtn2) continue;
            // The form is 230 pixels wide, so 229 is its last column.
            EXPECT_LE(l->geometry().right(), 229) << l->objectName().toStdString();
        }
    }
    // Puts the English texts back for the tests that run after this one.
    LoadLangLocale(9);
}

TEST(ExtOptions, CutSwitchesTheMarginEdits)
{
    TExtOptions dlg;
    dlg.show();
    // Keyboard focus is reported only for an active window, so the dialog is activated and the
    // events are processed before focusWidget() is checked.
    dlg.activateWindow();
    QApplication::processEvents();
    // Set while the edit is still disabled; the value must survive switching the margins on and
    // off again.
    dlg.CTop->setText("7");

    Click(*dlg.cbxCut);
    EXPECT_TRUE(dlg.cbxCut->Checked());
    for (QLineEdit* e : {dlg.CLeft, dlg.CRight, dlg.CTop, dlg.CBottom}) EXPECT_TRUE(e->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), dlg.CLeft);

    Click(*dlg.cbxCut);
    EXPECT_FALSE(dlg.cbxCut->Checked());
    for (QLineEdit* e : {dlg.CLeft, dlg.CRight, dlg.CTop, dlg.CBottom}) EXPECT_FALSE(e->isEnabled());
    EXPECT_EQ(dlg.CTop->text(), "7");
    EXPECT_FALSE(dlg.FOptionsClicked) << "cutting applies to the next run only";

    // Set without a click (the stored options, a run that cut nothing): the edits follow the
    // box when the dialog is shown.
    dlg.hide();
    for (bool on : {true, false}) {
        dlg.cbxCut->SetChecked(on);
        // Starts as the opposite of the expected value, so the check fails if the timer's code
        // never runs.
        bool enabled = !on;
        // Queued before ShowModal and run inside its loop. It reads the edits while the form is up
        // and then closes it, without which ShowModal would not return. The captured locals are
        // still alive, since ShowModal is called in the same scope.
        QTimer::singleShot(0, [&] {
            enabled = dlg.CLeft->isEnabled() && dlg.CBottom->isEnabled();
            dlg.CloseForm(nullptr);
        });
        dlg.ShowModal();
        EXPECT_EQ(enabled, on);
    }
}

TEST(ExtOptions, OnlyTheSlideFrameAndBatchOptionsCountAsClicked)
{
    TExtOptions dlg;
    struct { TWebCbx* box; bool counts; } cases[] = {
        {dlg.webShowSlideFrame, true},     {dlg.webRecurseSubDir, true}, {dlg.webSaveResult, true},
        {dlg.cbxSmoothingNoise, false},    {dlg.cbxManualEditPalette, false},
        {dlg.cbxKeepComments, false},      {dlg.cbxExactRun, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        // Cleared for each row, so a flag raised by an earlier box cannot count for this one.
        dlg.FOptionsClicked = false;
        const bool before = c.box->Checked();
        Click(*c.box);
        // Proves that the click landed; otherwise the rows expecting false would pass without
        // testing anything.
        EXPECT_NE(c.box->Checked(), before);
        EXPECT_EQ(dlg.FOptionsClicked, c.counts);
    }
    // Choosing another interlace item is not a click that counts either.
    dlg.FOptionsClicked = false;
    dlg.webInterlace->SetItemIndex(2);
    EXPECT_FALSE(dlg.FOptionsClicked);
}

TEST(ExtOptions, ColourPickGoesToSwatchViewsAndPanes)
{
    Owner owner;
    auto* dlg = new TExtOptions(&owner.window);
    int asked = 0;
    TColor offered = 0, answer = 0;
    bool confirm = false;
    // Takes the place of the colour dialog. The argument carries the current colour in and the
    // chosen one out, and the return value says whether the choice was confirmed; on a cancel the
    // colour is left alone.
    dlg->PickColor = [&](TColor& c) {
        ++asked;
        offered = c;
        if (confirm) c = answer;
        return confirm;
    };

    // Cancelled: nothing changes.
    owner.paneSrc->SetColor(clGray);
    Click(*dlg->BackGrColor);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(offered, clBlack);
    EXPECT_FALSE(dlg->FColorChanged);
    EXPECT_EQ(dlg->BackgroundColor(), clBlack);
    // The pane was set to grey and the swatch is black, so a cancelled pick that still passed its
    // colour on would show here.
    EXPECT_EQ(owner.paneSrc->Color(), clGray);

    // Confirmed: the swatch, both views and both panes take the colour.
    confirm = true;
    answer = 0x00336699;
    Click(*dlg->BackGrColor);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dlg->FColorChanged);
    EXPECT_EQ(dlg->BackgroundColor(), answer);
    EXPECT_EQ(owner.Src->BackGroundColor, answer);
    EXPECT_EQ(owner.Target->BackGroundColor, answer);
    EXPECT_EQ(owner.paneSrc->Color(), answer);
    EXPECT_EQ(owner.paneTarget->Color(), answer);

    // The next pick starts from the colour now shown; a press that leaves the swatch picks nothing.
    Mouse(*dlg->BackGrColor, QEvent::MouseButtonPress, {3, 3});
    Mouse(*dlg->BackGrColor, QEvent::MouseButtonRelease, {60, 3});
    EXPECT_EQ(asked, 2);
    // Called directly, without a click. The hook still confirms, and the colour it is offered must
    // be the one from the last pick, not the black the form started with.
    dlg->ChangeBkColor(nullptr);
    EXPECT_EQ(offered, answer);
}

TEST(ExtOptions, EveryClosingButtonEndsTheModalShowCentredOverItsOwner)
{
    Owner owner;
    owner.window.show();
    auto* dlg = new TExtOptions(&owner.window);
    // The same dialog is shown once per button, so the test also covers opening it again after it
    // was closed.
    for (TWebBtn* b : {dlg->webExit, dlg->webCancel, dlg->WebBtn2}) {
        SCOPED_TRACE(b->objectName().toStdString());
        QPoint shownAt;
        bool wasModal = false;
        // Position and modality are noted before the click, because the form is hidden by the time
        // ShowModal returns.
        QTimer::singleShot(0, [&] {
            shownAt = dlg->pos();
            wasModal = dlg->isVisible() && QApplication::activeModalWidget() == dlg;
            Click(*b);
        });
        // A safety net: a button that does not close would otherwise hang the test.
        QTimer guard;
        guard.setSingleShot(true);
        // done(-1) ends the show with a result other than Accepted, so a button that does not
        // close the form fails the check below. The guard is local to the round and cannot fire in
        // a later one.
        QObject::connect(&guard, &QTimer::timeout, dlg, [dlg] { dlg->done(-1); });
        guard.start(5000);
        // webCancel gives Accepted as well, so the result does not tell the closing buttons apart.
        EXPECT_EQ(dlg->ShowModal(), int(QDialog::Accepted));
        EXPECT_TRUE(wasModal);
        // With the owner at 100,80 and 640x480 in size, the 230x278 dialog belongs at 305,181.
        EXPECT_EQ(shownAt, QPoint(100 + (640 - 230) / 2, 80 + (480 - 278) / 2));
        EXPECT_FALSE(dlg->isVisible());
        // Lets the change of active window arrive before it is asked for.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &owner.window) << "keys go back to the owner";
    }
}

TEST(ExtOptions, DragsByFaceAndColourLabelWithTheDragHand)
{
    TExtOptions dlg;
    dlg.move(200, 150);
    dlg.show();
    struct { QWidget* by; QPoint from, to; } drags[] = {
        {dlg.BackGround1, {40, 6 + 200}, {70, 190}},
        {dlg.LabelExt2, {5, 5}, {-20, 30}},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.by->objectName().toStdString());
        const QPoint start = dlg.pos();
        Mouse(*d.by, QEvent::MouseButtonPress, d.from);
        EXPECT_TRUE(dlg.Dragging());
        EXPECT_EQ(Screen().Cursor(), int(crDrag));
        // Built by hand because a move has no button of its own, only the left one held, whereas
        // Mouse would name the left button as its cause. The global point simply repeats the local
        // one, so the expected shift holds only if the drag works from the widget's own
        // coordinates.
        QMouseEvent move(QEvent::MouseMove, QPointF(d.to), QPointF(d.to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(d.by, &move);
        Mouse(*d.by, QEvent::MouseButtonRelease, d.to);
        EXPECT_FALSE(dlg.Dragging());
        EXPECT_EQ(Screen().Cursor(), int(crDefault));
        // The first drag goes from 40,206 to 70,190, a shift of +30,-16, which takes the form from
        // 200,150 to 230,134. The second starts from there and shifts it by -25,+25.
        EXPECT_EQ(dlg.pos(), start + (d.to - d.from));
        EXPECT_EQ(dlg.size(), QSize(230, 278));
    }

    // Holding a check box or a button shows the pressed hand until release.
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.cbxSmoothingNoise, dlg.webInterlace, dlg.webExit}) {
        SCOPED_TRACE(w->objectName().toStdString());
        Mouse(*w, QEvent::MouseButtonPress, {2, 2});
        EXPECT_EQ(Screen().Cursor(), int(crHandPressed));
        EXPECT_FALSE(dlg.Dragging());
        // Released far from the press point: the cursor must go back to the default there too.
        Mouse(*w, QEvent::MouseButtonRelease, {200, 200});
        EXPECT_EQ(Screen().Cursor(), int(crDefault));
    }
}

// PickColor is not replaced here, so the click opens Qt's own colour dialog.
TEST(ExtOptions, ThePlatformColourDialogStartsFromTheSwatch)
{
    Owner owner;
    auto* dlg = new TExtOptions(&owner.window);
    dlg->ApplyBackgroundColor(0x00112233);
    // The order matters: the cancelled case leaves the swatch at 0x00112233, which is also the
    // starting colour that the second case expects to find in the dialog.
    struct { bool accept; TColor pick; TColor after; bool changed; } cases[] = {
        {false, 0x00445566, 0x00112233, false},
        {true, 0x00445566, 0x00445566, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept);
        dlg->FColorChanged = false;
        QColor initial;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            // If another form came up, or none, seen stays false and the test fails; the guard
            // below closes whatever modal dialog is still open.
            if (!picker) return;
            seen = true;
            initial = picker->currentColor();
            picker->setCurrentColor(ColorToQColor(c.pick));
            if (c.accept) picker->accept();
            else picker->reject();
        });
        QTimer guard; // a dialog left open would hang the test
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        guard.start(5000);
        Click(*dlg->BackGrColor);
        EXPECT_TRUE(seen);
        EXPECT_EQ(QColorToColor(initial), 0x00112233u);
        EXPECT_EQ(dlg->BackgroundColor(), c.after);
        // Holds after a cancel too, because ApplyBackgroundColor had already given the views the
        // starting colour.
        EXPECT_EQ(owner.Target->BackGroundColor, c.after);
        EXPECT_EQ(dlg->FColorChanged, c.changed);
        const QWidgetList tops = QApplication::topLevelWidgets();
        EXPECT_EQ(std::count_if(tops.begin(), tops.end(),
                                [](QWidget* w) { return qobject_cast<QColorDialog*>(w) != nullptr; }), 0)
            << "the colour dialog is gone once it has answered";
    }
}
