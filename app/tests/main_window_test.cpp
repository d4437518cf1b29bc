// The real main window on the offscreen screen: where it starts, what the options store keeps,
// opening files, compressing, the report pane, the layout, the window buttons and keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/ext_options.h"
#include "app/main_window.h"
#include "app/memo_ex.h"
#include "app/options_store.h"
#include "app/startup.h"
#include "kelvo/kelvo.h"
#include "optimiser/optimiser.h"
#include "palette/edit_palette.h"
#include "resources/program_resources.h"

// These overloads stand outside the unnamed namespace because GoogleTest finds them by
// argument-dependent lookup, which searches the global namespace where the Qt types live. Without
// them a failed comparison would print a string character by character and a rectangle as raw
// bytes.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace {

// The same picture, whatever pixel format each side keeps it in.
QImage Argb(const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32); }

// The tests compare this path as text with names the window stores and shows, so it is brought
// into its clean form once, here.
const QString kCorpus = QDir::cleanPath(QStringLiteral(OMBRELT_CORPUS_DIR));
const QString kHat = kCorpus + "/real/hat.gif";                                 // 8 bits, one frame
const QString kSpinner = kCorpus + "/animations/ajax-loader-57f3446e.gif";      // 4 bits, 12 frames
const QString kCrop = kCorpus + "/animations/Jcrop-5a8bfd37.gif";               // 2 bits, 8 frames

// Reads one option straight from the settings, not through the window. A key that was not stored
// gives an invalid QVariant, which is how a test can tell "absent" from zero or empty text.
QVariant Stored(const QString& key)
{
    QSettings s("Ombrelt", "Init");
    return s.value("Configuration/" + key);
}

// The window reads its options while starting, so a test that wants a value taken up has to store
// it before OpenWindow.
void Store(const QString& key, const QVariant& v)
{
    QSettings s("Ombrelt", "Init");
    s.setValue("Configuration/" + key, v);
}

// Empties the whole store, not only the Configuration group, so that defaults apply again.
void ClearStore()
{
    QSettings s("Ombrelt", "Init");
    s.clear();
}

// Runs what the event loop has queued (the deferred start-up among it).
void Settle()
{
    // A handler run in one pass may post new events, and the later passes pick those up.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A file given here, or one named in the store, is opened by the deferred start-up. Settling
// before the return lets callers look at the loaded file at once.
std::unique_ptr<TOmbrelt> OpenWindow(const QString& file = QString())
{
    auto w = std::make_unique<TOmbrelt>(file);
    w->show();
    Settle();
    return w;
}

// Answers every message box with OK and keeps its text.
struct Boxes {
    QStringList texts;
    // The hook receives the box before it has been answered, so it cannot simply close it on the
    // spot. The zero timer fires when the box's event loop runs. The box is also the timer's
    // context, so the timer dies with it.
    Boxes()
    {
        SetMsgBoxHook([this](QMessageBox& box) {
            texts << box.text();
            QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); });
        });
    }
    // The hook holds a pointer to this object and must not outlive it.
    ~Boxes() { SetMsgBoxHook(nullptr); }
};

// InstOfLangRes is read at the time of the call, so after a language switch the same id gives the
// text in the new language.
QString Text(int id) { return LoadDynQStr(id, InstOfLangRes); }

// False when the file cannot be written.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Empty parts are kept by split, so a stray line break at the end of the report would show up as
// one line more in the size checks.
QStringList ReportLines(const TOmbrelt& w) { return w.FReport->toPlainText().split('\n'); }

// Closing a window saves its options, so the store is emptied before each test here to keep one
// test's values out of the next. The tests that do not use this fixture call ClearStore
// themselves.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { ClearStore(); }
};

} // namespace

TEST_F(MainWindow, FirstStartIsCentred640x480AndNotMaximised)
{
    // The expected numbers hold only for this screen: (1024 - 640) / 2 = 192 from the left and
    // (768 - 480) / 2 = 144 from the top.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
    auto w = OpenWindow();
    EXPECT_EQ(w->geometry(), QRect(192, 144, 640, 480));
    EXPECT_FALSE(w->IsMaximized());
    EXPECT_TRUE(w->FSourceName.empty());
    for (TWebBtn* b : {w->btnPress, w->btnSave, w->btnSaveAs, w->ptxtAnim, w->vcrFirst, w->vcrPrev, w->vcrPlay,
                       w->vcrNext, w->vcrLast})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString() << " waits for a file";
    EXPECT_TRUE(w->btnOpen->isEnabled());
}

// The two axes are judged separately. With left 900 and width 640 the right edge would be 1540,
// beyond 1024, so left becomes 0 and the width the whole screen, while top and height stay. Left
// 384 ends exactly at 1024 and is kept; 385 ends at 1025 and is not.
TEST(WindowPlacement, StoredPlaceIsPulledBackOntoTheScreen)
{
    struct Case {
        QVariant left, top, width, height;
        TWinPlacement want;
    } cases[] = {
        {{}, {}, {}, {}, {false, 192, 144, 640, 480}},
        {900, 10, 640, 480, {false, 0, 10, 1024, 480}},
        {10, 500, 640, 480, {false, 10, 0, 640, 768}},
        {384, 288, 640, 480, {false, 384, 288, 640, 480}},  // touches the corner: stays
        {385, 289, 640, 480, {false, 0, 0, 1024, 768}},
        {"abc", {}, {}, {}, {false, 192, 144, 640, 480}},   // unreadable values: the defaults
    };
    for (const Case& c : cases) {
        ClearStore();
        // An empty QVariant in the table means that the key is not stored at all, so the loop
        // below skips it and the default is used.
        const std::pair<const char*, QVariant> values[] = {
            {"Left", c.left}, {"Top", c.top}, {"Width", c.width}, {"Height", c.height}};
        for (const auto& [k, v] : values)
            if (v.isValid()) Store(k, v);
        TOptionsStore store;
        const TWinPlacement p = ReadWinPlacement(store, QSize(1024, 768));
        EXPECT_EQ(QRect(p.left, p.top, p.width, p.height), QRect(c.want.left, c.want.top, c.want.width, c.want.height))
            << c.left.toString().toStdString() << "," << c.top.toString().toStdString();
        EXPECT_FALSE(p.maximized);
    }
    ClearStore();
    // The flag is read whatever the bounds say: left 900 with the default width would not fit on
    // the screen.
    Store("Maximized", true);
    Store("Left", 900);
    TOptionsStore store;
    EXPECT_TRUE(ReadWinPlacement(store, QSize(1024, 768)).maximized);
}

TEST_F(MainWindow, StoredLeftTooFarRightGivesAScreenWideWindowAtLeftZero)
{
    // 900 + 640 passes the right edge at 1024. This is the placement rule again, now seen on a
    // real window instead of on the computed numbers.
    Store("Left", 900);
    Store("Width", 640);
    auto w = OpenWindow();
    EXPECT_EQ(w->geometry().left(), 0);
    EXPECT_EQ(w->geometry().width(), 1024);
}

TEST_F(MainWindow, MaximisedStartIgnoresTheBoundsAndSavesTheMaximisedOnes)
{
    // These bounds differ from both the default and the full screen, so it would show if they were
    // used.
    Store("Maximized", true);
    Store("Left", 5);
    Store("Width", 500);
    auto w = OpenWindow();
    EXPECT_TRUE(w->IsMaximized());
    EXPECT_EQ(Argb(w->webMaxOrg->PictureNormal().Image()), Argb(ProgramBitmap("BMP_MIN")));
    const QRect max = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->geometry(), max);
    w->close();
    // Closing writes the geometry the window has at that moment. The stored width of 500 is
    // therefore replaced by that of the maximised window.
    EXPECT_EQ(Stored("Width").toInt(), max.width());
    EXPECT_EQ(Stored("Left").toInt(), max.left());
    // Restoring a window that started maximised gives the first start's size in the middle.
    auto again = OpenWindow();
    // The second window also starts maximised, since the first one saved that state. It has no
    // earlier normal bounds to return to, hence the centred 640x480.
    again->MaximizeClick(again->webMaxOrg);
    Settle();
    EXPECT_FALSE(again->IsMaximized());
    EXPECT_EQ(again->geometry(), QRect(192, 144, 640, 480));
    // The second window has not been closed yet, and restoring it writes nothing: the store still
    // holds what the first window saved.
    EXPECT_EQ(Stored("Left").toInt(), max.left());
    EXPECT_TRUE(Stored("Maximized").toBool());
}

TEST_F(MainWindow, StoredFileIsEmptyWhileRunningAndSetAfterANormalClose)
{
    // The name is taken from the store and blanked there while the window runs, and only closing
    // writes it back. If the program dies in between, the blank stays and the next start opens
    // nothing.
    Store("FileName", kHat);
    auto w = OpenWindow();
    EXPECT_EQ(QString::fromStdString(w->FSourceName), kHat);
    EXPECT_TRUE(w->btnPress->isEnabled()) << "the stored file is reopened";
    EXPECT_EQ(Stored("FileName").toString(), QString()) << "a file that kills the program is not reopened";
    w->close();
    EXPECT_EQ(Stored("FileName").toString(), kHat);
}

TEST_F(MainWindow, MissingStoredFileStartsWithNoFile)
{
    // No message box is awaited here: a stored file that has gone missing is passed over quietly,
    // unlike one named on the command line.
    Store("FileName", kCorpus + "/no-such-file.gif");
    auto w = OpenWindow();
    EXPECT_TRUE(w->FSourceName.empty());
    EXPECT_FALSE(w->btnPress->isEnabled());
}

TEST_F(MainWindow, CommandLineFileOpensInsteadOfTheStoredOneAndNamesTheTitle)
{
    // A file is stored as well, so the test shows that the command line wins and not merely that
    // it works.
    Store("FileName", kHat);
    auto w = OpenWindow(kSpinner);
    EXPECT_EQ(QString::fromStdString(w->FSourceName), kSpinner);
    EXPECT_TRUE(w->windowTitle().contains(kSpinner)) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->Title->Caption().contains(kSpinner));
}

// The cut values are written one after another until a text is no number. Left 3 and right 4 get
// through, "1x" stops the group, and so top keeps 7 and bottom keeps 8, although "9" alone would
// have been valid.
TEST_F(MainWindow, GuardedCutGroupStopsAtTheFirstTextThatIsNoNumber)
{
    Store("TopCutValue", 7);
    Store("BottomCutValue", 8);
    Store("Bound", 30);
    // A placeholder that the close has to replace, which shows that a stopped group does not stop
    // the rest of the saving.
    Store("FileName", "old");
    auto w = OpenWindow(kHat);
    ExtOptions->CLeft->setText("3");
    ExtOptions->CRight->setText("4");
    ExtOptions->CTop->setText("1x");
    ExtOptions->CBottom->setText("9");
    w->close();
    EXPECT_EQ(Stored("LeftCutValue").toInt(), 3);
    EXPECT_EQ(Stored("RightCutValue").toInt(), 4);
    EXPECT_EQ(Stored("TopCutValue").toInt(), 7);
    EXPECT_EQ(Stored("BottomCutValue").toInt(), 8);
    EXPECT_EQ(Stored("Bound").toInt(), 30);
    EXPECT_EQ(Stored("FileName").toString(), kHat) << "writing goes on after the group";
    EXPECT_TRUE(Stored("Width").isValid());
}

TEST_F(MainWindow, OptionsComeBackAsTheyWereSaved)
{
    {
        // The first window lives in its own block, so it has saved and is destroyed before the
        // second one starts. What is checked afterwards has to come from the store.
        auto w = OpenWindow();
        ExtOptions->ApplyBackgroundColor(0x123456);
        ExtOptions->cbxSmoothingNoise->SetChecked(true);
        ExtOptions->useGlobPal->SetChecked(false);
        ExtOptions->webShowSlideFrame->SetChecked(true);
        ExtOptions->cbxManualEditPalette->SetChecked(false);
        ExtOptions->webInterlace->SetItemIndex(2);
        ExtOptions->CLeft->setText("1");
        ExtOptions->CRight->setText("2");
        ExtOptions->CTop->setText("3");
        ExtOptions->CBottom->setText("4");
        ExtOptions->webRecurseSubDir->SetChecked(false);
        ExtOptions->webSaveResult->SetChecked(true);
        ExtOptions->cbxKeepComments->SetChecked(true);
        ExtOptions->cbxExactRun->SetChecked(true);
        ExtOptions->cbxCut->SetChecked(true);
        w->FReduceLevel = 3;
        w->FZoomLevel = 4;
        w->FShowType = 2;
        // The palette editor's own controls: it hands them back when the options are saved.
        w->EditPalette->cbxSortByColor->SetChecked(false);
        w->EditPalette->Bound->setText("44");
        w->close();
    }
    auto w = OpenWindow();
    EXPECT_EQ(ExtOptions->BackgroundColor(), 0x123456u);
    // The colour has to reach the source view too, not only the options dialog.
    EXPECT_EQ(w->Src->BackGroundColor, 0x123456u);
    EXPECT_TRUE(ExtOptions->cbxSmoothingNoise->Checked());
    EXPECT_FALSE(ExtOptions->useGlobPal->Checked());
    EXPECT_TRUE(ExtOptions->webShowSlideFrame->Checked());
    EXPECT_FALSE(ExtOptions->cbxManualEditPalette->Checked());
    EXPECT_EQ(ExtOptions->webInterlace->ItemIndex(), 2);
    EXPECT_EQ(ExtOptions->CLeft->text(), "1");
    EXPECT_EQ(ExtOptions->CRight->text(), "2");
    EXPECT_EQ(ExtOptions->CTop->text(), "3");
    EXPECT_EQ(ExtOptions->CBottom->text(), "4");
    EXPECT_FALSE(ExtOptions->webRecurseSubDir->Checked());
    EXPECT_TRUE(ExtOptions->webSaveResult->Checked());
    EXPECT_TRUE(ExtOptions->cbxKeepComments->Checked());
    EXPECT_TRUE(ExtOptions->cbxExactRun->Checked());
    EXPECT_FALSE(ExtOptions->cbxCut->Checked()) << "cutting starts off at every start";
    EXPECT_EQ(w->FReduceLevel, 3);
    EXPECT_EQ(w->FZoomLevel, 4);
    EXPECT_EQ(w->FShowType, 2);
    // The palette options are checked twice: in the window's own fields, and in the controls of
    // the editor that was made from them.
    EXPECT_FALSE(w->PaletteSortByColor);
    EXPECT_EQ(w->PaletteBound, "44");
    EXPECT_FALSE(w->EditPalette->cbxSortByColor->Checked());
    EXPECT_EQ(w->EditPalette->Bound->text(), "44");
    EXPECT_EQ(Stored("Language").toInt(), 9);
}

// Each value is moved to the nearest end of its range: 99 becomes level 7, zoom 0 becomes 1, show
// type -3 becomes 0 and interlace 7 becomes item 2.
TEST_F(MainWindow, OutOfRangeStoredValuesAreBroughtIntoRange)
{
    Store("DeepColorReduce", 99);
    Store("ZoomLevel", 0);
    Store("ShowType", -3);
    Store("Interlace", 7);
    auto w = OpenWindow();
    EXPECT_EQ(w->FReduceLevel, 7);
    EXPECT_EQ(w->FZoomLevel, 1);
    EXPECT_EQ(w->FShowType, 0);
    EXPECT_EQ(ExtOptions->webInterlace->ItemIndex(), 2);
}

// The rule in numbers: 8 bits per pixel enable levels from 9 - 8 = 1 upwards, 4 bits from 5, and 2
// bits only level 7. Level 0 is enabled for all three files.
TEST_F(MainWindow, LoadingAGifFillsBothViewsAndTheFramesAndEnablesByBitsPerPixel)
{
    struct Case {
        QString file;
        int firstLevelEnabled; // level k is enabled when the file's bits per pixel >= 9 - k
    } cases[] = {{kHat, 1}, {kSpinner, 5}, {kCrop, 7}};
    auto w = OpenWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // LoadSource takes the path from FSourceName, so that is set first. The same window loads
        // all three files, each with fewer bits than the last, so levels enabled by one file have
        // to be switched off again by the next.
        w->FSourceName = c.file.toStdString();
        ASSERT_TRUE(w->LoadSource());
        EXPECT_GT(w->Src->FrameCount(), 0);
        EXPECT_EQ(w->Target->FrameCount(), w->Src->FrameCount());
        EXPECT_EQ(int(w->FFrames.size()), w->Src->FrameCount());
        for (TWebBtn* b : {w->btnPress, w->btnSave, w->btnSaveAs, w->ptxtAnim}) EXPECT_TRUE(b->isEnabled());
        EXPECT_TRUE(w->btnLevel[0]->isEnabled());
        for (int k = 1; k < 8; ++k) EXPECT_EQ(w->btnLevel[k]->isEnabled(), k >= c.firstLevelEnabled) << k;
        // Each source frame carries its own index, the one that finds its partner in the result
        // view.
        for (int i = 0; i < w->Src->FrameCount(); ++i) EXPECT_EQ(w->Src->Images[i]->PeerFrame, i);
        EXPECT_TRUE(w->Src->isEnabled());
        EXPECT_TRUE(w->Title->Caption().endsWith(c.file));
    }
}

TEST_F(MainWindow, ATextFileIsRefusedWithItsMessageAndNothingIsEnabled)
{
    QTemporaryDir dir;
    // The name ends in .gif on purpose: the refusal has to come from the content, not from the
    // extension.
    const QString text = dir.filePath("notes.gif");
    ASSERT_TRUE(WriteFile(text, "just some words, no picture\n"));
    auto w = OpenWindow();
    Boxes boxes;
    w->FSourceName = text.toStdString();
    EXPECT_FALSE(w->LoadSource());
    // Exactly one box is asserted before its text is read, as indexing an empty list would end the
    // test run.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], Text(5084));
    for (TWebBtn* b : {w->btnPress, w->btnSave, w->btnSaveAs}) EXPECT_FALSE(b->isEnabled());
}

TEST_F(MainWindow, AFailedOpenKeepsTheLoadedFileAndItsName)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.gif");
    ASSERT_TRUE(WriteFile(text, "words"));
    auto w = OpenWindow(kHat);
    Boxes boxes;
    // The caller has already overwritten the name when LoadSource fails, so LoadSource itself has
    // to put the old one back. Otherwise the window would show hat.gif under the name of the
    // refused file.
    w->FSourceName = text.toStdString();
    EXPECT_FALSE(w->LoadSource());
    EXPECT_EQ(QString::fromStdString(w->FSourceName), kHat) << "a save must not write over the refused file";
    EXPECT_TRUE(w->btnPress->isEnabled());
}

TEST_F(MainWindow, CompressButtonReportsShowsTheResultAndItsFileGoesOnTheNextLoadAndOnClose)
{
    auto w = OpenWindow(kSpinner);
    ASSERT_TRUE(w->btnPress->isEnabled());
    // A real mouse click, so the button's own press and release handling is covered as well as the
    // compression.
    QTest::mouseClick(w->btnPress, Qt::LeftButton, {}, QPoint(10, 10));
    Settle();
    // The name is copied because the window clears its own on the next load, and the test still
    // has to look for the file after that.
    const std::string result = w->FResultName;
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(access(result.c_str(), F_OK), 0);
    QFile resultFile(QString::fromStdString(result));
    ASSERT_TRUE(resultFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(w->Target->Picture()->Data(), resultFile.readAll()) << "the result view shows the result";
    const QStringList lines = ReportLines(*w);
    EXPECT_TRUE(lines.contains(Text(5023))) << w->FReport->toPlainText().toStdString();
    const qint64 src = QFileInfo(kSpinner).size(), res = QFileInfo(QString::fromStdString(result)).size();
    // The expected line is built from the same language string that the report uses: source size,
    // result size, bytes saved and percent saved. The difference is cast to a signed int, so a
    // result larger than its source would give a negative number.
    char summary[512];
    std::snprintf(summary, sizeof summary, Text(5025).toUtf8().constData(), unsigned(src), unsigned(res),
                  int(src - res), int(100 - Percent(uint32_t(src), uint32_t(res))));
    EXPECT_TRUE(lines.contains(QString::fromUtf8(summary))) << summary;

    w->FSourceName = kHat.toStdString();
    ASSERT_TRUE(w->LoadSource());
    // access returns 0 when the file is there, so a result other than 0 means that it has been
    // deleted.
    EXPECT_NE(access(result.c_str(), F_OK), 0) << "the next load deletes the result";
    EXPECT_TRUE(w->FResultName.empty());

    w->StartCompressClick(w->btnPress);
    // Read without settling first: the compression has finished by the time StartCompressClick
    // returns.
    const std::string second = w->FResultName;
    ASSERT_EQ(access(second.c_str(), F_OK), 0);
    w->close();
    w.reset();
    EXPECT_NE(access(second.c_str(), F_OK), 0) << "closing deletes the result";
}

TEST_F(MainWindow, F9CompressesAndCtrlQClosesSavingTheOptions)
{
    auto w = OpenWindow(kSpinner);
    // Qt matches shortcuts only in the active window, so the window is made active before the keys
    // are sent.
    QApplication::setActiveWindow(w.get());
    w->activateWindow();
    Settle();
    QTest::keyClick(w.get(), Qt::Key_F9);
    Settle();
    ASSERT_FALSE(w->FResultName.empty());
    EXPECT_EQ(access(w->FResultName.c_str(), F_OK), 0);
    QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(w->isVisible());
    // The stored name shows that leaving by key takes the normal way of closing, which saves the
    // options.
    EXPECT_EQ(Stored("FileName").toString(), kSpinner);
}

TEST_F(MainWindow, HintsNameTheKeys)
{
    auto w = OpenWindow();
    EXPECT_TRUE(w->btnPress->Hint().contains("F9")) << w->btnPress->Hint().toStdString();
    EXPECT_TRUE(w->webExit->Hint().contains("Ctrl+Q")) << w->webExit->Hint().toStdString();
}

TEST_F(MainWindow, DroppedFileIsOpened)
{
    auto w = OpenWindow();
    // The events keep only a pointer to this object, so it has to live until both have been
    // delivered.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(kHat)});
    // A drop follows only where the enter event was accepted, so both halves are checked. Here
    // they are sent by hand, one after the other.
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &drop);
    EXPECT_EQ(QString::fromStdString(w->FSourceName), kHat);
    EXPECT_TRUE(w->btnPress->isEnabled());
}

TEST_F(MainWindow, ReportLineCutsAt8191Characters)
{
    auto w = OpenWindow();
    // The report starts with the about text, which would spoil the line counts below.
    w->FReport->Clear();
    const std::string longText(9000, 'x');
    w->ReportLine("%s", longText.c_str());
    w->ReportLine("next %d", 5);
    const QStringList lines = ReportLines(*w);
    ASSERT_EQ(lines.size(), 2);
    // Of the 9000 characters the last 809 are dropped. The line break is not lost with them, so
    // the next report line still begins on a row of its own.
    EXPECT_EQ(lines[0].size(), 8191);
    EXPECT_EQ(lines[1], "next 5");
    EXPECT_EQ(w->FReport->CaretLine(), w->FReport->LineCount() - 1) << "the caret is at the end";
    EXPECT_EQ(w->sbText->Position(), w->FReport->CaretLine()) << "the bar follows";
    // TraceLine leaves the report as it is, so the count stays at 2.
    w->TraceLine("never %d", 1);
    EXPECT_EQ(ReportLines(*w).size(), 2);
}

// The divider takes 2 pixels of an even width and 1 of an odd one, so what remains splits into two
// equal panes: (632 - 2) / 2 = 315 and (633 - 1) / 2 = 316. The explore pane is 99 pixels narrower
// than a picture pane.
TEST_F(MainWindow, PanesAreLaidOutForEvenAndOddClientWidths)
{
    struct Case {
        int client, delim, pane, explore;
    } cases[] = {{632, 2, 315, 216}, {633, 1, 316, 217}, {1000, 2, 499, 400}};
    auto w = OpenWindow();
    for (const Case& c : cases) {
        // The table gives client sizes, and the window adds its frame on both sides.
        w->resize(c.client + 2 * TOmbrelt::kFrameWidth, 453 + 2 * TOmbrelt::kFrameWidth);
        Settle();
        ASSERT_EQ(w->Client->width(), c.client);
        EXPECT_EQ(w->PictureDelim->width(), c.delim) << c.client;
        EXPECT_EQ(w->paneSrc1->width(), c.pane);
        EXPECT_EQ(w->paneTarget1->width(), c.pane);
        EXPECT_EQ(w->paneExplore->width(), c.explore);
        EXPECT_EQ(w->paneButtons->width(), TOmbrelt::kButtonsWidth);
        EXPECT_EQ(w->paneTools->height(), TOmbrelt::kToolsHeight);
        EXPECT_EQ(w->paneBottomDelim->height(), TOmbrelt::kBottomHeight);
        // The caption's offset within the button pane equals the distance from that pane to the
        // target picture, so the caption begins right at the picture's left edge.
        EXPECT_EQ(w->paneTargetText->x(), w->paneTarget1->x() - w->paneButtons->x());
        EXPECT_EQ(w->edtFileName->width(), w->paneEditFrame->contentsRect().width() - 4);
        // The three heights have to add up to the client height of 453, with no gap and no
        // overlap.
        EXPECT_EQ(w->paneSrc1->height() + w->paneTools->height() + w->paneBottomDelim->height(), 453);
    }
}

// Width and height are raised separately: 399x500 becomes 400x500 and 800x279 becomes 800x280. A
// size already at the minimum is left alone.
TEST(FormCanResize, RaisesSizesBelowTheMinimum)
{
    struct Case {
        int w, h, wantW, wantH;
    } cases[] = {{300, 200, 400, 280}, {400, 280, 400, 280}, {399, 500, 400, 500}, {800, 279, 800, 280}};
    for (const Case& c : cases) {
        // FormCanResize changes its arguments in place, so it is given copies and the table keeps
        // its values. It answers true even when it has had to raise a size.
        int w = c.w, h = c.h;
        EXPECT_TRUE(TOmbrelt::FormCanResize(w, h));
        EXPECT_EQ(QSize(w, h), QSize(c.wantW, c.wantH));
    }
}

TEST_F(MainWindow, WindowCannotBeMadeSmallerThan400x280)
{
    auto w = OpenWindow();
    w->resize(100, 100);
    Settle();
    EXPECT_EQ(w->size(), QSize(400, 280));
}

TEST_F(MainWindow, DraggingMovesTheWindowUnlessMaximised)
{
    auto w = OpenWindow();
    const QPoint start = w->pos();
    // The window moves by the distance from the point of the press: from 100,100 to 130,90 is 30
    // to the right and 10 up.
    w->FormMouseDown(w->paneButtons, Qt::LeftButton, 100, 100);
    EXPECT_EQ(Screen().Cursor(), crDrag);
    w->FormMouseMove(w->paneButtons, 130, 90);
    w->FormMouseUp(w->paneButtons);
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(w->pos(), start + QPoint(30, -10));

    // The same three calls are now made on a maximised window, which has to stay where it is.
    w->MaximizeClick(w->webMaxOrg);
    const QRect max = w->geometry();
    w->FormMouseDown(w->paneButtons, Qt::LeftButton, 100, 100);
    w->FormMouseMove(w->paneButtons, 150, 150);
    w->FormMouseUp(w->paneButtons);
    EXPECT_EQ(w->geometry(), max);
    // A second click on the same button restores the window, and the button gets its maximise
    // pictures back, the active one included.
    w->MaximizeClick(w->webMaxOrg);
    EXPECT_FALSE(w->IsMaximized());
    EXPECT_EQ(Argb(w->webMaxOrg->PictureNormal().Image()), Argb(ProgramBitmap("BMP_MAX")));
    EXPECT_EQ(Argb(w->webMaxOrg->PictureActive().Image()), Argb(ProgramBitmap("BMP_MAX_A")));
}

TEST_F(MainWindow, HandCursorsAreInTheCursorTable)
{
    auto w = OpenWindow();
    const std::pair<int, const char*> table[] = {{crArrow, "IDC_HANDARROW"},
                                                 {crHandPoint, "IDC_HANDPOINT"},
                                                 {crHandPressed, "IDC_HANDPOINTDOWN"},
                                                 {crDrag, "IDC_HANDDRAG"},
                                                 {crIBeam, "IDC_HANDVIEW"}};
    for (const auto& [id, name] : table) {
        ASSERT_TRUE(Screen().HasCursor(id)) << name;
        // The cursors are compared by their images, which shows that each number leads to the
        // right picture and not merely to some cursor.
        EXPECT_EQ(Screen().CursorOf(id).pixmap().toImage(), ProgramCursor(name).pixmap().toImage()) << name;
    }
    EXPECT_EQ(w->btnPress->cursor().pixmap().toImage(), ProgramCursor("IDC_HANDPOINT").pixmap().toImage());
    EXPECT_EQ(w->paneTools->cursor().pixmap().toImage(), ProgramCursor("IDC_HANDARROW").pixmap().toImage());
    // While a button is held down the cursor is set for the whole screen, and the release has to
    // put the default back or the pressed hand would stay.
    w->btnMouseDown(w->btnPress);
    EXPECT_EQ(Screen().Cursor(), crHandPressed);
    w->btnMouseUp(w->btnPress);
    EXPECT_EQ(Screen().Cursor(), crDefault);
}

TEST_F(MainWindow, ReportStartsWithTheAboutTextAndLanguageSwitchSwapsTextsAndPictures)
{
    auto w = OpenWindow();
    const QString about = QString::fromStdString(LoadRawText("ABOUT", InstOfLangRes));
    ASSERT_FALSE(about.isEmpty());
    EXPECT_EQ(w->FReport->toPlainText(), about);
    // The language button shows the language it would switch to, so its picture is R while the
    // others are E. After the switch it is the other way round.
    EXPECT_EQ(Argb(w->webRusLat->PictureNormal().Image()), Argb(ProgramBitmap("PICTEXT_R_SWLANG_NORMAL")));
    EXPECT_EQ(Argb(w->btnPress->PictureNormal().Image()), Argb(ProgramBitmap("PICTEXT_E_BTNPRESS_NORMAL")));

    w->SwitchLanguage(w->webRusLat);
    EXPECT_EQ(Language, 25);
    EXPECT_EQ(w->Title->Caption(), Text(5000)) << "the title holds only the new string 5000";
    // The about text is loaded again here, since InstOfLangRes now stands for the new language.
    EXPECT_EQ(w->FReport->toPlainText(), QString::fromStdString(LoadRawText("ABOUT", InstOfLangRes)));
    EXPECT_EQ(Argb(w->webRusLat->PictureNormal().Image()), Argb(ProgramBitmap("PICTEXT_E_SWLANG_NORMAL")));
    EXPECT_EQ(Argb(w->btnPress->PictureNormal().Image()), Argb(ProgramBitmap("PICTEXT_R_BTNPRESS_NORMAL")));
    EXPECT_EQ(Argb(w->paneSrcText->Picture().Graphic().Image()), Argb(ProgramBitmap("PICTEXT_R_SRCTEXT")));
    EXPECT_EQ(w->webAdvanced->Hint(), "Панель расширенных функций");

    // Switching back checks the return way and also leaves the global language at 9, on which
    // later tests rely.
    w->SwitchLanguage(w->webRusLat);
    EXPECT_EQ(Language, 9);
    EXPECT_EQ(Argb(w->btnPress->PictureNormal().Image()), Argb(ProgramBitmap("PICTEXT_E_BTNPRESS_NORMAL")));
    EXPECT_EQ(w->FReport->toPlainText(), about);
}

TEST_F(MainWindow, EveryPictureTheWindowAsksForExists)
{
    auto w = OpenWindow();
    for (TWebBtn* b : w->findChildren<TWebBtn*>()) {
        // Buttons that belong to a scroll bar are left out of this check.
        if (b->parent() && qobject_cast<TSBarEx*>(b->parentWidget())) continue;
        // A button counts as skinned with either a normal picture or a background, as not each one
        // needs both.
        const bool skinned = !b->PictureNormal().Empty() || !b->PictureBackGr().Empty();
        EXPECT_TRUE(skinned) << b->objectName().toStdString();
    }
    for (TBackGround* p : {w->paneSrcText, w->paneTargetText, w->BackGround14, w->LeftLamp, w->RightLamp})
        EXPECT_TRUE(p->Picture().HasGraphic()) << p->objectName().toStdString();
}

TEST(Startup, MissingLanguageFileEndsTheProgramWithMinusOneAfterTheMessage)
{
    ClearStore();
    // The file name carries the language number as four hexadecimal digits: 77 is 4D, hence
    // Res004D.dll.
    Store("Language", 77);
    QStringList texts;
    SetMsgBoxHook([&](QMessageBox& box) {
        texts << box.text();
        QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); });
    });
    const int code = RunOmbrelt({"ombrelt"});
    SetMsgBoxHook(nullptr);
    EXPECT_EQ(code, -1);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], "Load failed for Res004D.dll");
    // The global window pointer is still null, so the language is loaded before a window is made
    // and a failure ends the start there.
    EXPECT_EQ(Ombrelt, nullptr) << "no window was made";
    ClearStore();
    // The language texts are loaded again for the tests that run after this one.
    ASSERT_TRUE(LoadLangLocale(9));
}

TEST(Startup, StoredLanguageIsReadBeforeAnyWindow)
{
    ClearStore();
    // With nothing stored the language is 9.
    EXPECT_EQ(StoredLanguage(), 9);
    Store("Language", 25);
    EXPECT_EQ(StoredLanguage(), 25);
    ClearStore();
}

// Spaces around a number and a leading sign are accepted. A fraction is not, nor is 99999999999,
// which is too large for a 32-bit int. The first bad text ends the group: with "1", "x", "3" only
// A is written.
TEST(OptionsStore, NumberGroupWritesUpToTheFirstTextThatIsNoNumber)
{
    struct Case {
        QStringList texts;
        int written;
    } cases[] = {
        {{"1", "2", "3"}, 3}, {{"1", "x", "3"}, 1}, {{"", "2", "3"}, 0}, {{" 5 ", "-2", "+3"}, 3},
        {{"1.5", "2", "3"}, 0}, {{"99999999999", "2", "3"}, 0},
    };
    for (const Case& c : cases) {
        ClearStore();
        TOptionsStore store;
        // Each key starts at 42, a value found in none of the texts, so a key that was not written
        // can be told from one that was.
        for (const char* k : {"A", "B", "C"}) store.WriteInteger(k, 42);
        const int n = store.WriteNumberGroup({{"A", c.texts[0]}, {"B", c.texts[1]}, {"C", c.texts[2]}});
        EXPECT_EQ(n, c.written) << c.texts.join(',').toStdString();
        int i = 0;
        for (const char* k : {"A", "B", "C"}) {
            int want = 42;
            // Only the keys before the stop take the number from their text; the others are
            // expected to keep 42.
            if (i < c.written) DecimalText(c.texts[i], want);
            EXPECT_EQ(store.ReadInteger(k, -1), want) << k;
            ++i;
        }
    }
    ClearStore();
}

TEST_F(MainWindow, EdgesAndTheCornerGripSizeTheWindowNoSmallerThanTheMinimum)
{
    auto w = OpenWindow();
    const QRect start = w->geometry();
    // The right edge, 50 pixels out.
    QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(w->width() - 1, 200));
    // The event is built by hand so that it carries the left button as held during the move. From
    // width - 1 to width + 49 is 50 pixels, and only the width grows.
    QMouseEvent move(QEvent::MouseMove, QPointF(w->width() + 49, 200), w->mapToGlobal(QPointF(w->width() + 49, 200)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &move);
    QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(w->width() + 49, 200));
    EXPECT_EQ(w->geometry(), QRect(start.topLeft(), start.size() + QSize(50, 0)));

    // The grip, far up and left: the minimum stops it.
    QWidget* grip = w->btnCorner;
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(5, 5));
    // From 5,5 to -600,-400 would take 605 and 405 pixels off the 690x480 window and leave 85x75.
    // The minimum of 400x280 holds instead, and the top left corner stays in place.
    QMouseEvent drag(QEvent::MouseMove, QPointF(-600, -400), grip->mapToGlobal(QPointF(-600, -400)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &drag);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(-600, -400));
    EXPECT_EQ(w->geometry(), QRect(start.topLeft(), QSize(400, 280)));
    // The client area is checked after settling, when the layout has followed the new size.
    Settle();
    EXPECT_EQ(w->Client->size(), QSize(400 - 2 * TOmbrelt::kFrameWidth, 280 - 2 * TOmbrelt::kFrameWidth));
}

TEST(Startup, WhatIsThrownInAnEventIsShownAndTheEventCountsAsUnhandled)
{
    QStringList texts;
    SetMsgBoxHook([&](QMessageBox& box) {
        texts << box.text();
        QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); });
    });
    // The return type has to be spelled out: a lambda that only throws would otherwise be taken to
    // return void.
    EXPECT_FALSE(DeliverShowingExceptions([]() -> bool { throw std::runtime_error("disk on fire"); }));
    // Something thrown that is no std::exception has no text of its own, so a fixed one is shown.
    EXPECT_FALSE(DeliverShowingExceptions([]() -> bool { throw 42; }));
    // When nothing is thrown, the handler's own answer is passed on and no box appears.
    EXPECT_TRUE(DeliverShowingExceptions([] { return true; }));
    SetMsgBoxHook(nullptr);
    EXPECT_EQ(texts, QStringList({"disk on fire", "Unknown error"}));
}

TEST_F(MainWindow, ANamedFileThatDoesNotExistIsReportedAndNothingIsOpened)
{
    // Installed before the window is opened, because the message comes up during start-up, inside
    // OpenWindow.
    Boxes boxes;
    const QString missing = kCorpus + "/no-such-picture.gif";
    auto w = OpenWindow(missing);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], Text(5176) + "\n" + missing);
    EXPECT_TRUE(w->FSourceName.empty());
    EXPECT_FALSE(w->btnPress->isEnabled());
}

TEST_F(MainWindow, ScreenOf256ColoursOrFewerIsWarnedAboutBeforeTheWindowShows)
{
    // ScreenDepth is shared by all windows, so the real one is kept here and put back at the end
    // for the tests that follow.
    const auto depth = TOmbrelt::ScreenDepth;
    // 8 bits give 256 colours and 4 bits give 16, so both are warned about; 16 and 24 bits are
    // not.
    for (int bits : {8, 4, 16, 24}) {
        TOmbrelt::ScreenDepth = [bits] { return bits; };
        QStringList texts;
        // Starts as true so that the check below passes only if the hook has run and found the
        // window not yet visible.
        bool windowShown = true;
        SetMsgBoxHook([&](QMessageBox& box) {
            texts << box.text();
            // The pointer is tested first, since the box may come up before there is a window.
            windowShown = Ombrelt && Ombrelt->isVisible();
            QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); });
        });
        auto w = OpenWindow();
        SetMsgBoxHook(nullptr);
        if (bits <= 8) {
            EXPECT_EQ(texts, QStringList({Text(5064)})) << bits;
            EXPECT_FALSE(windowShown);
        } else {
            EXPECT_TRUE(texts.isEmpty()) << bits;
        }
        EXPECT_TRUE(w->isVisible()) << "the program runs on";
    }
    TOmbrelt::ScreenDepth = depth;
}

TEST_F(MainWindow, TwoWindowsNeverShareATemporaryResult)
{
    auto one = OpenWindow(kSpinner);
    auto two = OpenWindow(kSpinner);
    one->StartCompressClick(one->btnPress);
    two->StartCompressClick(two->btnPress);
    const std::string a = one->FResultName, b = two->FResultName;
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(access(a.c_str(), F_OK), 0);
    EXPECT_EQ(access(b.c_str(), F_OK), 0);
    // The window is destroyed without being closed first, so the clean-up cannot depend on a
    // close.
    one.reset();
    EXPECT_NE(access(a.c_str(), F_OK), 0);
    // The folder that held the result has to be gone as well, not just the file in it.
    EXPECT_NE(access(QFileInfo(QString::fromStdString(a)).absolutePath().toUtf8().constData(), F_OK), 0)
        << "the window's folder goes with it";
    EXPECT_EQ(access(b.c_str(), F_OK), 0) << "the other window's result stays";
}

TEST_F(MainWindow, AGifTheViewsCannotShowLeavesBothPanesEmptyAndTheButtonsOff)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.gif");
    ASSERT_TRUE(WriteFile(broken, "GIF12a")); // a version the views do not know
    auto w = OpenWindow(kHat);
    // The result view must hold a picture beforehand, or finding it empty later would prove
    // nothing.
    ASSERT_GT(w->Target->FrameCount(), 0);
    Boxes boxes;
    w->FSourceName = broken.toStdString();
    // Unlike the plain text file, this one begins like a GIF and fails only later, in the views.
    // The earlier picture is not kept in that case: both panes end up empty.
    EXPECT_FALSE(w->LoadSource());
    EXPECT_FALSE(boxes.texts.isEmpty()) << "the failure is shown";
    EXPECT_EQ(w->Src->FrameCount(), 0);
    EXPECT_EQ(w->Target->FrameCount(), 0) << "not the last file's picture";
    for (TWebBtn* b : {w->btnPress, w->btnSave, w->btnSaveAs}) EXPECT_FALSE(b->isEnabled());
}

TEST_F(MainWindow, RunSettingsComeFromTheDialogAndTheLevel)
{
    auto w = OpenWindow();
    // Each side gets a different number, so two sides swapped on the way to the settings would be
    // noticed.
    ExtOptions->CLeft->setText("1");
    ExtOptions->CTop->setText("2");
    ExtOptions->CRight->setText("3");
    ExtOptions->CBottom->setText("4");
    ExtOptions->cbxCut->SetChecked(true);
    ExtOptions->webInterlace->SetItemIndex(1);
    ExtOptions->cbxSmoothingNoise->SetChecked(true);
    ExtOptions->useGlobPal->SetChecked(false);
    ExtOptions->cbxManualEditPalette->SetChecked(false);
    ExtOptions->webShowSlideFrame->SetChecked(true);
    ExtOptions->cbxKeepComments->SetChecked(true);
    ExtOptions->cbxExactRun->SetChecked(true);
    w->FReduceLevel = 6;
    // The settings are gathered from the controls at this call. The cut values go along as the
    // texts that were typed, while the reduction level comes from the window and not from the
    // dialog.
    const CompressSettings s = w->CurrentSettings();
    EXPECT_EQ(s.CLeft, "1");
    EXPECT_EQ(s.CTop, "2");
    EXPECT_EQ(s.CRight, "3");
    EXPECT_EQ(s.CBottom, "4");
    EXPECT_TRUE(s.cbxCut);
    EXPECT_EQ(s.webInterlace, 1);
    EXPECT_TRUE(s.cbxSmoothingNoise);
    EXPECT_FALSE(s.useGlobPal);
    EXPECT_FALSE(s.cbxManualEditPalette);
    EXPECT_TRUE(s.webShowSlideFrame);
    EXPECT_TRUE(s.keepComments);
    EXPECT_TRUE(s.exactRun);
    EXPECT_EQ(s.FReduceLevel, 6u);
}
