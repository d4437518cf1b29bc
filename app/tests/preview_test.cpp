// The main window's preview: player buttons and stepping, show type and zoom, the level
// marks, panning a large picture, drawing errors, the preview keys, and what the advanced
// options dialog starts when it closes. Runs with the window tests' main: a store and a
// temporary folder per process, the English texts loaded.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ext_options.h"
#include "app/main_window.h"
#include "app/memo_ex.h"
#include "kelvo/kelvo.h"
#include "kelvo/view/tests/gif_builder.h"
#include "resources/program_resources.h"
#include "kelvo/controls/tests/mouse_events.h"

namespace {

bool Shows(const TBitmap& b, const char* picture)
{
    const QImage want = ProgramBitmap(picture);
    return !b.Empty() && !want.isNull() &&
           b.Image().convertToFormat(QImage::Format_ARGB32) == want.convertToFormat(QImage::Format_ARGB32);
}

void Click(QWidget& w, QPoint at = {3, 3})
{
    Mouse(w, QEvent::MouseButtonPress, at);
    Mouse(w, QEvent::MouseButtonRelease, at);
}

void Drag(QWidget& w, QPoint from, QPoint to, const std::function<void()>& whileHeld = {})
{
    Mouse(w, QEvent::MouseButtonPress, from);
    Mouse(w, QEvent::MouseMove, to);
    if (whileHeld) whileHeld();
    Mouse(w, QEvent::MouseButtonRelease, to);
}

// Counts the palette editor's openings; always cancels, so the automatic mapping runs.
struct CountingEditor : PaletteEditor {
    int opened = 0;
    std::function<void()> whileOpen; // what the user does while the editor is shown
    bool Execute(const uint8_t*, int, const uint32_t*, bool, std::vector<uint32_t>&) override
    {
        ++opened;
        if (whileOpen) whileOpen();
        return false;
    }
};

QByteArray OneFrame()
{
    return GifBuilder(10, 10, {0x000000, 0xFFFFFF}).Solid(0, 0, 10, 10, 1).Trailer().Bytes();
}

// Three frames of 150 x 100 in four colours of one global table; the first leaves the right
// edge (x 140 and on) to the background.
QByteArray ThreeFrames()
{
    return GifBuilder(150, 100, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF})
        .Netscape(0)
        .Control(1, 5).Solid(0, 0, 140, 100, 1)
        .Control(1, 5).Solid(10, 10, 60, 40, 2)
        .Control(1, 5).Solid(40, 30, 60, 40, 3)
        .Trailer()
        .Bytes();
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        win = std::make_unique<TOmbrelt>();
        win->FPaletteEditor = &editor;
        win->move(40, 30);
        win->show();
        QApplication::processEvents(); // the deferred start-up
    }
    void TearDown() override
    {
        win.reset();
        Screen().SetCursor(crDefault);
    }

    void Open(const QByteArray& gif, const char* name = "pic.gif")
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gif);
        f.close();
        win->FSourceName = path.toStdString();
        ASSERT_TRUE(win->LoadSource());
    }

    // Sizes the window so that the source pane is w x h.
    void PaneSize(int w, int h)
    {
        const int client = 2 * w + 2; // an even client width: a separator of 2
        win->resize(client + 2 * TOmbrelt::kFrameWidth,
                    h + TOmbrelt::kToolsHeight + TOmbrelt::kBottomHeight + 2 * TOmbrelt::kFrameWidth);
        QApplication::processEvents();
        ASSERT_EQ(win->paneSrc->size(), QSize(w, h));
    }

    // Opens the advanced options dialog, lets `act` work on it while it is shown, closes it
    // with `closer` (webExit when null) and returns how many compression runs followed.
    int Advanced(const std::function<void(TExtOptions&)>& act, const char* closer = "webExit")
    {
        int runs = 0;
        manualDuringRun.clear();
        auto conn = QObject::connect(win.get(), &TOmbrelt::CompressFinished, [&] {
            ++runs;
            manualDuringRun.push_back(win->ExtOptions->cbxManualEditPalette->Checked());
        });
        bool acted = false;
        QTimer::singleShot(0, [&] {
            TExtOptions* d = win->ExtOptions;
            if (!d || QApplication::activeModalWidget() != d) return;
            acted = true;
            act(*d);
            Click(*d->findChild<TWebBtn*>(closer));
        });
        QTimer guard; // a dialog that does not close would hang the test
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] { if (win->ExtOptions) win->ExtOptions->done(-1); });
        guard.start(10000);
        win->AdvancedPanel(win->webAdvanced);
        QObject::disconnect(conn);
        EXPECT_TRUE(acted) << "the dialog was shown modally";
        return runs;
    }

    QString Report() const { return win->FReport->toPlainText(); }

    QTemporaryDir dir;
    CountingEditor editor;
    std::unique_ptr<TOmbrelt> win;
    std::vector<bool> manualDuringRun;
};

} // namespace

TEST_F(Preview, OneFrameLeavesThePlayerDisabled)
{
    Open(OneFrame());
    for (TWebBtn* b : {win->vcrPlay, win->vcrFirst, win->vcrPrev, win->vcrNext, win->vcrLast})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The keys go through the same handlers and do nothing either.
    QTest::keyClick(win.get(), Qt::Key_Space);
    QTest::keyClick(win.get(), Qt::Key_Right);
    EXPECT_EQ(win->Src->DefImageNum(), 0);
    EXPECT_FALSE(win->vcrPlay->isEnabled());
}

TEST_F(Preview, PlayStopAndSteppingClampAtBothEnds)
{
    Open(ThreeFrames());
    ASSERT_EQ(win->FFrames.size(), 3u);
    EXPECT_TRUE(win->Src->Active()) << "a loaded animation plays";
    EXPECT_TRUE(win->vcrPlay->isEnabled());
    EXPECT_FALSE(win->vcrNext->isEnabled()) << "no stepping while playing";
    EXPECT_EQ(win->vcrPlay->Hint(), QString::fromUtf8(LoadDynStr(5095, InstOfLangRes).c_str()));

    EXPECT_TRUE(Shows(win->vcrPlay->PictureNormal(), "BMP_STOPNORMAL"));
    EXPECT_TRUE(Shows(win->vcrPlay->PictureActive(), "BMP_STOPACTIVE"));
    Click(*win->vcrPlay);
    EXPECT_FALSE(win->Src->Active());
    EXPECT_FALSE(win->Target->Active());
    EXPECT_TRUE(Shows(win->vcrPlay->PictureNormal(), "BMP_PLAYNORMAL"));
    EXPECT_TRUE(Shows(win->vcrPlay->PicturePress(), "BMP_PLAYACTIVE"));
    EXPECT_EQ(win->vcrPlay->Hint(), QString::fromUtf8(LoadDynStr(5018, InstOfLangRes).c_str()));
    for (TWebBtn* b : {win->vcrFirst, win->vcrPrev, win->vcrNext, win->vcrLast}) EXPECT_TRUE(b->isEnabled());

    struct { TWebBtn* button; int from, to; } steps[] = {
        {win->vcrPrev, 0, 0}, {win->vcrNext, 0, 1}, {win->vcrNext, 1, 2}, {win->vcrNext, 2, 2},
        {win->vcrPrev, 2, 1}, {win->vcrLast, 0, 2}, {win->vcrFirst, 2, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button->objectName().toStdString() + " from " + std::to_string(s.from));
        win->Src->SetDefImageNum(s.from);
        Click(*s.button);
        EXPECT_EQ(win->Src->DefImageNum(), s.to);
        EXPECT_EQ(win->Target->DefImageNum(), s.to) << "the result view follows";
    }

    // The arrow keys step the same way; Space plays again, and then the arrows do nothing.
    win->Src->SetDefImageNum(2);
    QTest::keyClick(win.get(), Qt::Key_Right);
    EXPECT_EQ(win->Src->DefImageNum(), 2);
    QTest::keyClick(win.get(), Qt::Key_Left);
    EXPECT_EQ(win->Src->DefImageNum(), 1);
    QTest::keyClick(win.get(), Qt::Key_Space);
    EXPECT_TRUE(win->Src->Active());
    EXPECT_TRUE(win->Target->Active());
    EXPECT_FALSE(win->vcrPrev->isEnabled());
    const int shown = win->Src->DefImageNum();
    QTest::keyClick(win.get(), Qt::Key_Left);
    EXPECT_EQ(win->Src->DefImageNum(), shown);

    // While the file mask is being typed, Space and the arrows belong to the edit.
    QApplication::setActiveWindow(win.get());
    win->edtFileName->setFocus();
    win->edtFileName->setText("*.gif");
    win->edtFileName->setCursorPosition(5);
    QTest::keyClick(win->edtFileName, Qt::Key_Left);
    QTest::keyClick(win->edtFileName, Qt::Key_Space);
    EXPECT_EQ(win->edtFileName->text(), "*.gi f");
    EXPECT_TRUE(win->Src->Active()) << "Space typed into the edit does not stop playback";
}

TEST_F(Preview, ZoomButtonInStretchModeSwitchesToZoomMode)
{
    Open(ThreeFrames());
    Click(*win->btnShowStretch);
    EXPECT_EQ(win->FShowType, 1);
    EXPECT_EQ(win->Src->ShowType(), stStretch);
    EXPECT_EQ(win->btnShowZoom->Caption(), "");
    EXPECT_EQ(win->Src->size(), win->paneSrc->size());
    EXPECT_TRUE(Shows(win->btnShowStretch->PictureNormal(), "BMP_STRETCH_ACTIVE"));
    EXPECT_TRUE(Shows(win->btnShowZoom->PictureNormal(), "BMP_ZOOM_NORMAL"));
    EXPECT_TRUE(Shows(win->btnShowProportional->PictureNormal(), "BMP_PROPOR_NORMAL"));

    Click(*win->btnZoom[3]);
    EXPECT_EQ(win->FZoomLevel, 4);
    EXPECT_EQ(win->FShowType, 0);
    EXPECT_EQ(win->Src->ShowType(), stNormal);
    EXPECT_EQ(win->Target->ShowType(), stNormal);
    EXPECT_EQ(win->btnShowZoom->Caption(), "4:1");
    EXPECT_EQ(win->Src->ZoomLevel(), 4);
    EXPECT_EQ(win->Src->size(), QSize(600, 400));
    EXPECT_EQ(win->Src->pos(), QPoint(0, 0));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(win->btnZoom[k]->property("Tag").toInt(), k == 3 ? 1 : 0) << k;
        EXPECT_TRUE(Shows(win->btnZoom[k]->PictureBackGr(), k == 3 ? "BMP_REDBOX" : "BMP_BLUEBOX")) << k;
    }
    EXPECT_TRUE(Shows(win->btnShowZoom->PictureNormal(), "BMP_ZOOM_ACTIVE"));
    EXPECT_TRUE(Shows(win->btnShowStretch->PictureNormal(), "BMP_STRETCH_NORMAL"));

    // Ctrl+minus and Ctrl+plus walk the levels through the buttons, stopping at 1 and 8.
    struct { Qt::Key key; int times; int level; } keys[] = {
        {Qt::Key_Minus, 1, 3}, {Qt::Key_Minus, 5, 1}, {Qt::Key_Plus, 2, 3}, {Qt::Key_Equal, 9, 8}};
    for (const auto& k : keys) {
        for (int i = 0; i < k.times; ++i) QTest::keyClick(win.get(), k.key, Qt::ControlModifier);
        EXPECT_EQ(win->FZoomLevel, k.level);
        EXPECT_EQ(win->btnShowZoom->Caption(), QString("%1:1").arg(k.level));
        for (int b = 0; b < 8; ++b) EXPECT_EQ(win->btnZoom[b]->property("Tag").toInt(), b == k.level - 1 ? 1 : 0);
    }

    // The proportional button, then back: the caption comes and goes with the zoom type.
    Click(*win->btnShowProportional);
    EXPECT_EQ(win->FShowType, 2);
    EXPECT_EQ(win->btnShowZoom->Caption(), "");
    Click(*win->btnShowZoom);
    EXPECT_EQ(win->FShowType, 0);
    EXPECT_EQ(win->btnShowZoom->Caption(), "8:1");
}

TEST_F(Preview, LevelAndZoomMarksFollowTheStoredValue)
{
    // Without a sender the buttons come in line with the member (as after loading the options).
    win->FReduceLevel = 3;
    win->BtnLevelClick(nullptr);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(win->btnLevel[k]->property("Tag").toInt(), k == 3 ? 1 : 0) << k;
    Click(*win->btnLevel[5]);
    EXPECT_EQ(win->FReduceLevel, 5);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(win->btnLevel[k]->property("Tag").toInt(), k == 5 ? 1 : 0) << k;
    EXPECT_EQ(win->FZoomLevel, 1) << "levels leave the zoom alone";

    // A stored value outside the buttons' range falls back to the nearest button.
    struct { int stored, zoom, level; } cases[] = {{0, 1, 0}, {12, 8, 7}, {-3, 1, 0}};
    for (const auto& c : cases) {
        win->FZoomLevel = c.stored;
        win->ZoomLevelChange(nullptr);
        EXPECT_EQ(win->FZoomLevel, c.zoom);
        EXPECT_EQ(win->btnZoom[c.zoom - 1]->property("Tag").toInt(), 1);
        win->FReduceLevel = c.stored;
        win->BtnLevelClick(nullptr);
        EXPECT_EQ(win->FReduceLevel, c.level);
    }
}

TEST_F(Preview, PanningKeepsALargePictureCoveringItsPane)
{
    PaneSize(300, 200);
    Open(ThreeFrames());
    Click(*win->btnZoom[3]);
    ASSERT_EQ(win->Src->size(), QSize(600, 400));

    // From where the picture is, a drag by (dx, dy) gives this top-left corner.
    struct { QPoint start, by, expect; } drags[] = {
        {{0, 0}, {-100, -50}, {-100, -50}},
        {{0, 0}, {-1000, -1000}, {-300, -200}},
        {{-300, -200}, {1000, 1000}, {0, 0}},
        {{-150, -100}, {40, -30}, {-110, -130}},
        {{-10, -10}, {25, 0}, {0, -10}},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(std::to_string(d.by.x()) + "," + std::to_string(d.by.y()));
        win->Src->move(d.start);
        win->Target->move(d.start);
        const QPoint grab(200, 150);
        Drag(*win->Src, grab, grab + d.by, [&] {
            EXPECT_TRUE(win->FDraggingPicture);
            EXPECT_TRUE(win->paneSrc->Transparent());
            EXPECT_EQ(Screen().Cursor(), int(crDrag));
        });
        EXPECT_EQ(win->Src->pos(), d.expect);
        EXPECT_EQ(win->Target->pos(), d.expect);
        EXPECT_GE(win->Src->x(), -300);
        EXPECT_LE(win->Src->x(), 0);
        EXPECT_GE(win->Src->y(), -200);
        EXPECT_LE(win->Src->y(), 0);
        EXPECT_FALSE(win->FDraggingPicture);
        EXPECT_FALSE(win->paneSrc->Transparent());
        EXPECT_FALSE(win->paneTarget->Transparent());
        EXPECT_EQ(Screen().Cursor(), int(crDefault));
    }

    // The result view pans both alike.
    win->Src->move(0, 0);
    win->Target->move(0, 0);
    Drag(*win->Target, {100, 100}, {60, 70});
    EXPECT_EQ(win->Src->pos(), QPoint(-40, -30));
    EXPECT_EQ(win->Target->pos(), QPoint(-40, -30));

    // A new zoom level puts both views back in the corner.
    Click(*win->btnZoom[4]);
    EXPECT_EQ(win->Src->pos(), QPoint(0, 0));
    EXPECT_EQ(win->Target->pos(), QPoint(0, 0));
}

TEST_F(Preview, PanningPausesPlaybackUntilRelease)
{
    PaneSize(300, 200);
    Open(ThreeFrames());
    Click(*win->btnZoom[3]);
    struct { bool playing; } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playing);
        if (win->Src->Active() != c.playing) Click(*win->vcrPlay);
        ASSERT_EQ(win->Src->Active(), c.playing);
        Drag(*win->Src, {50, 50}, {30, 40}, [&] {
            EXPECT_FALSE(win->Src->Active());
            EXPECT_FALSE(win->Target->Active());
        });
        EXPECT_EQ(win->Src->Active(), c.playing);
        EXPECT_EQ(win->Target->Active(), c.playing);
    }
}

TEST_F(Preview, APictureThatFitsMovesTheWindowInstead)
{
    PaneSize(300, 200);
    Open(OneFrame());
    ASSERT_TRUE(win->PictureFitsPane());
    const QPoint start = win->pos(), view = win->Src->pos();
    Drag(*win->Src, {5, 5}, {25, 15}, [&] { EXPECT_TRUE(win->FDragging); });
    EXPECT_FALSE(win->FDraggingPicture);
    EXPECT_FALSE(win->FDragging);
    EXPECT_EQ(win->pos(), start + QPoint(20, 10));
    EXPECT_EQ(win->Src->pos(), view);
}

TEST_F(Preview, DrawingFailuresAtAZoomLevelAreReported)
{
    const QString before = Report();
    TGIFErrorInfo other{1, 10, 20};
    win->ErrorHandler(&other);
    win->ErrorHandler(nullptr);
    EXPECT_EQ(Report(), before);

    TGIFErrorInfo zoom{0, 4800, 3200};
    win->Src->OnError(&zoom);
    char expected[256];
    std::snprintf(expected, sizeof expected, LoadDynStr(5082, InstOfLangRes).c_str(), 4800, 3200);
    EXPECT_TRUE(Report().endsWith(QString::fromUtf8(expected))) << Report().toStdString();
}

// --- the advanced options dialog's follow-up -------------------------------------------

TEST_F(Preview, ColourChangeReloadsAndRerunsWithoutThePaletteEditor)
{
    Open(ThreeFrames());
    int opened = 0;
    Advanced([&](TExtOptions& d) {
        ++opened;
        d.cbxManualEditPalette->SetChecked(true);
    });
    ASSERT_EQ(opened, 1);
    ASSERT_TRUE(win->ExtOptions->cbxManualEditPalette->Checked());
    win->StartCompressClick(win->btnPress);
    const std::string firstResult = win->FResultName;
    ASSERT_FALSE(firstResult.empty());
    ASSERT_TRUE(QFile::exists(QString::fromStdString(firstResult)));
    const int editorBefore = editor.opened;
    ASSERT_EQ(editorBefore, 1) << "a run of this file with manual correction on opens the editor";

    const int runs = Advanced([](TExtOptions& d) {
        d.PickColor = [](TColor& c) {
            c = 0x00204060;
            return true;
        };
        Click(*d.BackGrColor);
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(manualDuringRun, std::vector<bool>{false}) << "the run saw manual correction off";
    EXPECT_EQ(editor.opened, editorBefore);
    EXPECT_TRUE(win->ExtOptions->cbxManualEditPalette->Checked()) << "manual correction is on again";
    EXPECT_EQ(win->Src->BackGroundColor, 0x00204060u);
    EXPECT_EQ(win->paneSrc->Color(), 0x00204060u);
    EXPECT_EQ(win->paneTarget->Color(), 0x00204060u);
    // The views were loaded again: their pictures are composed on the new colour.
    ASSERT_GT(win->Src->FrameCount(), 0);
    EXPECT_EQ(win->Src->Images[0]->Bitmap.pixel(145, 50) & 0xFFFFFF, 0x604020u);
    EXPECT_FALSE(win->FResultName.empty());
}

TEST_F(Preview, OnlySlideFrameAndBatchClicksStartARun)
{
    Open(ThreeFrames());
    struct Case {
        const char* what;
        std::function<void(TExtOptions&)> act;
        const char* closer;
        int runs;
    } cases[] = {
        {"save result clicked twice", [](TExtOptions& d) { Click(*d.webSaveResult); Click(*d.webSaveResult); },
         "webExit", 1},
        {"slide frame", [](TExtOptions& d) { Click(*d.webShowSlideFrame); }, "WebBtn2", 1},
        {"subfolders", [](TExtOptions& d) { Click(*d.webRecurseSubDir); }, "webCancel", 1},
        {"interlace only", [](TExtOptions& d) { d.webInterlace->SetItemIndex(2); }, "webExit", 0},
        {"smoothing and cutting", [](TExtOptions& d) { Click(*d.cbxSmoothingNoise); Click(*d.cbxCut); },
         "webExit", 0},
        {"nothing", [](TExtOptions&) {}, "webExit", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Advanced(c.act, c.closer), c.runs);
    }
    // The save-twice case left the box as it was; the others stay as they were left.
    EXPECT_FALSE(win->ExtOptions->webSaveResult->Checked());
    EXPECT_TRUE(win->ExtOptions->webShowSlideFrame->Checked());
}

TEST_F(Preview, CancelKeepsEveryChangeAndNoFileMeansNoRun)
{
    // No file open: neither a colour change nor a counted click runs anything.
    const int runs = Advanced(
        [](TExtOptions& d) {
            d.PickColor = [](TColor& c) {
                c = clWhite;
                return true;
            };
            Click(*d.BackGrColor);
            Click(*d.webSaveResult);
            Click(*d.cbxSmoothingNoise);
            Click(*d.cbxKeepComments);
            d.webInterlace->SetItemIndex(1);
            Click(*d.cbxCut);
            d.CLeft->setText("3");
        },
        "webCancel");
    EXPECT_EQ(runs, 0);
    TExtOptions& d = *win->ExtOptions;
    EXPECT_TRUE(d.webSaveResult->Checked());
    EXPECT_TRUE(d.cbxSmoothingNoise->Checked());
    EXPECT_TRUE(d.cbxKeepComments->Checked());
    EXPECT_EQ(d.webInterlace->ItemIndex(), 1);
    EXPECT_TRUE(d.cbxCut->Checked());
    EXPECT_EQ(d.CLeft->text(), "3");
    EXPECT_EQ(d.BackgroundColor(), clWhite);
    EXPECT_EQ(win->Src->BackGroundColor, uint32_t(clWhite));
}

TEST_F(Preview, NoReloadWhileARunOrABatchIsUnderWay)
{
    Open(ThreeFrames());
    const auto newColour = [](TExtOptions& d) {
        d.PickColor = [](TColor& c) {
            c = clYellow;
            return true;
        };
        Click(*d.BackGrColor);
        Click(*d.webSaveResult);
    };

    // The palette editor is open inside a run: the dialog can be opened meanwhile, but the
    // frames the run works on stay where they are and no second run starts.
    ASSERT_TRUE(win->ExtOptions->cbxManualEditPalette->Checked());
    // Every load of the file writes its summary line to the report pane.
    const auto loads = [this] { return Report().count("GIF89: "); };
    int nested = -1, loadsBefore = 0, loadsAfter = 0;
    editor.whileOpen = [&] {
        if (nested != -1) return;
        loadsBefore = loads();
        nested = Advanced(newColour);
        loadsAfter = loads();
    };
    int runs = 0;
    auto conn = QObject::connect(win.get(), &TOmbrelt::CompressFinished, [&] { ++runs; });
    win->StartCompressClick(win->btnPress);
    QObject::disconnect(conn);
    EXPECT_EQ(editor.opened, 1);
    EXPECT_EQ(nested, 0);
    EXPECT_GT(loadsBefore, 0);
    EXPECT_EQ(loadsAfter, loadsBefore) << "no reload in the middle of the run";
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(win->Src->BackGroundColor, uint32_t(clYellow)) << "the colour itself is taken";

    // The same during a batch.
    win->FBatchRunning = true;
    const int batchLoads = loads();
    EXPECT_EQ(Advanced(newColour), 0);
    EXPECT_EQ(loads(), batchLoads);
    win->FBatchRunning = false;
    // Once nothing runs, the follow-up works again.
    EXPECT_EQ(Advanced(newColour), 1);
}
