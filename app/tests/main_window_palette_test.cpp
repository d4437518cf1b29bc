// The main window's palette editor: made with the window from the stored options, handed to
// the compression run, and what the user does in it reaches the result and the options.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>

#include "app/ext_options.h"
#include "app/main_window.h"
#include "app/memo_ex.h"
#include "app/tests/palette_editor_answer.h"
#include "kelvo/kelvo.h"
#include "palette/color_box.h"
#include "palette/edit_palette.h"
#include "palette/palette_correction.h"
#include "kelvo/controls/tests/mouse_events.h"

namespace {

// The path is cleaned here so that the palette path built from it further down can be compared as
// plain text.
const QString kSpinner = QDir::cleanPath(QStringLiteral(OMBRELT_CORPUS_DIR)) + "/animations/ajax-loader-57f3446e.gif";

// Three passes rather than one, because a handler run in one pass can post events that only the
// next pass delivers.
void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The answerer outlives a single test, so its count of shown editors is noted at the start and the
// tests compare against that number, not against zero.
class WindowPalette : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings("Ombrelt", "Init").clear();
        ASSERT_NE(PaletteEditorAnswer::Current(), nullptr);
        answer = PaletteEditorAnswer::Current();
        shownBefore = answer->Shown;
    }
    // Act may hold a lambda that captures a test's local variables by reference, so it is dropped
    // before another test can call it.
    void TearDown() override { answer->Act = nullptr; }
    PaletteEditorAnswer* answer = nullptr;
    int shownBefore = 0;
};

}  // namespace

TEST_F(WindowPalette, TheEditorIsMadeWithTheWindowFromTheStoredOptionsAndHandedToTheRun)
{
    {
        QSettings s("Ombrelt", "Init");
        s.setValue("Configuration/SortByColor", false);
        s.setValue("Configuration/Bound", 33);
    }
    // The window is neither shown nor settled here: construction alone has to make the editor and
    // load the stored values into it.
    auto w = std::make_unique<TOmbrelt>();
    ASSERT_NE(w->EditPalette, nullptr);
    EXPECT_EQ(w->EditPalette->parentWidget(), w.get());
    EXPECT_FALSE(w->EditPalette->isVisible());
    // The cast to the base type makes both sides the same pointer type, and adjusts the address if
    // the base does not sit at the start of the object.
    EXPECT_EQ(w->FPaletteEditor, static_cast<PaletteEditor*>(w->FPaletteCorrection.get()));
    EXPECT_EQ(w->FPaletteCorrection->Editor(), w->EditPalette);
    EXPECT_FALSE(w->EditPalette->cbxSortByColor->Checked());
    EXPECT_EQ(w->EditPalette->Bound->text(), "33");
    // A QPointer turns null when its object is destroyed, so the editor's end can be checked after
    // the window is gone.
    QPointer<TEditPalette> editor = w->EditPalette;
    w.reset();
    EXPECT_TRUE(editor.isNull()) << "the editor goes with the window";
}

TEST_F(WindowPalette, AMergeInTheEditorReachesTheResultAndClearingShowNextTimeSwitchesItOff)
{
    auto w = std::make_unique<TOmbrelt>(kSpinner);
    w->show();
    Settle();
    ASSERT_FALSE(w->FFrames.empty());
    ASSERT_TRUE(ExtOptions->cbxManualEditPalette->Checked());  // on in a fresh store
    int colours = 0;
    QString picture;
    // This runs inside the StartCompressClick call below, while the editor is up. It may capture
    // locals by reference because they outlive that call.
    answer->Act = [&](TEditPalette& e) {
        colours = e.ColorCount;
        picture.clear();
        e.AskFileName = [&](bool, const QString& folder, const QString& name, const QString&) {
            picture = folder + "/" + name;
            return QString();
        };
        Click(e.btnSavePalette);  // the dialog would start beside the picture
        Click(e.cbxSortByColor);
        // Two entries are picked with Ctrl held and merged into one, so 12 colours become 11.
        // FGlobalUsed is then 10, the count less one.
        Click(e.Entries[1].Box, Qt::ControlModifier);
        Click(e.Entries[2].Box, Qt::ControlModifier);
        Click(e.btnMergeColors);
        Click(e.cbxShowNextTime);
        Click(e.webExit);
    };
    w->StartCompressClick(w->btnPress);
    Settle();
    EXPECT_EQ(answer->Shown, shownBefore + 1);
    EXPECT_EQ(colours, 12);
    EXPECT_EQ(picture, QDir::cleanPath(kSpinner).replace(".gif", ".pal"));
    EXPECT_TRUE(w->Doc.FPaletteEdited);
    EXPECT_EQ(w->Doc.FGlobalUsed, 10);  // eleven colours kept
    EXPECT_TRUE(w->FReport->toPlainText().contains(LoadDynQStr(5024, InstOfLangRes)));
    EXPECT_FALSE(ExtOptions->cbxManualEditPalette->Checked()) << "not shown next time";

    // The next run maps the palette itself.
    answer->Act = nullptr;
    w->StartCompressClick(w->btnPress);
    Settle();
    EXPECT_EQ(answer->Shown, shownBefore + 1);
    EXPECT_FALSE(w->Doc.FPaletteEdited);
    w->close();
}
