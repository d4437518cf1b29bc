// The main window's file browser, saving and batch mode, driven through the real window over
// a temporary folder tree with real GIF files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ext_options.h"
#include "app/file_list_box.h"
#include "app/main_window.h"
#include "app/memo_ex.h"
#include "kelvo/kelvo.h"
#include "kelvo/support/tests/test_app.h"
#include "optimiser/tempfiles.h"
#include "resources/program_resources.h"


namespace fs = std::filesystem;

namespace {

const std::string kCorpus = OMBRELT_CORPUS_DIR "/real/";

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void CopyCorpus(const std::string& name, const std::string& to) { Put(to, Bytes(kCorpus + name)); }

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
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = ReplaceFile(from, to, error);
    setrlimit(RLIMIT_FSIZE, &old);
    return ok;
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(LoadLangLocale(9));
    }

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toStdString();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root + "/config"));
        dir = root + "/pics";
        fs::create_directories(dir + "/sub");
        fs::create_directories(root + "/other");
        CopyCorpus("hippopotamus.regular.gif", dir + "/hippo.gif");
        CopyCorpus("animated-red-blue.gif", dir + "/anim.gif");
        Put(dir + "/notes.bmp", "BMnot really");
        window = std::make_unique<TOmbrelt>();
        QApplication::processEvents();  // the deferred start-up
        window->PointFileListAt(QString::fromStdString(dir + "/hippo.gif"));
        window->FillFileList();
        AnswerBoxes(seen, QMessageBox::Yes);
    }

    void TearDown() override
    {
        window.reset();
        SetMsgBoxHook(nullptr);
    }

    TFileListBoxEx& List() { return *window->FFileList; }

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
        EXPECT_FALSE(window->FResultName.empty());
        EXPECT_TRUE(fs::exists(window->FResultName));
        return window->FResultName;
    }

    // Answers the save dialog with name as if typed by the user (or cancels when empty).
    void AnswerSaveDialog(const QString& name)
    {
        window->FSaveDialogHook = [name](QFileDialog& d) {
            QFileDialog* dialog = &d;
            QTimer::singleShot(0, dialog, [dialog, name] {
                if (name.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(name);
                static_cast<QDialog*>(dialog)->accept();
            });
        };
    }

    QStringList ReportLines() const
    {
        return window->FReport->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    ScopedTempDir privateTemp;
    QTemporaryDir tmp;
    std::string root, dir;
    std::unique_ptr<TOmbrelt> window;
    SeenBox seen;
};

// ------------------------------------------------------------------------- browser

TEST_F(WindowTest, BrowserListsTheFolderAndEnterLoadsAFile)
{
    const QStringList expected = {"![..]", "\"[sub]", "anim.gif", "hippo.gif", "notes.bmp"};
    EXPECT_EQ(List().EntryTexts(), expected);
    EXPECT_EQ(window->FileListDirectory().toStdString(), dir);

    ASSERT_TRUE(List().SelectEntry(TFileEntryKind::File, "hippo.gif"));
    Press(List(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(window->FSourceName, dir + "/hippo.gif");
    EXPECT_TRUE(window->btnSave->isEnabled());
    const std::string title = LoadDynStr(5000, InstOfLangRes) + " v4.2 - " + dir + "/hippo.gif";
    EXPECT_EQ(window->Title->Caption().toStdString(), title);
    EXPECT_EQ(seen.count, 0);
}

TEST_F(WindowTest, MaskEditDecidesTheFilesAndKeepsTheFolders)
{
    window->edtFileName->setText("*.gif");
    const QStringList expected = {"![..]", "\"[sub]", "anim.gif", "hippo.gif"};
    EXPECT_EQ(List().EntryTexts(), expected);
    window->edtFileName->setText("*.bmp;*.jpg");
    EXPECT_EQ(List().EntryTexts(), (QStringList{"![..]", "\"[sub]", "notes.bmp"}));
}

TEST_F(WindowTest, UpButtonAndDriveSwitchMoveTheBrowser)
{
    ASSERT_TRUE(List().SelectEntry(TFileEntryKind::Folder, "sub"));
    window->SelectGIF(window->btnOpen);
    EXPECT_EQ(List().Directory(), dir + "/sub");
    window->UpDirClick(window->webUpDir);
    EXPECT_EQ(List().Directory(), dir);
    EXPECT_EQ(List().EntryText(List().currentRow()), "\"[sub]");

    // The switch shows the way to the other view.
    auto shown = [&] { return window->webDiskSelect->PictureNormal().Image().convertToFormat(QImage::Format_ARGB32); };
    auto picture = [](const char* name) { return ProgramBitmap(name).convertToFormat(QImage::Format_ARGB32); };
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
    AnswerSaveDialog("elsewhere.gif");
    window->SaveFileAs(window->btnSaveAs);
    EXPECT_EQ(Bytes(dir + "/hippo.gif"), before);
    EXPECT_FALSE(fs::exists(dir + "/elsewhere.gif"));
    EXPECT_EQ(seen.count, 0);
}

TEST_F(WindowTest, SaveReplacesTheSourceWithTheResultAndReloads)
{
    const std::string result = Compressed("anim.gif");
    const std::string bytes = Bytes(result);
    window->SaveFile(window->btnSave);
    EXPECT_EQ(Bytes(dir + "/anim.gif"), bytes);
    EXPECT_FALSE(fs::exists(result));
    EXPECT_TRUE(window->FResultName.empty());
    EXPECT_EQ(window->FSourceName, dir + "/anim.gif");
    EXPECT_TRUE(window->btnSave->isEnabled()) << "reloaded";
    EXPECT_EQ(seen.count, 0) << "no question before replacing the source";
}

TEST_F(WindowTest, SaveAsToAnotherFolderMovesTheBrowserThere)
{
    const std::string result = Compressed("hippo.gif");
    const std::string bytes = Bytes(result);
    const std::string source = Bytes(dir + "/hippo.gif");
    const std::string target = root + "/other/copy.gif";
    AnswerSaveDialog(QString::fromStdString(target));
    window->SaveFileAs(window->btnSaveAs);
    EXPECT_EQ(Bytes(target), bytes);
    EXPECT_EQ(Bytes(dir + "/hippo.gif"), source);
    EXPECT_FALSE(fs::exists(result));
    EXPECT_EQ(window->FSourceName, target);
    EXPECT_EQ(List().Directory(), root + "/other");
    EXPECT_EQ(List().EntryText(List().currentRow()), "copy.gif");
    EXPECT_NE(window->Title->Caption().toStdString().find(" - " + target), std::string::npos);
}

TEST_F(WindowTest, SaveAsTypedWithoutExtensionGetsGif)
{
    Compressed("hippo.gif");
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
    for (const Case& c : cases) {
        const std::string result = Compressed("hippo.gif");
        const std::string bytes = Bytes(result);
        const std::string target = root + "/other/taken.gif";
        Put(target, "already here");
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
    ASSERT_GT(resultBytes.size(), 64u);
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
    for (QShortcut* s : window->findChildren<QShortcut*>()) {
        save |= s->key() == QKeySequence(Qt::CTRL | Qt::Key_S);
        saveAs |= s->key() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    }
    EXPECT_TRUE(save);
    EXPECT_TRUE(saveAs);
    ASSERT_NE(window->FBatchEscape, nullptr);
    EXPECT_EQ(window->FBatchEscape->key(), QKeySequence(Qt::Key_Escape));
}

}  // namespace
