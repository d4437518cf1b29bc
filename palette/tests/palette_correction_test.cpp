// The run's manual palette correction through the real editor: a compression run with the
// option on shows the editor, and what the user does there decides the result file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include "codec/gif_io.h"
#include "optimiser/optimiser.h"
#include "codec/tempfiles.h"
#include "palette/color_box.h"
#include "palette/edit_palette.h"
#include "palette/palette_correction.h"
#include "kelvo/kelvo.h"
#include "raster/import.h"
#include "kelvo/controls/tests/mouse_events.h"

namespace {

struct QuietHost : CodecHost {
    std::vector<std::string> lines;
    void Report(const char* line) override { lines.push_back(line); }
    const char* Text(int id) override { return id == kTextCannotWrite ? "%s: %s" : ""; }
};

// Records the wait message the run asks for.
struct WaitRecorder : ConvertObserver {
    std::vector<std::string> shown;
    int closed = 0;
    bool editorHidden = false;
    TEditPalette* editor = nullptr;
    void Show(const char* text) override
    {
        shown.push_back(text);
        editorHidden = editor && !editor->isVisible();
    }
    void Close() override { ++closed; }
};

// Runs an action once, soon after the watched window is shown.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(std::function<void()> action) : action_(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && action_) {
            QTimer::singleShot(0, this, [this] {
                auto action = std::move(action_);
                action_ = nullptr;
                action();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

std::vector<uint8_t> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Two frames of 10 x 10 over ten colours: greys 0, 25 ... 225, all used, the second frame
// transparent-free and shifted so that the global palette is worth a trial.
class Correction : public ::testing::Test {
protected:
    void SetUp() override { MakeSource(-1); }

    // transparent: the index the frames leave see-through, -1 for none.
    void MakeSource(int transparent)
    {
        GifDocument src;
        uint8_t pal[768] = {};
        for (int k = 0; k < 10; ++k) std::memset(pal + 3 * k, 25 * k, 3);
        uint8_t screen[13] = {'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0x80 | 0x03, 0, 0};
        std::memcpy(src.FSrcHeader, screen, 13);
        std::memcpy(src.FOutHeader, screen, 13);
        std::memcpy(src.FSrcGlobalPalette, pal, 768);
        std::memcpy(src.FOutGlobalPalette, pal, 768);
        src.FHasLoop = true;
        for (int frame = 0; frame < 2; ++frame) {
            uint8_t d[10] = {0x2C, 0, 0, 0, 0, 10, 0, 10, 0, 0x83};  // a local table of 16
            BMPItem* f = new BMPItem(d);
            std::memcpy(f->OutDescriptor, d, 10);
            std::memcpy(f->OutPalette, pal, 768);
            if (transparent >= 0) {
                f->OutControl[CtlPacked] = 1;
                f->OutControl[CtlTransparent] = uint8_t(transparent);
            }
            for (int p = 0; p < 100; ++p) f->OutPixels[p] = uint8_t((p / 10 + frame * (p % 3)) % 10);
            src.FFrames.push_back(f);
        }
        path_ = temp_.Path() + "/ten.gif";
        QuietHost host;
        ASSERT_GT(WriteGif(src, host, path_), 0u) << (host.lines.empty() ? "" : host.lines.back());
    }

    // One compression run of the file; user acts in the editor when it comes up.
    std::vector<uint8_t> Run(bool manual, const std::function<void(TEditPalette&)>& user, GifDocument& doc,
                             bool* editorShown = nullptr)
    {
        QuietHost host;
        doc.FSourceName = path_;
        doc.FTempFolder = temp_.Path();
        EXPECT_TRUE(ReadGif(doc, host));
        CompressSettings settings;
        settings.cbxManualEditPalette = manual;
        // The user acts once the editor is up, if it comes up at all.
        bool shown = false;
        ShowWatcher watcher([&] {
            shown = editor.isVisible();
            user(editor);
            if (editor.isVisible()) editor.ClickCancel();  // never left hanging
        });
        editor.installEventFilter(&watcher);
        const CompressResult result = Compress(doc, host, settings, &correction);
        editor.removeEventFilter(&watcher);
        if (editorShown) *editorShown = shown;
        EXPECT_TRUE(result.ran);
        std::vector<uint8_t> bytes = Read(result.resultName);
        std::remove(result.resultName.c_str());
        return bytes;
    }

    ScopedTempDir temp_;
    std::string path_;
    QWidget main_;
    TEditPalette editor{&main_};
    WaitRecorder wait;
    PaletteCorrection correction{&editor, &wait};
};

}  // namespace

TEST_F(Correction, CancelGivesExactlyTheAutomaticResult)
{
    GifDocument automatic, cancelled;
    bool shown = true;
    const std::vector<uint8_t> expected = Run(false, [](TEditPalette&) {}, automatic, &shown);
    EXPECT_FALSE(shown) << "no editor without the option";
    wait.editor = &editor;
    const std::vector<uint8_t> got = Run(true, [](TEditPalette& e) {
        for (int i : {1, 2}) Click(e.Entries[i].Box, Qt::ControlModifier);
        Click(e.btnMergeColors);
        Click(e.webCancel);
    }, cancelled, &shown);
    EXPECT_TRUE(shown);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(cancelled.FPaletteEdited);
    EXPECT_TRUE(wait.shown.empty()) << "no wait message when nothing is remapped";
}

TEST_F(Correction, MergingTwoOfTenColoursGivesANineEntryPalette)
{
    GifDocument doc;
    wait.editor = &editor;
    int count = 0;
    bool lock = true;
    Run(true, [&](TEditPalette& e) {
        count = e.ColorCount;
        lock = e.Entries[0].Locked;
        Click(e.cbxSortByColor);  // index order on the grid
        for (int i : {3, 4}) Click(e.Entries[i].Box, Qt::ControlModifier);  // 75 into 100
        Click(e.btnMergeColors);
        Click(e.webExit);
    }, doc);
    EXPECT_EQ(count, 10);
    EXPECT_FALSE(lock);  // no transparency: nothing reserved
    EXPECT_TRUE(doc.FPaletteEdited);
    EXPECT_EQ(doc.FGlobalUsed, 8);  // highest index: nine entries
    EXPECT_EQ(doc.FOutHeader[10] & 0x87, 0x83);  // a global table of 16 entries
    const std::vector<uint8_t> nine = {0, 25, 50, 100, 125, 150, 175, 200, 225};
    for (size_t k = 0; k < nine.size(); ++k) EXPECT_EQ(doc.FOutGlobalPalette[3 * k], nine[k]) << k;
    // The wait message stood while the frames were mapped, after the editor had gone.
    EXPECT_EQ(wait.shown, std::vector<std::string>{"PALETTE"});
    EXPECT_EQ(wait.closed, 1);
    EXPECT_TRUE(wait.editorHidden);
    // Pixels of grey 75 now use grey 100, index 3; no pixel names an index past 8.
    for (BMPItem* f : doc.FFrames) {
        EXPECT_EQ(f->OutDescriptor[9] & 0x80, 0);
        const size_t n = size_t(f->OutWidth()) * f->OutHeight();
        for (size_t p = 0; p < n; ++p) ASSERT_LE(f->OutPixels[p], 8);
    }
    editor.cbxSortByColor->SetChecked(true);
}

TEST_F(Correction, AnEditorAcceptedUnchangedStillGivesAPictureOfTheSameColours)
{
    GifDocument automatic, accepted;
    const std::vector<uint8_t> expected = Run(false, [](TEditPalette&) {}, automatic);
    const std::vector<uint8_t> got = Run(true, [](TEditPalette& e) { Click(e.webExit); }, accepted);
    EXPECT_FALSE(accepted.FPaletteEdited);  // same number of colours
    EXPECT_EQ(got, expected);               // and the same mapping, found by nearest colour
    EXPECT_EQ(wait.closed, 1);
}

TEST_F(Correction, WithTransparencyTheFirstEntryStaysReservedWhateverIsMerged)
{
    MakeSource(9);  // grey 225 is see-through
    GifDocument doc;
    bool locked = false;
    Run(true, [&](TEditPalette& e) {
        locked = e.Entries[0].Locked;
        for (int i = 1; i < e.ColorCount; ++i) Click(e.Entries[i].Box, Qt::ControlModifier);
        Click(e.btnMergeColors);  // every colour but the reserved one into the last clicked
        EXPECT_EQ(e.CountColors(), 2);
        Click(e.webExit);
    }, doc);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(doc.GlobalTransparentSlot);
    EXPECT_EQ(doc.FGlobalUsed, 1);
    for (BMPItem* f : doc.FFrames) {
        ASSERT_TRUE(f->OutControl[CtlPacked] & 1);
        const size_t n = size_t(f->OutWidth()) * f->OutHeight();
        for (size_t p = 0; p < n; ++p) ASSERT_LE(f->OutPixels[p], 1);
    }
    // The first frame keeps its place: exactly the pixels that were see-through still are
    // (rows of grey 225), every other one took the one opaque colour left.
    const BMPItem& first = *doc.FFrames[0];
    ASSERT_EQ(first.OutWidth() * first.OutHeight(), 100);
    for (int p = 0; p < 100; ++p) EXPECT_EQ(first.OutPixels[p], p / 10 == 9 ? 0 : 1) << p;
}
