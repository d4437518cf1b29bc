/*
 * Runs the real main window under simulated mouse and keyboard input and reads back what the user
 * would see. SetUp installs an event filter for palette editors and a hook for message boxes, so
 * that both are answered without a person; Start then loads the language and builds the window.
 * Input helpers pump the event loop after each action, so a test can check the outcome at once.
 * The scenario helpers at the end combine these into steps on the file list and the options
 * dialog.
 */
#include "app/tests/end_to_end_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "app/ext_options.h"
#include "app/file_list_box.h"
#include "app/memo_ex.h"
#include "app/options_store.h"
#include "kelvo/kelvo.h"
#include "palette/edit_palette.h"

namespace {

// Calls the test's answer whenever a palette editor comes up.
class EditorWatch : public QObject {
public:
    explicit EditorWatch(std::function<void(TEditPalette&)> answer) : answer_(std::move(answer)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* editor = qobject_cast<TEditPalette*>(watched))
                QTimer::singleShot(0, editor, [this, editor] { answer_(*editor); });
        // The filter only watches; the event goes on to the editor.
        return false;
    }

private:
    std::function<void(TEditPalette&)> answer_;
};

} // namespace

void EndToEnd::SetUp()
{
    // The default answer closes the editor. A test may put its own in before the editor comes up.
    onPaletteEditor = [](TEditPalette& editor) { Click(editor.webExit); };
    editorWatch_ = std::make_unique<EditorWatch>([this](TEditPalette& editor) {
        ++paletteEditorShown;
        if (onPaletteEditor) onPaletteEditor(editor);
    });
    qApp->installEventFilter(editorWatch_.get());
    // Every test starts as a first start, also when one process runs several of them.
    {
        // This is the store TOptionsStore opens; once it is empty, StoredLanguage() gives 9.
        QSettings settings("Ombrelt", "Init");
        settings.clear();
        settings.sync();
    }
    SetMsgBoxHook([this](QMessageBox& box) {
        // Recorded before the answer, so boxes holds them in the order they came up.
        boxes.push_back({box.text(), box.icon()});
        QMessageBox* b = &box;
        // The answer is queued, so that it runs once the box is up; whileBoxIsUp gets its turn
        // before the box is closed.
        QTimer::singleShot(0, b, [this, b] {
            if (whileBoxIsUp) whileBoxIsUp();
            const bool yesNo = b->button(QMessageBox::Yes) != nullptr;
            b->done(yesNo ? (answerYes ? QMessageBox::Yes : QMessageBox::No) : QMessageBox::Ok);
        });
    });
}

void EndToEnd::TearDown()
{
    // Closed while the filter and the hook are still in place, so a box or editor that comes up on
    // closing is answered too.
    if (win_) Close();
    qApp->removeEventFilter(editorWatch_.get());
    SetMsgBoxHook(nullptr);
    if (!temp_.empty()) QDir(QString::fromStdString(temp_)).removeRecursively();
}

bool EndToEnd::Start(const QString& startFile)
{
    // As the program starts: the stored language before any window.
    if (!LoadLangLocale(StoredLanguage())) return false;
    SetDefaultTitle("Ombrelt");
    win_ = std::make_unique<TOmbrelt>(startFile);
    win_->show();
    Pump(50); // the deferred start-up
    return true;
}

// Needs an open window. The exit click and the events it queues are handled before the window is
// destroyed.
void EndToEnd::Close()
{
    Click(win_->webExit);
    Pump();
    win_.reset();
}

void EndToEnd::Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    Pump();
}

void EndToEnd::DoubleClick(QWidget* w)
{
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    Pump();
}

void EndToEnd::Key(QWidget* w, int key, Qt::KeyboardModifiers mods)
{
    QTest::keyClick(w, Qt::Key(key), mods);
    Pump();
}

void EndToEnd::Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    // The body runs at least once, so Pump(0) still makes one pass over the waiting events.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

QString EndToEnd::ReportText() const { return win_->FReport->toPlainText(); }

QStringList EndToEnd::ReportLines() const
{
    QString text = ReportText();
    // Splitting an empty text would give one empty line instead of none.
    if (text.isEmpty()) return {};
    return text.split(u'\n');
}

QString EndToEnd::TitleText() const { return win_->Title->Caption(); }

std::string EndToEnd::TempDir()
{
    if (temp_.empty()) {
        QDir base(QDir::tempPath());
        // The process id keeps test programs that run at the same time out of each other's folder.
        // The folder is made on first use and removed in TearDown.
        const QString name = QString("ombrelt-e2e-%1").arg(QCoreApplication::applicationPid());
        base.mkpath(name);
        temp_ = base.filePath(name).toStdString();
    }
    return temp_;
}

std::string Corpus(const std::string& relative) { return std::string(OMBRELT_CORPUS_DIR) + "/" + relative; }

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CopyBytes(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return bool(out);
}

Buttons ButtonsOf(TOmbrelt& w)
{
    // Filled by position, so the order here has to follow that of the fields in Buttons.
    return {w.btnPress->isEnabled(), w.btnSave->isEnabled(), w.btnSaveAs->isEnabled(), w.vcrPlay->isEnabled(),
            w.vcrFirst->isEnabled(), w.vcrPrev->isEnabled(),  w.vcrNext->isEnabled(),   w.vcrLast->isEnabled()};
}

// GoogleTest finds this overload by its name and uses it to print the states when a comparison
// fails.
void PrintTo(const Buttons& b, std::ostream* os)
{
    *os << "press " << b.press << " save " << b.save << " saveAs " << b.saveAs << " play " << b.play << " first "
        << b.first << " prev " << b.prev << " next " << b.next << " last " << b.last;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // Folders count as existing too; a link whose target is gone does not.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

QString Text5000() { return LoadDynQStr(5000, InstOfLangRes); }

void UserScenario::StartIn(const std::string& folder)
{
    QDir().mkpath(Q(folder));
    // The current folder has to be set before Start, because the file list opens there, as the
    // last check confirms.
    ASSERT_TRUE(QDir::setCurrent(Q(folder)));
    ASSERT_TRUE(Start());
    // Compared in canonical form, since the temporary path may contain links.
    ASSERT_EQ(W().FFileList->Directory(), QFileInfo(Q(folder)).canonicalFilePath().toStdString());
}

TFileListBoxEx& UserScenario::List() { return *W().FFileList; }

int UserScenario::RowOf(TFileEntryKind kind, const std::string& name)
{
    for (int row = 0; row < List().count(); ++row)
        if (List().Kind(row) == kind && List().EntryName(row) == name) return row;
    return -1;
}

void UserScenario::DoubleClickEntry(TFileEntryKind kind, const std::string& name)
{
    const int row = RowOf(kind, name);
    ASSERT_GE(row, 0) << name << " is not in the list: " << List().EntryTexts().join(", ").toStdString();
    // The row must be in view first, because the click goes to a position in the visible area.
    List().scrollToItem(List().item(row));
    const QPoint at = List().visualItemRect(List().item(row)).center();
    // Item views take mouse input on their viewport, so the click is sent there and in its
    // coordinates.
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Pump(50);
}

void UserScenario::OpenFromList(const std::string& name) { DoubleClickEntry(TFileEntryKind::File, name); }

QStringList UserScenario::LinesStartingWith(const QString& prefix)
{
    // Escaped, so that signs such as "." or "(" in prefix match only themselves.
    return ReportLines().filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
}

void UserScenario::SetOption(TWebCbx* TExtOptions::*box, bool on)
{
    bool done = false;
    // Set up before the click that opens the dialog, so it can fire while the modal dialog is
    // still holding that click up.
    QTimer::singleShot(100, [&] {
        if (QApplication::activeModalWidget() != ExtOptions) return;
        TWebCbx* b = ExtOptions->*box;
        // A click toggles the box, so it is sent only when the state differs.
        if (b->Checked() != on) QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, b->height() / 2));
        done = b->Checked() == on;
        Click(ExtOptions->webExit);
    });
    Click(W().webAdvanced);
    // The timer refers to local variables; 200 ms lets the 100 ms timer fire before they go, even
    // if no dialog came up.
    Pump(200);
    ASSERT_TRUE(done) << "the advanced options dialog did not take the click";
}
