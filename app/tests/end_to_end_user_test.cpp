// The program used as a user uses it, over a temporary folder tree of real files: opening
// from the file list, compressing, stepping and zooming the pictures, saving, reopening,
// pictures that are not GIFs, and batch runs. Every step checks what the user sees: the
// report, the title line, the buttons, and the files on disk.
#include <sys/stat.h>

#include <map>
#include <memory>
#include <set>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/ext_options.h"
#include "app/file_list_box.h"
#include "app/tests/end_to_end_fixture.h"
#include "kelvo/kelvo.h"
#include "palette/color_box.h"
#include "palette/edit_palette.h"
#include "palette/palette_correction.h"
#include "resources/program_resources.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool Exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The buttons that need an open file, and the player's, as the user sees them.
struct Buttons {
    bool press, save, saveAs, play, first, prev, next, last;
    bool operator==(const Buttons&) const = default;
};

Buttons ButtonsOf(TOmbrelt& w)
{
    return {w.btnPress->isEnabled(), w.btnSave->isEnabled(), w.btnSaveAs->isEnabled(), w.vcrPlay->isEnabled(),
            w.vcrFirst->isEnabled(), w.vcrPrev->isEnabled(),  w.vcrNext->isEnabled(),   w.vcrLast->isEnabled()};
}

void PrintTo(const Buttons& b, std::ostream* os)
{
    *os << "press " << b.press << " save " << b.save << " saveAs " << b.saveAs << " play " << b.play << " first "
        << b.first << " prev " << b.prev << " next " << b.next << " last " << b.last;
}

QString English5000() { return LoadDynQStr(5000, InstOfLangRes); }

} // namespace

class UserScenario : public EndToEnd {
protected:
    // Starts the program in folder (the file list shows it, as for a program started there).
    void StartIn(const std::string& folder)
    {
        QDir().mkpath(Q(folder));
        ASSERT_TRUE(QDir::setCurrent(Q(folder)));
        ASSERT_TRUE(Start());
        ASSERT_EQ(W().FFileList->Directory(), QFileInfo(Q(folder)).canonicalFilePath().toStdString());
    }

    TFileListBoxEx& List() { return *W().FFileList; }

    int RowOf(TFileEntryKind kind, const std::string& name)
    {
        for (int row = 0; row < List().count(); ++row)
            if (List().Kind(row) == kind && List().EntryName(row) == name) return row;
        return -1;
    }

    // A click on the entry, then a double click on it, as the mouse gives them.
    void DoubleClickEntry(TFileEntryKind kind, const std::string& name)
    {
        const int row = RowOf(kind, name);
        ASSERT_GE(row, 0) << name << " is not in the list: " << List().EntryTexts().join(", ").toStdString();
        List().scrollToItem(List().item(row));
        const QPoint at = List().visualItemRect(List().item(row)).center();
        QTest::mouseClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, at);
        Pump(50);
    }

    void OpenFromList(const std::string& name) { DoubleClickEntry(TFileEntryKind::File, name); }

    // Lines of the report that start with prefix.
    QStringList LinesStartingWith(const QString& prefix) { return ReportLines().filter(QRegularExpression("^" + QRegularExpression::escape(prefix))); }

    // Ticks or clears an option of the advanced options dialog by clicking it there.
    void SetOption(TWebCbx* TExtOptions::*box, bool on)
    {
        bool done = false;
        QTimer::singleShot(100, [&] {
            if (QApplication::activeModalWidget() != ExtOptions) return;
            TWebCbx* b = ExtOptions->*box;
            if (b->Checked() != on) QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, b->height() / 2));
            done = b->Checked() == on;
            Click(ExtOptions->webExit);
        });
        Click(W().webAdvanced);
        Pump(200);
        ASSERT_TRUE(done) << "the advanced options dialog did not take the click";
    }
};

TEST_F(UserScenario, OpenCompressStepZoomSaveAsAndReopen)
{
    const std::string pictures = TempDir() + "/pictures", out = TempDir() + "/out";
    QDir().mkpath(Q(pictures));
    QDir().mkpath(Q(out));
    const std::string source = pictures + "/spinner.gif";
    ASSERT_TRUE(CopyBytes(Corpus("animations/spinner-ca65bd98.gif"), source));
    const std::string sourceBytes = FileBytes(source);
    StartIn(pictures);

    // Nothing is open: only what needs no file works.
    EXPECT_EQ(ButtonsOf(W()), (Buttons{false, false, false, false, false, false, false, false}));
    EXPECT_EQ(TitleText(), English5000());

    OpenFromList("spinner.gif");
    EXPECT_EQ(TitleText(), English5000() + " v4.2 - " + Q(source));
    ASSERT_EQ(ReportLines().value(0), "GIF89: 12 frame(s), 20x20, 5 bits, 1819 bytes");
    EXPECT_EQ(W().Src->FrameCount(), 12);
    EXPECT_EQ(W().Target->FrameCount(), 12) << "the result view shows the source until a run";
    EXPECT_TRUE(W().Src->Active()) << "an animation plays when it opens";
    EXPECT_EQ(ButtonsOf(W()), (Buttons{true, true, true, true, false, false, false, false}));

    Click(W().btnPress);
    const QStringList sizes = LinesStartingWith("Source 1819 bytes, result ");
    ASSERT_EQ(sizes.size(), 1) << ReportText().toStdString();
    ASSERT_TRUE(Exists(W().FResultName));
    const std::string resultBytes = FileBytes(W().FResultName);
    EXPECT_TRUE(sizes[0].startsWith(QString("Source 1819 bytes, result %1 bytes").arg(resultBytes.size())))
        << sizes[0].toStdString();
    EXPECT_EQ(FileBytes(source), sourceBytes) << "a run never touches the source";

    // Stop and step through the frames: the result view follows the source.
    Click(W().vcrPlay);
    EXPECT_FALSE(W().Src->Active());
    EXPECT_FALSE(W().Target->Active());
    EXPECT_EQ(ButtonsOf(W()), (Buttons{true, true, true, true, true, true, true, true}));
    struct { TWebBtn* button; int frame; } steps[] = {
        {W().vcrFirst, 0}, {W().vcrNext, 1}, {W().vcrNext, 2}, {W().vcrPrev, 1},
        {W().vcrLast, 11}, {W().vcrNext, 11}, {W().vcrFirst, 0}, {W().vcrPrev, 0},
    };
    for (const auto& s : steps) {
        Click(s.button);
        EXPECT_EQ(W().Src->DefImageNum(), s.frame) << s.button->objectName().toStdString();
        EXPECT_EQ(W().Target->DefImageNum(), W().Src->Images[s.frame]->PeerFrame) << s.button->objectName().toStdString();
    }

    // Zoom three times: both pictures grow, the zoom button says so.
    Click(W().btnZoom[2]);
    EXPECT_EQ(W().FZoomLevel, 3);
    EXPECT_EQ(W().Src->size(), QSize(60, 60));
    EXPECT_EQ(W().Target->size(), QSize(60, 60));
    EXPECT_EQ(W().btnShowZoom->Caption(), "3:1");

    // Save as, into another folder.
    const std::string saved = out + "/spinner-small.gif";
    W().FSaveDialogHook = [&](QFileDialog& d) {
        QFileDialog* dialog = &d;
        QTimer::singleShot(0, dialog, [dialog, saved] {
            dialog->selectFile(Q(saved));
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    const std::string resultName = W().FResultName;
    Click(W().btnSaveAs);
    EXPECT_EQ(FileBytes(saved), resultBytes);
    EXPECT_FALSE(Exists(resultName)) << "the result is gone once saved";
    EXPECT_EQ(FileBytes(source), sourceBytes);
    EXPECT_EQ(W().FSourceName, saved);
    EXPECT_EQ(TitleText(), English5000() + " v4.2 - " + Q(saved));
    EXPECT_EQ(List().Directory(), QFileInfo(Q(out)).canonicalFilePath().toStdString());
    EXPECT_EQ(List().FileName(), saved) << "the saved file is selected";
    EXPECT_EQ(ReportLines().value(0), QString("GIF89: 12 frame(s), 20x20, 5 bits, %1 bytes").arg(resultBytes.size()));
    EXPECT_EQ(W().btnPress->isEnabled(), true);

    // Reopen the saved file from the list: the same twelve frames.
    OpenFromList("spinner-small.gif");
    EXPECT_EQ(W().Src->FrameCount(), 12);
    EXPECT_EQ(ReportLines().value(0), QString("GIF89: 12 frame(s), 20x20, 5 bits, %1 bytes").arg(resultBytes.size()));
    EXPECT_EQ(TitleText(), English5000() + " v4.2 - " + Q(saved));
}

TEST_F(UserScenario, BmpAndJpegPicturesOpenAsGifsAndAreNeverOverwritten)
{
    const std::string pictures = TempDir() + "/photos";
    QDir().mkpath(Q(pictures));
    for (const char* name : {"hippopotamus.bmp", "hippopotamus.jpeg"})
        ASSERT_TRUE(CopyBytes(Corpus(std::string("raster/") + name), pictures + "/" + name));
    StartIn(pictures);

    for (const char* name : {"hippopotamus.bmp", "hippopotamus.jpeg"}) {
        SCOPED_TRACE(name);
        const std::string path = pictures + "/" + name, bytes = FileBytes(path);
        OpenFromList(name);
        // The picture is opened as the GIF it was converted to, in the temporary folder.
        ASSERT_NE(W().FSourceName, path);
        EXPECT_EQ(QFileInfo(Q(W().FSourceName)).fileName(), "hippopotamus.gif");
        EXPECT_TRUE(TitleText().endsWith(Q(W().FSourceName))) << TitleText().toStdString();
        EXPECT_TRUE(ReportLines().value(0).startsWith("GIF8")) << ReportText().toStdString();
        EXPECT_TRUE(ReportLines().value(0).contains("1 frame(s)")) << ReportText().toStdString();
        EXPECT_EQ(W().Src->FrameCount(), 1);
        EXPECT_EQ(ButtonsOf(W()), (Buttons{true, true, true, false, false, false, false, false}))
            << "a still has nothing to play";

        Click(W().btnPress);
        EXPECT_EQ(LinesStartingWith("Source ").size(), 1) << ReportText().toStdString();
        const std::string converted = W().FSourceName, result = FileBytes(W().FResultName);
        Click(W().btnSave);
        EXPECT_EQ(FileBytes(converted), result) << "save replaces the converted GIF";
        EXPECT_EQ(FileBytes(path), bytes) << "the picture itself is never written";
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
}

namespace {

// A folder tree of real files: two GIFs at the top, one in a subfolder, a BMP that the batch
// leaves alone.
struct Tree {
    std::string root;
    std::vector<std::pair<std::string, std::string>> gifs; // path, corpus file
    std::string bmp;
};

Tree MakeTree(const std::string& root)
{
    Tree t{root, {}, root + "/photo.bmp"};
    QDir().mkpath(Q(root + "/sub"));
    t.gifs = {{root + "/sub/clock.gif", "animations/ajax_clock_small-4cee02ea.gif"},
              {root + "/a-spinner.gif", "animations/spinner-ca65bd98.gif"},
              {root + "/b-hippo.GIF", "real/hippopotamus.regular.gif"}};
    for (const auto& [path, corpus] : t.gifs) CopyBytes(Corpus(corpus), path);
    CopyBytes(Corpus("raster/hippopotamus.bmp"), t.bmp);
    return t;
}

} // namespace

class BatchScenario : public UserScenario {
protected:
    // The switch as the user clicks it; true when the lamps were lit while it ran and are
    // out again.
    void RunBatch()
    {
        bool litWhileRunning = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (W().FBatchRunning && W().LeftLamp->isVisible() && W().RightLamp->isVisible()) litWhileRunning = true;
        });
        probe.start(1);
        Click(W().webSwitch);
        probe.stop();
        EXPECT_TRUE(litWhileRunning) << "the lamps light while the batch runs";
        EXPECT_FALSE(W().FBatchRunning);
        EXPECT_FALSE(W().LeftLamp->isVisible());
        EXPECT_FALSE(W().RightLamp->isVisible());
    }

    // The lines of the files, in the order the batch did them: (name, source, result).
    struct Line { QString name; qint64 source, result; };
    std::vector<Line> FileLines()
    {
        std::vector<Line> lines;
        static const QRegularExpression re("^(\\d+) -> (\\d+); (-?\\d+)%\\t(.+)$");
        for (const QString& l : ReportLines()) {
            const auto m = re.match(l);
            if (m.hasMatch()) lines.push_back({m.captured(4), m.captured(1).toLongLong(), m.captured(2).toLongLong()});
        }
        return lines;
    }
};

TEST_F(BatchScenario, ATestRunOverATreeReportsEveryGifAndWritesNothing)
{
    const Tree tree = MakeTree(TempDir() + "/tree");
    std::map<std::string, std::string> before;
    for (const auto& [path, corpus] : tree.gifs) before[path] = FileBytes(path);
    StartIn(tree.root);
    SetOption(&TExtOptions::webRecurseSubDir, true);
    SetOption(&TExtOptions::webSaveResult, false);

    RunBatch();
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 3u) << ReportText().toStdString();
    // The subfolder first, then the folder's own files by name.
    EXPECT_EQ(lines[0].name, "clock");
    EXPECT_EQ(lines[1].name, "a-spinner");
    EXPECT_EQ(lines[2].name, "b-hippo");
    qint64 source = 0, result = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].source, qint64(before[tree.gifs[i].first].size())) << lines[i].name.toStdString();
        source += lines[i].source;
        result += lines[i].result;
    }
    const QStringList all = ReportLines();
    const int marker = all.indexOf("======= TEST =======");
    ASSERT_GE(marker, 0) << ReportText().toStdString();
    ASSERT_EQ(marker, all.size() - 2) << "the marker and the totals close the run";
    EXPECT_TRUE(all.last().contains(QString::number(source))) << all.last().toStdString();
    EXPECT_TRUE(all.last().contains(QString::number(result))) << all.last().toStdString();

    for (const auto& [path, bytes] : before) EXPECT_EQ(FileBytes(path), bytes) << path << " was written";
    EXPECT_EQ(FileBytes(tree.bmp), FileBytes(Corpus("raster/hippopotamus.bmp")));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BatchScenario, ASavingRunReplacesEverySourceWithItsResult)
{
    const Tree tree = MakeTree(TempDir() + "/tree");
    StartIn(tree.root);
    SetOption(&TExtOptions::webRecurseSubDir, false);
    SetOption(&TExtOptions::webSaveResult, true);

    RunBatch();
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 2u) << "the subfolder is left out: " << ReportText().toStdString();
    EXPECT_EQ(lines[0].name, "a-spinner");
    EXPECT_EQ(lines[1].name, "b-hippo");
    EXPECT_TRUE(ReportLines().contains("====================")) << ReportText().toStdString();
    // Each saved file is its result: its size is the reported one, and it still reads as a GIF
    // of the same frames.
    for (size_t i = 1; i < tree.gifs.size(); ++i) {
        const std::string& path = tree.gifs[i].first;
        const Line& line = lines[i - 1];
        EXPECT_EQ(qint64(FileBytes(path).size()), line.result) << path;
        EXPECT_LE(line.result, line.source) << path << " grew";
    }
    EXPECT_EQ(FileBytes(tree.gifs[0].first), FileBytes(Corpus(tree.gifs[0].second))) << "not in the walk";
    OpenFromList("a-spinner.gif");
    EXPECT_EQ(W().Src->FrameCount(), 12);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UserScenario, LanguageSwitchedTwiceWhileAFileIsOpen)
{
    const std::string pictures = TempDir() + "/pictures";
    QDir().mkpath(Q(pictures));
    const std::pair<const char*, const char*> files[] = {{"spinner.gif", "animations/spinner-ca65bd98.gif"},
                                                         {"clock.gif", "animations/ajax_clock_small-4cee02ea.gif"}};
    for (const auto& [name, corpus] : files) ASSERT_TRUE(CopyBytes(Corpus(corpus), pictures + "/" + name));
    StartIn(pictures);
    OpenFromList("spinner.gif");
    Click(W().btnPress);
    const Buttons loaded = ButtonsOf(W());
    ASSERT_TRUE(loaded.press && loaded.save && loaded.saveAs);

    Click(W().webRusLat);
    const QString russian5000 = QString::fromUtf8("Сжатие файлов формата GIF87a/GIF89a/Анимированных GIF89a.  DESIGN");
    EXPECT_EQ(TitleText(), russian5000);
    EXPECT_EQ(ReportText(), QString::fromStdString(LoadRawText("ABOUT", InstOfLangRes)));
    EXPECT_EQ(ButtonsOf(W()), loaded) << "a switch changes no button's state";
    EXPECT_TRUE(Exists(W().FResultName)) << "nor the result";

    // The next file's title line and report are in the new language.
    OpenFromList("clock.gif");
    EXPECT_EQ(TitleText(), russian5000 + " v4.2 - " + Q(pictures + "/clock.gif"));
    EXPECT_EQ(ReportLines().value(0), QString::fromUtf8("GIF89: кадров 12, 16x16, 5 бит, 1810 байт"));
    Click(W().btnPress);
    EXPECT_EQ(ReportLines().filter(QString::fromUtf8("Исходный файл 1810 байт")).size(), 1) << ReportText().toStdString();

    Click(W().webRusLat);
    EXPECT_EQ(TitleText(), English5000());
    OpenFromList("spinner.gif");
    EXPECT_EQ(TitleText(), English5000() + " v4.2 - " + Q(pictures + "/spinner.gif"));
    EXPECT_EQ(ReportLines().value(0), "GIF89: 12 frame(s), 20x20, 5 bits, 1819 bytes");
}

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
    // Where the window does not make its own editor, one made as the window would make it.
    std::unique_ptr<TEditPalette> ownEditor;
    std::unique_ptr<PaletteCorrection> ownCorrection;
    if (!W().FPaletteEditor) {
        ownEditor = std::make_unique<TEditPalette>(&W());
        ownCorrection = std::make_unique<PaletteCorrection>(ownEditor.get(), nullptr);
        W().FPaletteEditor = ownCorrection.get();
    }
    struct Unhook {
        TOmbrelt& w;
        bool own;
        ~Unhook() { if (own) w.FPaletteEditor = nullptr; }
    } unhook{W(), bool(ownCorrection)};
    SetOption(&TExtOptions::cbxManualEditPalette, true);
    OpenFromList("clock.gif");

    // The editor comes up during the run: two colours are merged by hand, then OK.
    int before = -1, after = -1;
    QRgb kept = 0, merged = 0;
    QString countLine;
    QTimer::singleShot(200, [&] {
        auto* editor = qobject_cast<TEditPalette*>(QApplication::activeModalWidget());
        if (!editor) return;
        before = editor->CountColors();
        const std::vector<int> cells = editor->GridOrder(editor->cbxSortByColor->Checked());
        // Two colours that are not the transparency slot: the second clicked is the target.
        std::vector<int> pick;
        for (int i : cells)
            if (!editor->Entries[i].Locked && pick.size() < 2) pick.push_back(i);
        if (pick.size() < 2) return;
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
    });
    Click(W().btnPress);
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

TEST_F(BatchScenario, TheLanguageStaysWhileABatchRuns)
{
    const Tree tree = MakeTree(TempDir() + "/tree");
    StartIn(tree.root);
    SetOption(&TExtOptions::webRecurseSubDir, true);
    SetOption(&TExtOptions::webSaveResult, false);
    // A click on the language switch while the batch is at its second file.
    bool clicked = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!clicked && W().FBatchRunning && FileLines().size() == 1) {
            clicked = true;
            Click(W().webRusLat);
        }
    });
    probe.start(1);
    RunBatch();
    probe.stop();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(Language, 9);
    EXPECT_EQ(FileLines().size(), 3u) << "every line of the batch is still there: " << ReportText().toStdString();
    EXPECT_TRUE(ReportLines().contains("======= TEST =======")) << ReportText().toStdString();
    // Once it is done, the switch works again.
    Click(W().webRusLat);
    EXPECT_EQ(Language, 25);
}

TEST_F(UserScenario, TwoWindowsOnFilesOfTheSameNameKeepTheirOwnResults)
{
    // Two programs running at once, each on a picture called logo.gif of its own folder.
    const std::string one = TempDir() + "/one", two = TempDir() + "/two";
    QDir().mkpath(Q(one));
    QDir().mkpath(Q(two));
    ASSERT_TRUE(CopyBytes(Corpus("animations/spinner-ca65bd98.gif"), one + "/logo.gif"));
    ASSERT_TRUE(CopyBytes(Corpus("animations/ajax_clock_small-4cee02ea.gif"), two + "/logo.gif"));
    StartIn(one);
    OpenFromList("logo.gif");
    Click(W().btnPress);
    const std::string firstResult = FileBytes(W().FResultName);
    ASSERT_FALSE(firstResult.empty());

    {
        TOmbrelt second;
        second.show();
        Pump(50);
        second.FSourceName = two + "/logo.gif";
        ASSERT_TRUE(second.LoadSource());
        second.StartCompressClick(second.btnPress);
        EXPECT_NE(second.FResultName, W().FResultName);
        EXPECT_TRUE(FileBytes(W().FResultName) == firstResult) << "the other window wrote over this one's result";
        second.close();
    }
    // Back to the first file: saving writes this window's own result over it.
    OpenFromList("logo.gif");
    Click(W().btnPress);
    const std::string again = FileBytes(W().FResultName);
    Click(W().btnSave);
    EXPECT_TRUE(FileBytes(one + "/logo.gif") == again);
    EXPECT_EQ(W().Src->FrameCount(), 12) << "the spinner, not the other window's clock";
    EXPECT_EQ(ReportLines().value(0), "GIF89: 12 frame(s), 20x20, 5 bits, " + QString::number(again.size()) + " bytes");
}
