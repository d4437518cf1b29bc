// The main window's file browser, saving and batch mode, driven through the real window over
// a temporary folder tree with real GIF files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ext_options.h"
#include "app/file_list_box.h"
#include "app/main_window.h"
#include "app/memo_ex.h"
#include "kelvo/kelvo.h"
#include "kelvo/support/tests/test_app.h"
#include "codec/pending_file.h"
#include "codec/tempfiles.h"
#include "resources/program_resources.h"


namespace fs = std::filesystem;

namespace {

// The path ends in a slash, so callers append a bare file name. The macro has to expand to a
// string literal, because it is joined to "/real/" at compile time.
const std::string kCorpus = OMBRELT_CORPUS_DIR "/real/";

// Reads the whole file unchanged. A file that cannot be opened gives an empty string and no error,
// so a test that cares whether a file is there checks fs::exists as well.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates a file that already exists. The stream is a temporary that dies at the end of the
// statement, so the file is closed before the function returns and the window can read it at once.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void CopyCorpus(const std::string& name, const std::string& to) { Put(to, Bytes(kCorpus + name)); }

// Delivers the key straight to w and returns when it has been handled. Keyboard focus plays no
// part in the delivery, so a test about focus must itself pass the window or its focusWidget().
void Press(QWidget& w, int key)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
}

// A writer whose files may not grow past a few bytes: every real write of a result fails
// half way, as on a full disk.
bool CopyOntoFullDisk(const std::string& from, const std::string& to, std::string* error)
{
    // By default the signal for passing the file size limit ends the process. Ignored, it lets the
    // write fail with an error code, which is what ReplaceFile has to deal with. The signal stays
    // ignored for the rest of the test program.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers just the soft limit. The hard limit stays as it was, so an ordinary process may raise
    // the soft one again afterwards.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = ReplaceFile(from, to, error);
    // The limit holds for the whole process, so it must be lifted before returning. Otherwise the
    // tests' own Put and the next compression would fail on files over 64 bytes as well.
    setrlimit(RLIMIT_FSIZE, &old);
    return ok;
}

// Gives each test its own folder tree and its own window. Under root lie "pics" (kept in dir),
// which the browser shows at the start, and the empty "other", used as a target for saving. The
// tests call the window's handlers and read its fields directly.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toStdString();
        dir = root + "/pics";
        fs::create_directories(dir + "/sub");
        fs::create_directories(root + "/other");
        CopyCorpus("hippopotamus.regular.gif", dir + "/hippo.gif");
        CopyCorpus("animated-red-blue.gif", dir + "/anim.gif");
        // Two letters of a bitmap header and then plain text: enough for the browser to list it by
        // name, and of no use as a picture.
        Put(dir + "/notes.bmp", "BMnot really");
        window = std::make_unique<TOmbrelt>();
        QApplication::processEvents();  // the deferred start-up
        // Names a file, but what counts here is its folder: the list then shows dir with the first
        // row current. FillFileList has to follow so that the entries are read from disk.
        window->PointFileListAt(QString::fromStdString(dir + "/hippo.gif"));
        window->FillFileList();
        // Message boxes are answered with Yes from here on and recorded in seen, so no modal box
        // can stop a test. A test that needs another answer calls AnswerBoxes again.
        AnswerBoxes(seen, QMessageBox::Yes);
    }

    void TearDown() override
    {
        // The window goes first, while the hook is still in place, so a box raised during its
        // destruction is answered too. The hook writes into seen and must be gone before the
        // fixture is.
        window.reset();
        SetMsgBoxHook(nullptr);
    }

    TFileListBoxEx& List() { return *window->FFileList; }

    // Opens a file the way a user does, by selecting its entry and double-clicking. The entry must
    // already be listed, so a file added after SetUp needs FillFileList first. A failed ASSERT
    // leaves just this helper, and the calling test runs on.
    void Open(const std::string& name)
    {
        ASSERT_TRUE(List().SelectEntry(TFileEntryKind::File, name)) << name;
        window->OnFileListDblClick(window->FFileList);
        ASSERT_EQ(window->FSourceName, dir + "/" + name);
    }

    // Opens and compresses; the result file exists afterwards.
    std::string Compressed(const std::string& name)
    {
        Open(name);
        window->StartCompressClick(window->btnPress);
        // EXPECT is used because a gtest ASSERT returns without a value and so does not compile in
        // a function returning a string. The checks can come directly after the click, since the
        // result is there when the handler returns.
        EXPECT_FALSE(window->FResultName.empty());
        EXPECT_TRUE(fs::exists(window->FResultName));
        return window->FResultName;
    }

    // Answers the save dialog with name as if typed by the user (or cancels when empty).
    void AnswerSaveDialog(const QString& name)
    {
        // The name is captured by value because the hook runs later, inside SaveFileAs. The hook
        // stays installed until the next call replaces it.
        window->FSaveDialogHook = [name](QFileDialog& d) {
            QFileDialog* dialog = &d;
            // The answer is posted to the event loop, so it arrives once the dialog is handling
            // events. With the dialog as context object, the timer is dropped if the dialog is
            // destroyed first.
            QTimer::singleShot(0, dialog, [dialog, name] {
                if (name.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(name);
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own accept still runs, with its handling of the default
                // suffix.
                static_cast<QDialog*>(dialog)->accept();
            });
        };
    }

    QStringList ReportLines() const
    {
        // Empty lines are dropped, so tests that count from the end, such as size() - 2 for the
        // closing marker, are not disturbed by blank lines in the report.
        return window->FReport->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Declared before window and therefore destroyed after it: the folder tree is removed when
    // nothing uses it any more.
    QTemporaryDir tmp;
    std::string root, dir;
    std::unique_ptr<TOmbrelt> window;
    SeenBox seen;
};

// ------------------------------------------------------------------------- browser

TEST_F(WindowTest, BrowserListsTheFolderAndEnterLoadsAFile)
{
    // The marks in front of the names sort in ASCII as '!' (33), then '"' (34), then letters,
    // which matches the order seen here: parent folder, subfolders, files.
    const QStringList expected = {"![..]", "\"[sub]", "anim.gif", "hippo.gif", "notes.bmp"};
    EXPECT_EQ(List().EntryTexts(), expected);
    EXPECT_EQ(window->FileListDirectory().toStdString(), dir);

    ASSERT_TRUE(List().SelectEntry(TFileEntryKind::File, "hippo.gif"));
    Press(List(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(window->FSourceName, dir + "/hippo.gif");
    EXPECT_TRUE(window->btnSave->isEnabled());
    // The first part of the title comes from the language resources, so the expected text is built
    // from the same entry and not written out.
    const std::string title = LoadDynStr(5000, InstOfLangRes) + " v4.2 - " + dir + "/hippo.gif";
    EXPECT_EQ(window->Title->Caption().toStdString(), title);
    EXPECT_EQ(seen.count, 0);
}

TEST_F(WindowTest, EnterAndBackspaceGivenToTheWindowWorkTheBrowser)
{
    window->setFocus();
    // Row 0 is the parent folder, so one Down must land on "[sub]". If the list started anywhere
    // else, the checks below would say nothing.
    ASSERT_EQ(List().currentRow(), 0);
    Press(*window, Qt::Key_Down);
    EXPECT_EQ(List().EntryText(List().currentRow()), "\"[sub]");
    // Moving through the list gives it the focus: the next keys are its own.
    EXPECT_EQ(window->focusWidget(), window->FFileList);
    Press(*window->focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(List().Directory(), dir + "/sub");
    // Entering the folder was done with the list in focus. The focus goes back to the window so
    // that Backspace is again a key the window has to pass on.
    window->setFocus();
    Press(*window, Qt::Key_Backspace);
    EXPECT_EQ(List().Directory(), dir);
    ASSERT_TRUE(List().SelectEntry(TFileEntryKind::File, "anim.gif"));
    window->setFocus();
    Press(*window, Qt::Key_Enter);
    QApplication::processEvents();
    EXPECT_EQ(window->FSourceName, dir + "/anim.gif");
    // Backspace in the mask edit edits the mask.
    window->edtFileName->setText("*.gif;");
    // setText leaves the cursor at the end, so Backspace removes the final semicolon. The
    // directory check afterwards shows that the key did not also move the browser up.
    Press(*window->edtFileName, Qt::Key_Backspace);
    EXPECT_EQ(window->edtFileName->text(), "*.gif");
    EXPECT_EQ(List().Directory(), dir);
}

TEST_F(WindowTest, MaskEditDecidesTheFilesAndKeepsTheFolders)
{
    // Setting the text is enough to refill the list; no Enter is needed. The mask is applied to
    // files, while the parent entry and the subfolder stay.
    window->edtFileName->setText("*.gif");
    const QStringList expected = {"![..]", "\"[sub]", "anim.gif", "hippo.gif"};
    EXPECT_EQ(List().EntryTexts(), expected);
    // Masks are separated by semicolons and a file needs to match one of them. Nothing here
    // matches *.jpg, so notes.bmp comes from the first mask alone.
    window->edtFileName->setText("*.bmp;*.jpg");
    EXPECT_EQ(List().EntryTexts(), (QStringList{"![..]", "\"[sub]", "notes.bmp"}));
}

TEST_F(WindowTest, UpButtonAndDriveSwitchMoveTheBrowser)
{
    ASSERT_TRUE(List().SelectEntry(TFileEntryKind::Folder, "sub"));
    // The open button acts on the current entry: for a folder it enters it, as Enter does. Going
    // up again must leave the folder just left as the current row.
    window->SelectGIF(window->btnOpen);
    EXPECT_EQ(List().Directory(), dir + "/sub");
    window->UpDirClick(window->webUpDir);
    EXPECT_EQ(List().Directory(), dir);
    EXPECT_EQ(List().EntryText(List().currentRow()), "\"[sub]");

    // The switch shows the way to the other view.
    auto shown = [&] { return window->webDiskSelect->PictureNormal().Image().convertToFormat(QImage::Format_ARGB32); };
    // QImage comparison takes the pixel format into account, so both sides are brought to ARGB32
    // before they are compared.
    auto picture = [](const char* name) { return ProgramBitmap(name).convertToFormat(QImage::Format_ARGB32); };
    // Two null images compare equal. Without this guard a missing resource could let the picture
    // checks below pass with nothing shown.
    ASSERT_FALSE(picture("BMP_FILE_NORMAL").isNull());
    EXPECT_EQ(shown(), picture("BMP_DISK_NORMAL"));
    window->FileListChangeKindClick(window->webDiskSelect);
    EXPECT_TRUE(List().DriveView());
    EXPECT_EQ(shown(), picture("BMP_FILE_NORMAL"));
    window->FileListChangeKindClick(window->webDiskSelect);
    EXPECT_FALSE(List().DriveView());
    EXPECT_EQ(shown(), picture("BMP_DISK_NORMAL"));
}

// ------------------------------------------------------------------------- saving

TEST_F(WindowTest, SavingWithoutAResultDoesNothing)
{
    Open("hippo.gif");
    const std::string before = Bytes(dir + "/hippo.gif");
    window->SaveFile(window->btnSave);
    // An answer is prepared in case the dialog does open. A save would then leave elsewhere.gif
    // behind, which the check below would find.
    AnswerSaveDialog("elsewhere.gif");
    window->SaveFileAs(window->btnSaveAs);
    EXPECT_EQ(Bytes(dir + "/hippo.gif"), before);
    EXPECT_FALSE(fs::exists(dir + "/elsewhere.gif"));
    EXPECT_EQ(seen.count, 0);
}

TEST_F(WindowTest, SaveReplacesTheSourceWithTheResultAndReloads)
{
    const std::string result = Compressed("anim.gif");
    // The result is read before saving because a successful save uses up the file; its path no
    // longer exists afterwards.
    const std::string bytes = Bytes(result);
    window->SaveFile(window->btnSave);
    EXPECT_EQ(Bytes(dir + "/anim.gif"), bytes);
    EXPECT_FALSE(fs::exists(result));
    EXPECT_TRUE(window->FResultName.empty());
    EXPECT_EQ(window->FSourceName, dir + "/anim.gif");
    EXPECT_TRUE(window->btnSave->isEnabled()) << "reloaded";
    EXPECT_EQ(seen.count, 0) << "no question before replacing the source";
}

TEST_F(WindowTest, ABatchFileThatIsNoPictureNeverReceivesTheResultOnSave)
{
    const std::string result = Compressed("hippo.gif");
    const std::string bytes = Bytes(result);
    Put(dir + "/text.gif", "just some words");
    // Called directly, as a step of a batch would be, while hippo.gif and its result are still
    // loaded. The failed load must leave FSourceName alone, since SaveFile writes the result to
    // that path.
    window->BatchFile(QString::fromStdString(dir + "/text.gif"));
    EXPECT_EQ(window->FSourceName, dir + "/hippo.gif");
    window->SaveFile(window->btnSave);
    EXPECT_EQ(Bytes(dir + "/text.gif"), "just some words");
    EXPECT_EQ(Bytes(dir + "/hippo.gif"), bytes) << "the loaded file takes its own result";
}

TEST_F(WindowTest, SaveAsToAnotherFolderMovesTheBrowserThere)
{
    const std::string result = Compressed("hippo.gif");
    const std::string bytes = Bytes(result);
    const std::string source = Bytes(dir + "/hippo.gif");
    const std::string target = root + "/other/copy.gif";
    AnswerSaveDialog(QString::fromStdString(target));
    // The dialog starts at the source, offers the filter of text 5077 and adds ".gif".
    QStringList filters;
    QString suffix, start, name;
    // Wraps the answer instead of replacing it: the dialog's starting state is copied first, then
    // the prepared answer is posted. The locals are captured by reference, which holds because
    // SaveFileAs runs the hook within this test.
    const auto answer = window->FSaveDialogHook;
    window->FSaveDialogHook = [&](QFileDialog& d) {
        filters = d.nameFilters();
        suffix = d.defaultSuffix();
        start = d.directory().absolutePath();
        // value(0) gives an empty string when nothing is selected, so a wrong start shows up as a
        // failed comparison and not as an access past the end.
        name = d.selectedFiles().value(0);
        answer(d);
    };
    window->SaveFileAs(window->btnSaveAs);
    EXPECT_EQ(filters, (QStringList{"GIF files (*.gif)", "All files (*)"}));
    EXPECT_EQ(suffix, "gif");
    EXPECT_EQ(start.toStdString(), dir);
    EXPECT_EQ(name.toStdString(), dir + "/hippo.gif");
    EXPECT_EQ(Bytes(target), bytes);
    EXPECT_EQ(Bytes(dir + "/hippo.gif"), source);
    EXPECT_FALSE(fs::exists(result));
    // After a successful save the new file is the loaded source, and the result file is gone. The
    // old source keeps its bytes.
    EXPECT_EQ(window->FSourceName, target);
    EXPECT_EQ(List().Directory(), root + "/other");
    EXPECT_EQ(List().EntryText(List().currentRow()), "copy.gif");
    EXPECT_NE(window->Title->Caption().toStdString().find(" - " + target), std::string::npos);
}

TEST_F(WindowTest, SaveAsTypedWithoutExtensionGetsGif)
{
    Compressed("hippo.gif");
    // The typed name has no dot, so the dialog's default suffix applies and "plain" becomes
    // "plain.gif". The window has to use the completed name both for the file and for FSourceName.
    AnswerSaveDialog(QString::fromStdString(root + "/other/plain"));
    window->SaveFileAs(window->btnSaveAs);
    EXPECT_TRUE(fs::exists(root + "/other/plain.gif"));
    EXPECT_FALSE(fs::exists(root + "/other/plain"));
    EXPECT_EQ(window->FSourceName, root + "/other/plain.gif");
}

TEST_F(WindowTest, SaveAsOntoAnExistingFileAsksFirst)
{
    struct Case {
        QMessageBox::StandardButton answer;
        bool replaced;
    } cases[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
    // The refused case comes first because it leaves the browser where it is. The accepted one
    // moves it to "other", which is why each round ends by pointing the list back at the source.
    for (const Case& c : cases) {
        const std::string result = Compressed("hippo.gif");
        const std::string bytes = Bytes(result);
        const std::string target = root + "/other/taken.gif";
        Put(target, "already here");
        // Replaces the Yes from SetUp with the answer of this case. The count is then set to zero
        // by hand so that it covers this one save.
        AnswerBoxes(seen, c.answer);
        seen.count = 0;
        AnswerSaveDialog(QString::fromStdString(target));
        window->SaveFileAs(window->btnSaveAs);
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_TRUE(seen.text.contains(QString::fromStdString(target)));
        if (c.replaced) {
            EXPECT_EQ(Bytes(target), bytes);
            EXPECT_FALSE(fs::exists(result));
        } else {
            EXPECT_EQ(Bytes(target), "already here");
            EXPECT_EQ(Bytes(result), bytes) << "the result stays";
            EXPECT_EQ(window->FResultName, result);
            EXPECT_EQ(window->FSourceName, dir + "/hippo.gif");
        }
        // Back to the source for the next case.
        window->PointFileListAt(QString::fromStdString(dir + "/hippo.gif"));
        window->FillFileList();
    }
}

TEST_F(WindowTest, SaveOntoAFullDiskKeepsSourceAndResult)
{
    const std::string result = Compressed("anim.gif");
    const std::string resultBytes = Bytes(result);
    const std::string source = Bytes(dir + "/anim.gif");
    // A result of 64 bytes or fewer would fit under the limit of CopyOntoFullDisk, the copy would
    // succeed, and the test would prove nothing.
    ASSERT_GT(resultBytes.size(), 64u);
    // The real ReplaceFile still does the work underneath, so its own cleaning up after a failed
    // write is tested too. The limit applies during the copy alone, so the checks and Put below
    // can write normally.
    window->FCopyRoutine = CopyOntoFullDisk;

    window->SaveFile(window->btnSave);
    EXPECT_EQ(Bytes(dir + "/anim.gif"), source);
    EXPECT_EQ(Bytes(result), resultBytes);
    EXPECT_EQ(window->FResultName, result) << "no reload";
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(seen.text.startsWith(QString::fromUtf8(LoadDynStr(5063, InstOfLangRes).c_str())));
    EXPECT_TRUE(seen.text.contains(QString::fromStdString(dir + "/anim.gif")));

    // Save as: neither a new nor an existing target is touched.
    const std::string taken = root + "/other/taken.gif";
    Put(taken, "keep me");
    // The overwrite question for the existing target is still answered with Yes, so in both rounds
    // the save gets as far as the copy and fails there.
    for (const std::string& target : {root + "/other/new.gif", taken}) {
        AnswerSaveDialog(QString::fromStdString(target));
        window->SaveFileAs(window->btnSaveAs);
        EXPECT_EQ(Bytes(result), resultBytes);
        EXPECT_EQ(window->FSourceName, dir + "/anim.gif");
    }
    EXPECT_FALSE(fs::exists(root + "/other/new.gif"));
    EXPECT_EQ(Bytes(taken), "keep me");
    // Nothing half written is left behind in either folder.
    for (const std::string& d : {dir, root + "/other"})
        for (const auto& e : fs::directory_iterator(d))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(WindowTest, ResultWhoseFileCannotBeReadIsKept)
{
    const std::string result = Compressed("anim.gif");
    const std::string source = Bytes(dir + "/anim.gif");
    // Fails without touching either file and hands its reason back through error. The window must
    // then keep the result and its name, and show a single box.
    window->FCopyRoutine = [](const std::string&, const std::string&, std::string* error) {
        *error = "Permission denied";
        return false;
    };
    window->SaveFile(window->btnSave);
    EXPECT_TRUE(fs::exists(result));
    EXPECT_EQ(window->FResultName, result);
    EXPECT_EQ(Bytes(dir + "/anim.gif"), source);
    EXPECT_EQ(seen.count, 1);
}

TEST_F(WindowTest, SaveKeysAreBound)
{
    bool save = false, saveAs = false;
    // The search covers shortcuts at any depth below the window, and the flags are collected with
    // |=, so neither their order nor other shortcuts matter.
    for (QShortcut* s : window->findChildren<QShortcut*>()) {
        save |= s->key() == QKeySequence(Qt::CTRL | Qt::Key_S);
        saveAs |= s->key() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    }
    EXPECT_TRUE(save);
    EXPECT_TRUE(saveAs);
    ASSERT_NE(window->FBatchEscape, nullptr);
    EXPECT_EQ(window->FBatchEscape->key(), QKeySequence(Qt::Key_Escape));
}

// ------------------------------------------------------------------------- batch

// A palette editor that counts how often the run opened it.
struct CountingEditor : PaletteEditor {
    int opened = 0;
    bool Execute(const uint8_t*, int, const uint32_t*, bool, std::vector<uint32_t>&) override
    {
        ++opened;
        // Returns without filling the output palette, so an unexpected opening is counted but
        // supplies no colours.
        return false;
    }
};

// One file line of the report, taken apart: size before, size after, percentage saved and the
// name, which the report prints without its extension. The percentage is signed because a result
// may be larger than its source.
struct FileLine {
    uint32_t source, result;
    int percent;
    std::string name;
};

// Adds the cases in which names and contents disagree, and helpers that read the batch report back
// into numbers. A test sets the options, calls Run and then inspects the report, the files and the
// window's counters.
class BatchTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Must come first: it creates the folders that the copies below go into, and the window.
        WindowTest::SetUp();
        // pics: anim.gif, hippo.gif, notes.bmp, sub/; now also upper-case and nested names.
        CopyCorpus("pjw-thumbnail.gif", dir + "/THUMB.GIF");
        CopyCorpus("hippopotamus.interlaced.gif", dir + "/sub/inner.gif");
        // Real GIF data under another extension. A batch that judged files by content would take
        // it, so its absence from the report shows that the name decides.
        Put(dir + "/picture.jpg", Bytes(kCorpus + "hippopotamus.regular.gif"));
        ASSERT_NE(ExtOptions, nullptr);
    }

    // Both switches are set on each call because ExtOptions is shared and keeps its values between
    // runs. With save off the batch is a test run that leaves the sources as they are.
    void Options(bool recurse, bool save)
    {
        ExtOptions->webRecurseSubDir->SetChecked(recurse);
        ExtOptions->webSaveResult->SetChecked(save);
    }

    // Clicks the switch as a user would. The handler comes back after the batch has ended, so the
    // report can be read at once; whatever must happen during the run is hooked to
    // CompressFinished.
    void Run()
    {
        window->SwitchClick(window->webSwitch);
        EXPECT_FALSE(window->FBatchRunning);
    }

    std::vector<FileLine> FileLines() const
    {
        std::vector<FileLine> out;
        // The whole line has to match, so error, marker and totals lines are skipped. For example
        // "1000 -> 750; 25%", a tab and "hippo" give source 1000, result 750, percent 25 and name
        // hippo.
        static const std::regex line(R"(^(\d+) -> (\d+); (-?\d+)%\t(.*)$)");
        for (const QString& l : ReportLines()) {
            std::smatch m;
            // The match object keeps iterators into this string, so it must be a named variable
            // that lives as long as m is read.
            const std::string text = l.toStdString();
            if (std::regex_match(text, m, line))
                out.push_back({uint32_t(std::stoul(m[1])), uint32_t(std::stoul(m[2])), std::stoi(m[3]), m[4]});
        }
        return out;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const FileLine& f : FileLines()) out.push_back(f.name);
        return out;
    }

    // The numbers of a line, in order.
    static std::vector<long long> Numbers(const QString& line)
    {
        std::vector<long long> out;
        const std::string text = line.toStdString();
        // A minus counts as a sign only directly before a digit: "12 -> 9; -3%" gives 12, 9 and
        // -3, because the dash of the arrow is followed by '>'.
        static const std::regex number(R"(-?\d+)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
            out.push_back(std::stoll(it->str()));
        return out;
    }
};

// notes.bmp and picture.jpg must not appear, while the upper-case THUMB.GIF must. THUMB stands
// before anim because capitals sort before small letters in ASCII.
TEST_F(BatchTest, TakesOnlyGifNamesAndSubfoldersBeforeTheirParent)
{
    struct Case {
        bool recurse;
        std::vector<std::string> names;
    } cases[] = {
        {false, {"THUMB", "anim", "hippo"}},
        {true, {"inner", "THUMB", "anim", "hippo"}},
    };
    // Both cases run in the same window. The names are compared for equality, so the second case
    // also shows that a new run starts with a fresh report.
    for (const Case& c : cases) {
        Options(c.recurse, false);
        Run();
        EXPECT_EQ(Names(), c.names) << "recurse " << c.recurse;
        EXPECT_EQ(window->FBatchCount, int(c.names.size()));
        EXPECT_EQ(window->FBatchDone, int(c.names.size()));
    }
    EXPECT_EQ(seen.count, 0);
}

TEST_F(BatchTest, TestRunLeavesSourcesAndSavingRunReplacesThem)
{
    // Listed in the order in which the batch takes them, because saved[i] is matched with files[i]
    // and before[i] by index further down.
    const std::vector<std::string> files = {dir + "/THUMB.GIF", dir + "/anim.gif", dir + "/hippo.gif"};
    std::vector<std::string> before;
    for (const std::string& f : files) before.push_back(Bytes(f));

    Options(false, false);
    Run();
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Bytes(files[i]), before[i]) << files[i];
    QStringList lines = ReportLines();
    ASSERT_GE(lines.size(), 2);
    // A report closes with two lines: a marker that tells a test run from a saving one, and then
    // the totals.
    EXPECT_EQ(lines[lines.size() - 2], "======= TEST =======");
    const std::vector<FileLine> tested = FileLines();
    ASSERT_EQ(tested.size(), files.size());

    Options(false, true);
    Run();
    lines = ReportLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], "====================");
    const std::vector<FileLine> saved = FileLines();
    ASSERT_EQ(saved.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // The reported source size is that of the file before it was replaced, while the size on
        // disk now has to equal the reported result.
        EXPECT_EQ(saved[i].source, before[i].size());
        EXPECT_EQ(fs::file_size(files[i]), saved[i].result) << files[i];
        EXPECT_EQ(Bytes(files[i]).substr(0, 3), "GIF");
    }
    // No temporary result or half-written file is left anywhere.
    EXPECT_TRUE(window->FResultName.empty() || !fs::exists(window->FResultName) ||
                window->FResultName.rfind(PrivateTempDir(), 0) == 0);
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    EXPECT_EQ(seen.count, 0);
}

TEST_F(BatchTest, TotalsLineAddsUpTheFileLines)
{
    Options(true, false);
    Run();
    const std::vector<FileLine> lines = FileLines();
    ASSERT_EQ(lines.size(), 4u);
    long long source = 0, result = 0;
    for (const FileLine& f : lines) {
        source += f.source;
        result += f.result;
    }
    // Share saved, with the remaining share rounded to the nearest whole number. With source 1000
    // and result 746, (74600 + 500) / 1000 is 75, so 25 is expected. The test for zero avoids a
    // division by zero and gives 100.
    const long long percent = 100 - (source ? (result * 100 + source / 2) / source : 0);
    EXPECT_EQ(Numbers(ReportLines().last()), (std::vector<long long>{source, result, source - result, percent}));
    EXPECT_EQ(window->FTotalSource, source);
    EXPECT_EQ(window->FTotalResult, result);
}

TEST_F(BatchTest, EmptyFolderGivesOnlyTheClosingLines)
{
    // The file "none" does not exist; just its folder matters, and that one is empty. The batch
    // therefore has nothing to do, and its totals are 0, 0, 0 and 100.
    window->PointFileListAt(QString::fromStdString(root + "/other/none"));
    window->FillFileList();
    Options(true, false);
    Run();
    const QStringList lines = ReportLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "======= TEST =======");
    EXPECT_EQ(Numbers(lines[1]), (std::vector<long long>{0, 0, 0, 100}));
}

TEST_F(BatchTest, PaletteEditorStaysClosedDuringTheBatchAndTheOptionComesBack)
{
    CountingEditor editor;
    window->FPaletteEditor = &editor;
    // With this option on, a compression may open the palette editor, which would hold up an
    // unattended run. The batch has to switch it off for its duration and put it back at the end.
    ExtOptions->cbxManualEditPalette->SetChecked(true);
    std::vector<bool> during;
    QObject::connect(window.get(), &TOmbrelt::CompressFinished, window.get(),
                     [&] { during.push_back(ExtOptions->cbxManualEditPalette->Checked()); });
    Options(true, false);
    Run();
    // One sample for each of the four files: inner, THUMB, anim and hippo. Comparing the whole
    // vector checks the number of signals along with the values.
    EXPECT_EQ(during, std::vector<bool>(4, false));
    EXPECT_EQ(editor.opened, 0);
    EXPECT_TRUE(ExtOptions->cbxManualEditPalette->Checked());
    EXPECT_EQ(window->FPaletteEditor, &editor);
}

TEST_F(BatchTest, FolderNamedLikeAGifIsReportedAndTheBatchGoesOn)
{
    // The folder matches the mask like a file and is at the same time a folder to descend into. So
    // it must yield an error line for itself, and last.gif from two levels below must still be
    // done.
    fs::create_directories(dir + "/x.gif/deeper");
    CopyCorpus("pjw-thumbnail.gif", dir + "/x.gif/deeper/last.gif");
    Put(dir + "/fake.gif", "not a picture at all");
    Options(true, true);
    Run();
    const std::vector<std::string> names = {"inner", "last", "THUMB", "anim", "hippo"};
    EXPECT_EQ(Names(), names);
    // contains() compares whole lines, so the report must hold this text, one space and the full
    // path, with nothing added.
    const QString folderLine = QString::fromUtf8(LoadDynStr(5063, InstOfLangRes).c_str()) + " " +
                               QString::fromStdString(dir + "/x.gif");
    EXPECT_TRUE(ReportLines().contains(folderLine));
    const QString fakeLine = QString::fromUtf8(LoadDynStr(5084, InstOfLangRes).c_str()) + " " +
                             QString::fromStdString(dir + "/fake.gif");
    EXPECT_TRUE(ReportLines().contains(fakeLine));
    EXPECT_EQ(Bytes(dir + "/fake.gif"), "not a picture at all");
    EXPECT_TRUE(fs::is_directory(dir + "/x.gif"));
    EXPECT_EQ(seen.count, 0) << "no box holds the batch up";
}

TEST_F(BatchTest, AFileThatDoesNotLoadIsNeverOverwrittenWithThePreviousResult)
{
    // Sorted between the good files, so the frames of the file before are still loaded.
    Put(dir + "/b-broken.gif", "BM this is no bitmap either");
    Options(false, true);
    Run();
    EXPECT_EQ(Bytes(dir + "/b-broken.gif"), "BM this is no bitmap either");
    // The broken file gets no file line, and hippo after it is still done, so one failed load
    // neither ends the batch nor passes on old data.
    EXPECT_EQ(Names(), (std::vector<std::string>{"THUMB", "anim", "hippo"}));
}

TEST_F(BatchTest, FailedSavesKeepTheSourcesAndAreReported)
{
    const std::string before = Bytes(dir + "/anim.gif");
    // The size limit is lifted after each attempt, so the results themselves can still be produced
    // and it is the saving that fails for each of the three files.
    window->FCopyRoutine = CopyOntoFullDisk;
    Options(false, true);
    Run();
    EXPECT_EQ(Bytes(dir + "/anim.gif"), before);
    int failures = 0;
    for (const QString& l : ReportLines())
        failures += l.startsWith(QString::fromUtf8("Not saved, the source is unchanged: ")) ? 1 : 0;
    EXPECT_EQ(failures, 3);
    // A file line tells what compression achieved, so it appears even when the result could not be
    // saved.
    EXPECT_EQ(FileLines().size(), 3u) << "the batch goes on";
    EXPECT_EQ(seen.count, 0);
}

TEST_F(BatchTest, LampsSwitchAndProgressShowWhileItRuns)
{
    std::vector<bool> lamps;
    std::vector<QString> titles;
    std::vector<bool> buttons;
    QObject::connect(window.get(), &TOmbrelt::CompressFinished, window.get(), [&] {
        lamps.push_back(window->LeftLamp->isVisible() && window->RightLamp->isVisible());
        titles.push_back(window->Title->Caption());
        // Joined with "or", so a false here means that both the open button and the list are
        // disabled.
        buttons.push_back(window->btnOpen->isEnabled() || window->FFileList->isEnabled());
        // A click on save while the batch runs does nothing.
        window->SaveFile(window->btnSave);
    });
    // A child of a hidden window reports isVisible() as false, so the lamps could not be checked
    // without showing the window.
    window->show();
    Options(false, false);
    const std::string before = Bytes(dir + "/anim.gif");
    Run();
    // An ASSERT, because titles[0] and titles[2] are read below and need three entries to be
    // there.
    ASSERT_EQ(lamps.size(), 3u);
    EXPECT_EQ(lamps, std::vector<bool>(3, true));
    EXPECT_EQ(buttons, std::vector<bool>(3, false));
    EXPECT_TRUE(titles[0].startsWith("Batch: file 1 of 3")) << titles[0].toStdString();
    EXPECT_TRUE(titles[2].startsWith("Batch: file 3 of 3")) << titles[2].toStdString();
    EXPECT_FALSE(window->LeftLamp->isVisible());
    EXPECT_FALSE(window->RightLamp->isVisible());
    // When the run is over, the switch, the lamps and the buttons must all be back in their
    // resting state, and the title must again name a file.
    EXPECT_EQ(window->webSwitch->PictureBackGr().Image().convertToFormat(QImage::Format_ARGB32),
              ProgramBitmap("BMP_SWITCH_DOWN").convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(window->btnOpen->isEnabled());
    EXPECT_TRUE(window->FFileList->isEnabled());
    EXPECT_EQ(Bytes(dir + "/anim.gif"), before);
    EXPECT_TRUE(window->Title->Caption().contains(" v4.2 - "));
}

TEST_F(BatchTest, SecondClickOrEscStopsAfterTheCurrentFile)
{
    enum class How { Click, Escape };
    for (How how : {How::Click, How::Escape}) {
        bool asked = false;
        auto stop = QObject::connect(window.get(), &TOmbrelt::CompressFinished, window.get(), [&] {
            // The stop is requested once. A second click on the switch would be a second request,
            // and the test is about the effect of the first.
            if (asked) return;
            asked = true;
            // Escape is imitated by emitting the shortcut's signal, which needs neither a key
            // event nor an active window.
            if (how == How::Click)
                window->SwitchClick(window->webSwitch);
            else
                emit window->FBatchEscape->activated();
            // The request is merely noted: the run is still on when the handler returns, and ends
            // once the current file has its line in the report.
            EXPECT_TRUE(window->FBatchRunning) << "the file being done is finished first";
        });
        Options(true, false);
        Run();
        // The handler refers to how and asked of this round, so it must be disconnected before
        // they go out of scope and the next round starts its own batch.
        QObject::disconnect(stop);
        const std::vector<FileLine> lines = FileLines();
        ASSERT_EQ(lines.size(), 1u);
        const QStringList report = ReportLines();
        ASSERT_GE(report.size(), 3);
        EXPECT_EQ(report[report.size() - 3], "The batch was stopped after 1 of 4 files.");
        EXPECT_EQ(report[report.size() - 2], "======= TEST =======");
        const std::vector<long long> totals = Numbers(report.last());
        ASSERT_EQ(totals.size(), 4u);
        // The totals cover the finished file alone and not the four that were planned.
        EXPECT_EQ(totals[0], lines[0].source);
        EXPECT_EQ(totals[1], lines[0].result);
        EXPECT_FALSE(window->LeftLamp->isVisible());
        // Escape belongs to the batch, so its shortcut must be disabled again once the run has
        // ended.
        EXPECT_FALSE(window->FBatchEscape->isEnabled());
    }
}

}  // namespace

// ------------------------------------------------------------------------- files not read in full

namespace {

// A copy of a corpus GIF cut in the middle of its image data.
void PutCutShort(const std::string& to)
{
    const std::string whole = Bytes(kCorpus + "animated-red-blue.gif");
    // Keeps two thirds of the bytes, rounded down: of 1000 bytes, 2000 / 3 = 666 stay. Enough is
    // left for the window to open and compress it, while the rest of the animation is missing.
    Put(to, whole.substr(0, whole.size() * 2 / 3));
}

}  // namespace

TEST_F(WindowTest, AResultOfAFileNotReadInFullIsNeverSavedOverIt)
{
    PutCutShort(dir + "/cut.gif");
    // The file was added after SetUp filled the list. Without a refill, Open would not find its
    // entry.
    window->FillFileList();
    const std::string source = Bytes(dir + "/cut.gif");
    const std::string result = Compressed("cut.gif");
    const std::string resultBytes = Bytes(result);
    const QString notSaved = QString::fromUtf8(LoadDynStr(5134, InstOfLangRes).c_str());
    window->SaveFile(window->btnSave);
    EXPECT_EQ(Bytes(dir + "/cut.gif"), source);
    // Keeping the result after the refusal matters for the steps below: both calls of Save as work
    // with this same result.
    EXPECT_EQ(window->FResultName, result) << "the result is still offered";
    EXPECT_EQ(ReportLines().last(), notSaved);
    // Save as over the source (by another spelling of its name) is refused the same way...
    AnswerSaveDialog(QString::fromStdString(dir + "/../pics/cut.gif"));
    // The typed path goes through ".." and so differs as text from FSourceName. The refusal has to
    // recognise the same file and not just the same spelling.
    window->SaveFileAs(window->btnSaveAs);
    EXPECT_EQ(Bytes(dir + "/cut.gif"), source);
    // ...while another name gets the result.
    AnswerSaveDialog(QString::fromStdString(root + "/other/part.gif"));
    window->SaveFileAs(window->btnSaveAs);
    EXPECT_EQ(Bytes(root + "/other/part.gif"), resultBytes);
}

// Saving and saving as through the one helper, told to fail at each point: the source and
// the result stay byte for byte, a box gives the reason, nothing half-written is left.
TEST_F(WindowTest, SavesThatFailAtAnyPointKeepSourceAndResult)
{
    // The three steps of replacing a file, in the order they happen. A failure at any of them
    // comes before the target has changed, so its old contents must still be there.
    const PendingFileFault::Point points[] = {PendingFileFault::Write, PendingFileFault::Flush, PendingFileFault::Rename};
    for (const bool saveAs : {false, true}) {
        for (const PendingFileFault::Point point : points) {
            SCOPED_TRACE(std::string(saveAs ? "save as, " : "save, ") + std::to_string(int(point)));
            // Each round can open anim.gif again without moving the browser, because a failed save
            // leaves the window where it was and the source intact.
            const std::string result = Compressed("anim.gif");
            const std::string resultBytes = Bytes(result), source = Bytes(dir + "/anim.gif");
            Put(root + "/other/taken.gif", "an earlier file");
            seen.count = 0;
            PendingFileFault fault;
            fault.point = point;
            // The fault is set after compressing, so that it hits the save and not the making of
            // the result.
            InjectPendingFileFault(fault);
            if (saveAs) {
                AnswerSaveDialog(QString::fromStdString(root + "/other/taken.gif"));
                window->SaveFileAs(window->btnSaveAs);
            } else {
                window->SaveFile(window->btnSave);
            }
            // A default fault switches the injection off again. It does not belong to the window,
            // so leaving it set would carry it into the next round or another test.
            InjectPendingFileFault(PendingFileFault());
            EXPECT_EQ(Bytes(dir + "/anim.gif"), source);
            EXPECT_EQ(Bytes(result), resultBytes);
            EXPECT_EQ(Bytes(root + "/other/taken.gif"), "an earlier file");
            EXPECT_EQ(window->FResultName, result);
            // seen.text is that of the last box. In the save as rounds the overwrite question
            // comes first, so finding the system's text for a full disk shows that the error box
            // followed it.
            EXPECT_TRUE(seen.text.contains(QString::fromUtf8(std::strerror(ENOSPC)))) << seen.text.toStdString();
            for (const std::string& d : {dir, root + "/other"})
                for (const auto& e : fs::directory_iterator(d))
                    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        }
    }
}

TEST_F(BatchTest, AFileNotReadInFullIsNotSavedAndItsLineSaysWhy)
{
    // The name sorts between anim and hippo, so the refusal falls in the middle of a saving run
    // with good files on both sides.
    PutCutShort(dir + "/b-cut.gif");
    const std::string before = Bytes(dir + "/b-cut.gif");
    Options(false, true);
    Run();
    EXPECT_EQ(Bytes(dir + "/b-cut.gif"), before);
    const QString notSaved = QString::fromUtf8(LoadDynStr(5134, InstOfLangRes).c_str());
    EXPECT_TRUE(ReportLines().contains(notSaved)) << ReportLines().join('\n').toStdString();
    EXPECT_EQ(Bytes(dir + "/anim.gif").substr(0, 3), "GIF");
}

// ------------------------------------------------------------------------- batch on several threads

namespace {

// Every kind of file a batch meets, in one tree: pictures, a BMP named .gif, a file that is
// no picture, a folder named like one, a file cut short, and a subfolder.
void PutMixedTree(const std::string& tree)
{
    // Starts from nothing, since a saving run has replaced files in the tree. Runs can be compared
    // only if they begin with the same bytes.
    fs::remove_all(tree);
    fs::create_directories(tree + "/sub");
    // Names rise from a1 to i9, which fixes the expected order. This one is a folder, counts as an
    // entry of the batch and gives no file line.
    fs::create_directories(tree + "/g7.gif");
    CopyCorpus("animated-red-blue.gif", tree + "/a1.gif");
    CopyCorpus("hippopotamus.interlaced.gif", tree + "/b2.gif");
    CopyCorpus("pjw-thumbnail.gif", tree + "/c3.gif");
    CopyCorpus("hippopotamus.masked-with-muybridge.gif", tree + "/d4.gif");
    Put(tree + "/e5.gif", Bytes(OMBRELT_CORPUS_DIR "/raster/pjw-thumbnail.bmp"));
    Put(tree + "/f6.gif", "not a picture at all");
    const std::string whole = Bytes(kCorpus + "animated-red-blue.gif");
    Put(tree + "/h8.gif", whole.substr(0, whole.size() * 2 / 3));
    CopyCorpus("pjw-thumbnail.gif", tree + "/sub/i9.GIF");
}

// What a run leaves behind that can be observed, kept so that a run with one job and a run with
// four can be compared field by field.
struct BatchRun {
    QStringList report;
    std::map<std::string, std::string> bytes;  // every file of the tree afterwards
    uint64_t source = 0, result = 0;
    int done = 0, titles = 0;
    // The source the window has loaded at the end, and below it whether a result for it is still
    // on disk to be saved. With several jobs, the last file in list order must decide both, not
    // the last to finish.
    std::string loaded;
    bool offered = false;
};

}  // namespace

TEST_F(BatchTest, SeveralFilesAtATimeGiveTheLinesTotalsAndFilesOfOneAtATime)
{
    // Both runs use the same path, because full paths appear in the report lines and as keys of
    // the bytes map.
    const std::string tree = root + "/tree";
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saving" : "test run");
        std::map<int, BatchRun> runs;
        for (const int jobs : {1, 4}) {
            PutMixedTree(tree);
            window->PointFileListAt(QString::fromStdString(tree + "/a1.gif"));
            window->FillFileList();
            window->FBatchJobs = jobs;
            Options(true, save);
            // A reference into a std::map stays valid when further entries are added, so the
            // record for one job is not disturbed by the one for four.
            BatchRun& run = runs[jobs];
            auto count = QObject::connect(window.get(), &TOmbrelt::CompressFinished, window.get(), [&] {
                run.titles += window->Title->Caption().startsWith("Batch: file ") ? 1 : 0;
            });
            Run();
            QObject::disconnect(count);
            run.report = ReportLines();
            for (const auto& e : fs::recursive_directory_iterator(tree))
                if (e.is_regular_file()) run.bytes[e.path().string()] = Bytes(e.path().string());
            run.source = window->FTotalSource;
            run.result = window->FTotalResult;
            run.done = window->FBatchDone;
            run.loaded = window->FSourceName;
            run.offered = !window->FResultName.empty() && fs::exists(window->FResultName);
        }
        const BatchRun& one = runs[1];
        const BatchRun& four = runs[4];
        // The lists are compared in order, so files that finish early on another thread must still
        // be reported in their turn.
        EXPECT_EQ(four.report, one.report) << four.report.join('\n').toStdString() << "\n--\n"
                                           << one.report.join('\n').toStdString();
        EXPECT_EQ(four.bytes, one.bytes);
        EXPECT_EQ(four.source, one.source);
        EXPECT_EQ(four.result, one.result);
        // Nine entries: the eight from a1 to h8, with the folder g7.gif among them, and i9 in the
        // subfolder. Those that fail count as done too.
        EXPECT_EQ(four.done, 9);
        EXPECT_EQ(one.done, 9);
        EXPECT_EQ(four.titles, one.titles);
        EXPECT_EQ(four.loaded, one.loaded);
        EXPECT_EQ(four.offered, one.offered);
        if (!save) {
            EXPECT_TRUE(four.offered) << "a test run offers the last result";
        }

        // Each file line is what compressing the file alone gives; the BMP named .gif too.
        const std::vector<FileLine> lines = FileLines();
        // f6 is no picture and g7 is a folder, so both are missing. e5 holds a bitmap and h8 is
        // cut short, yet each gives a file line. i9 leads because subfolders come first.
        EXPECT_EQ(Names(), (std::vector<std::string>{"i9", "a1", "b2", "c3", "d4", "e5", "h8"}));
        EXPECT_EQ(Numbers(ReportLines().last())[0], (long long)(four.source));
        // After a test run the tree still holds the original files, so each can be compressed
        // again and compared. After a saving run the sources are already results.
        if (!save) {
            for (const FileLine& f : lines) {
                if (f.name == "h8") continue;  // not read in full
                // The report drops the extension, so the path is rebuilt from the name; i9 is the
                // exception, with its subfolder and capital letters. Setting FSourceName and
                // calling LoadSource goes past the browser, so the folder need not be changed.
                window->FSourceName = tree + (f.name == "i9" ? "/sub/i9.GIF" : "/" + f.name + ".gif");
                ASSERT_TRUE(window->LoadSource()) << f.name;
                window->StartCompressClick(window->btnPress);
                ASSERT_TRUE(fs::exists(window->FResultName)) << f.name;
                EXPECT_EQ(f.result, fs::file_size(window->FResultName)) << f.name;
            }
        }
    }
    EXPECT_EQ(seen.count, 0) << "no box holds the batch up";
}
