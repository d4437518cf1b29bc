// Manual correction of the global palette as the user does it: the palette editor comes up
// during a compression, two colours are merged by hand, OK.
#include <set>

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QTest>

#include "app/ext_options.h"
#include "app/tests/end_to_end_fixture.h"
#include "kelvo/kelvo.h"
#include "palette/color_box.h"
#include "palette/edit_palette.h"

namespace {

// The colours of every frame of a GIF file as Qt's own reader composes them.
std::set<QRgb> ColoursShown(const std::string& path)
{
    std::set<QRgb> colours;
    QImageReader reader(Q(path), "gif");
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(argb.pixel(x, y)) == 255) colours.insert(argb.pixel(x, y));
        if (!reader.canRead()) break;
    }
    return colours;
}

} // namespace

TEST_F(UserScenario, PaletteEditorThroughManualCorrectionMergesTwoColours)
{
    const std::string pictures = TempDir() + "/pictures";
    QDir().mkpath(Q(pictures));
    const std::string source = pictures + "/clock.gif";
    ASSERT_TRUE(CopyBytes(Corpus("animations/ajax_clock_small-4cee02ea.gif"), source));
    StartIn(pictures);
    SetOption(&TExtOptions::cbxManualEditPalette, true);
    OpenFromList("clock.gif");

    // The editor comes up during the run: two colours are merged by hand, then OK.
    int before = -1, after = -1;
    QRgb kept = 0, merged = 0;
    QString countLine;
    onPaletteEditor = [&](TEditPalette& e) {
        TEditPalette* editor = &e;
        if (QApplication::activeModalWidget() != editor) {
            ADD_FAILURE() << "the palette editor is not waiting for the user";
            editor->ClickCancel();
            return;
        }
        before = editor->CountColors();
        const std::vector<int> cells = editor->GridOrder(editor->cbxSortByColor->Checked());
        // Two colours that are not the transparency slot: the second clicked is the target.
        std::vector<int> pick;
        for (int i : cells)
            if (!editor->Entries[i].Locked && pick.size() < 2) pick.push_back(i);
        if (pick.size() < 2) {
            editor->ClickCancel();
            return;
        }
        for (int i : pick) {
            QWidget* cell = editor->Entries[i].Box;
            QTest::mouseClick(cell, Qt::LeftButton, Qt::ControlModifier, cell->rect().center());
        }
        const auto rgb = [&](int i) { return qRgb(editor->Entries[i].Rgb[0], editor->Entries[i].Rgb[1], editor->Entries[i].Rgb[2]); };
        merged = rgb(pick[0]);
        kept = rgb(pick[1]);
        QTest::mouseClick(editor->btnMergeColors, Qt::LeftButton, Qt::NoModifier, editor->btnMergeColors->rect().center());
        after = editor->CountColors();
        countLine = editor->Name->Caption();
        QTest::mouseClick(editor->webExit, Qt::LeftButton, Qt::NoModifier, editor->webExit->rect().center());
    };
    Click(W().btnPress);
    EXPECT_EQ(paletteEditorShown, 1);
    ASSERT_GT(before, 2) << "the palette editor did not come up: " << ReportText().toStdString();
    EXPECT_EQ(after, before - 1);
    EXPECT_TRUE(countLine.startsWith(QString::number(after))) << countLine.toStdString();

    // The result shows the target colour where the merged one was, and the merged one nowhere.
    ASSERT_TRUE(Exists(W().FResultName)) << ReportText().toStdString();
    EXPECT_EQ(LinesStartingWith("Source 1810 bytes, result ").size(), 1) << ReportText().toStdString();
    const std::set<QRgb> shown = ColoursShown(W().FResultName), original = ColoursShown(source);
    EXPECT_TRUE(original.count(merged)) << "the merged colour was in the picture";
    EXPECT_FALSE(shown.count(merged)) << "the merged colour is gone from the result";
    EXPECT_TRUE(shown.count(kept));
    EXPECT_EQ(shown.size(), original.size() - 1);
    EXPECT_EQ(W().btnSave->isEnabled(), true);
}

