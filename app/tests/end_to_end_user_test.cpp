// The program used as a user uses it, over temporary folders of real files: opening from
// the file list, compressing, stepping and zooming the pictures, saving as and reopening,
// BMP and JPEG pictures, the language switched while a file is open, and two windows at
// once. Every step checks what the user sees: the report, the title line, the buttons, and
// the files on disk.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include "app/file_list_box.h"
#include "app/tests/end_to_end_fixture.h"
#include "kelvo/kelvo.h"

// Drives the main window through its own buttons and file list, and checks the report, title,
// button states and files on disk along the way. Each test copies corpus files into a temporary
// folder first, calls StartIn on it, then works mainly through OpenFromList and Click. A run
// leaves its output in the file named by FResultName, apart from FSourceName, until a save writes
// it out. That is why the tests read the result's bytes before they click a save button and
// compare them with the saved file afterwards.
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
    EXPECT_EQ(TitleText(), Text5000());

    OpenFromList("spinner.gif");
    EXPECT_EQ(TitleText(), Text5000() + " v4.2 - " + Q(source));
    // The frame count, size and 1819 bytes belong to this corpus file, so replacing it means
    // changing them here, in the later report checks and in the step table. value(0) gives an
    // empty string for an empty report, so the check fails instead of indexing out of range.
    ASSERT_EQ(ReportLines().value(0), "GIF89: 12 frame(s), 20x20, 5 bits, 1819 bytes");
    EXPECT_EQ(W().Src->FrameCount(), 12);
    EXPECT_EQ(W().Target->FrameCount(), 12) << "the result view shows the source until a run";
    EXPECT_TRUE(W().Src->Active()) << "an animation plays when it opens";
    EXPECT_EQ(ButtonsOf(W()), (Buttons{true, true, true, true, false, false, false, false}));

    Click(W().btnPress);
    const QStringList sizes = LinesStartingWith("Source 1819 bytes, result ");
    // Exactly one such line is required, and the assertion also guards the sizes[0] index below.
    ASSERT_EQ(sizes.size(), 1) << ReportText().toStdString();
    ASSERT_TRUE(Exists(W().FResultName));
    // Read now, because save-as removes this file and the saved copy is compared with these bytes.
    const std::string resultBytes = FileBytes(W().FResultName);
    EXPECT_TRUE(sizes[0].startsWith(QString("Source 1819 bytes, result %1 bytes").arg(resultBytes.size())))
        << sizes[0].toStdString();
    EXPECT_EQ(FileBytes(source), sourceBytes) << "a run never touches the source";

    // Stop and step through the frames: the result view follows the source.
    Click(W().vcrPlay);
    EXPECT_FALSE(W().Src->Active());
    EXPECT_FALSE(W().Target->Active());
    // Stopping turns on the last four flags, which were off while the animation played.
    EXPECT_EQ(ButtonsOf(W()), (Buttons{true, true, true, true, true, true, true, true}));
    // The steps run into both ends: Next on frame 11 stays at 11 and Prev on frame 0 stays at 0,
    // so stepping does not wrap round.
    struct { TWebBtn* button; int frame; } steps[] = {
        {W().vcrFirst, 0}, {W().vcrNext, 1}, {W().vcrNext, 2}, {W().vcrPrev, 1},
        {W().vcrLast, 11}, {W().vcrNext, 11}, {W().vcrFirst, 0}, {W().vcrPrev, 0},
    };
    for (const auto& s : steps) {
        Click(s.button);
        EXPECT_EQ(W().Src->DefImageNum(), s.frame) << s.button->objectName().toStdString();
        // The result's frame is looked up through PeerFrame and not taken as s.frame, so the check
        // still holds where a result frame has another index than its source frame.
        EXPECT_EQ(W().Target->DefImageNum(), W().Src->Images[s.frame]->PeerFrame) << s.button->objectName().toStdString();
    }

    // Zoom three times: both pictures grow, the zoom button says so.
    Click(W().btnZoom[2]);
    // Index 2 is the third zoom button and gives level 3, so the 20x20 picture becomes 60x60.
    EXPECT_EQ(W().FZoomLevel, 3);
    EXPECT_EQ(W().Src->size(), QSize(60, 60));
    EXPECT_EQ(W().Target->size(), QSize(60, 60));
    EXPECT_EQ(W().btnShowZoom->Caption(), "3:1");

    // Save as, into another folder.
    const std::string saved = out + "/spinner-small.gif";
    // The zero timer puts off the answer until an event loop runs, so the file is picked once the
    // dialog is waiting for input. The dialog is the timer's context, so the call is dropped if
    // the dialog dies first. The path is captured by value because the inner lambda runs after the
    // hook has returned.
    W().FSaveDialogHook = [&](QFileDialog& d) {
        QFileDialog* dialog = &d;
        QTimer::singleShot(0, dialog, [dialog, saved] {
            dialog->selectFile(Q(saved));
            // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    // Copied before the click, so the old path can still be checked after the window has moved on
    // to the saved file.
    const std::string resultName = W().FResultName;
    Click(W().btnSaveAs);
    EXPECT_EQ(FileBytes(saved), resultBytes);
    EXPECT_FALSE(Exists(resultName)) << "the result is gone once saved";
    EXPECT_EQ(FileBytes(source), sourceBytes);
    EXPECT_EQ(W().FSourceName, saved);
    EXPECT_EQ(TitleText(), Text5000() + " v4.2 - " + Q(saved));
    EXPECT_EQ(List().Directory(), QFileInfo(Q(out)).canonicalFilePath().toStdString());
    EXPECT_EQ(List().FileName(), saved) << "the saved file is selected";
    // The byte count comes from the result itself, since it depends on the compressor; frames,
    // size and bit depth must match the source.
    EXPECT_EQ(ReportLines().value(0), QString("GIF89: 12 frame(s), 20x20, 5 bits, %1 bytes").arg(resultBytes.size()));
    EXPECT_EQ(W().btnPress->isEnabled(), true);

    // Reopen the saved file from the list: the same twelve frames.
    OpenFromList("spinner-small.gif");
    EXPECT_EQ(W().Src->FrameCount(), 12);
    EXPECT_EQ(ReportLines().value(0), QString("GIF89: 12 frame(s), 20x20, 5 bits, %1 bytes").arg(resultBytes.size()));
    EXPECT_EQ(TitleText(), Text5000() + " v4.2 - " + Q(saved));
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
        // Read before the picture is opened, and compared again after the save at the end of the
        // round.
        const std::string path = pictures + "/" + name, bytes = FileBytes(path);
        OpenFromList(name);
        // The picture is opened as the GIF it was converted to, in the temporary folder.
        ASSERT_NE(W().FSourceName, path);
        EXPECT_EQ(QFileInfo(Q(W().FSourceName)).fileName(), "hippopotamus.gif");
        EXPECT_TRUE(TitleText().endsWith(Q(W().FSourceName))) << TitleText().toStdString();
        // The prefix accepts both GIF87 and GIF89 in the report.
        EXPECT_TRUE(ReportLines().value(0).startsWith("GIF8")) << ReportText().toStdString();
        EXPECT_TRUE(ReportLines().value(0).contains("1 frame(s)")) << ReportText().toStdString();
        EXPECT_EQ(W().Src->FrameCount(), 1);
        EXPECT_EQ(ButtonsOf(W()), (Buttons{true, true, true, false, false, false, false, false}))
            << "a still has nothing to play";

        Click(W().btnPress);
        EXPECT_EQ(LinesStartingWith("Source ").size(), 1) << ReportText().toStdString();
        // Both are taken before Save, so the comparison uses what the run produced even if saving
        // changes the window's names.
        const std::string converted = W().FSourceName, result = FileBytes(W().FResultName);
        Click(W().btnSave);
        EXPECT_EQ(FileBytes(converted), result) << "save replaces the converted GIF";
        EXPECT_EQ(FileBytes(path), bytes) << "the picture itself is never written";
    }
    // The message part is evaluated only when the check fails, that is when boxes has an element,
    // so front() is not called on an empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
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
    // Taken after a run, so the comparison below covers the state in which the save buttons are
    // on.
    const Buttons loaded = ButtonsOf(W());
    ASSERT_TRUE(loaded.press && loaded.save && loaded.saveAs);

    Click(W().webRusLat);
    const QString russian5000 = QString::fromUtf8("Сжатие файлов формата GIF87a/GIF89a/Анимированных GIF89a.  DESIGN");
    // The switch drops the version and path from the title although the file stays open; they come
    // back when the next file is opened.
    EXPECT_EQ(TitleText(), russian5000);
    // The expected text is loaded after the click, so it comes from the language just switched to.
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
    EXPECT_EQ(TitleText(), Text5000());
    OpenFromList("spinner.gif");
    EXPECT_EQ(TitleText(), Text5000() + " v4.2 - " + Q(pictures + "/spinner.gif"));
    // Still 1819 bytes, because the earlier run on this file was never saved.
    EXPECT_EQ(ReportLines().value(0), "GIF89: 12 frame(s), 20x20, 5 bits, 1819 bytes");
}

// Both windows live in one process, and their sources share a file name, so the result names must
// differ by something other than the source's name.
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
    // Without this, two empty reads would compare as equal below.
    ASSERT_FALSE(firstResult.empty());

    {
        TOmbrelt second;
        second.show();
        Pump(50);
        // The second window skips the file list: the source name is set directly, and LoadSource
        // must succeed before the compress handler is called.
        second.FSourceName = two + "/logo.gif";
        ASSERT_TRUE(second.LoadSource());
        second.StartCompressClick(second.btnPress);
        EXPECT_NE(second.FResultName, W().FResultName);
        EXPECT_TRUE(FileBytes(W().FResultName) == firstResult) << "the other window wrote over this one's result";
        // The second window is closed and destroyed before the first one goes on.
        second.close();
    }
    // Back to the first file: saving writes this window's own result over it.
    OpenFromList("logo.gif");
    Click(W().btnPress);
    const std::string again = FileBytes(W().FResultName);
    Click(W().btnSave);
    EXPECT_TRUE(FileBytes(one + "/logo.gif") == again);
    EXPECT_EQ(W().Src->FrameCount(), 12) << "the spinner, not the other window's clock";
    // The 20x20 tells the spinner from the clock, which is 16x16 and has 12 frames as well.
    EXPECT_EQ(ReportLines().value(0), "GIF89: 12 frame(s), 20x20, 5 bits, " + QString::number(again.size()) + " bytes");
}
