// The main window's file browser, saving and batch mode.
#include "app/main_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

#include "app/ext_options.h"
#include "app/file_list_box.h"
#include "codec/filewalk.h"
#include "codec/gif_io.h"
#include "codec/tempfiles.h"
#include "optimiser/batch_engine.h"
#include "kelvo/kelvo.h"
#include "ombrelt_version.h"
#include "resources/program_resources.h"

namespace {

constexpr TColor kListText = 16760445;

bool IsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// The dialog filter of a language text: "description|pattern|description|pattern" as the
// language files write it, turned into Qt's "description (patterns)" entries. "*.*" means
// every file, as it always has for our users, also names without a dot.
QStringList DialogFilters(const QString& text)
{
    QStringList out;
    const QStringList parts = text.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const int paren = description.lastIndexOf(QLatin1Char('('));
        if (paren > 0 && description.endsWith(QLatin1Char(')'))) description = description.left(paren).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    if (out.isEmpty()) out << QStringLiteral("GIF (*.gif)");
    return out;
}

// GIF, or a BMP or JPEG picture that the load converts; *opened false when the file cannot
// be read at all.
bool LooksLikePicture(const std::string& path, bool* opened)
{
    unsigned char head[3] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    *opened = f != nullptr;
    if (!f) return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n >= 3 && head[0] == 'G' && head[1] == 'I' && head[2] == 'F') return true;
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return true;
    return n >= 2 && head[0] == 'B' && head[1] == 'M';
}

// Enter, Backspace and the keys that move through a list, when they reach the window itself
// (it has the keys at start, before anything in it was clicked), are the browser's: they go
// on to the list.
class BrowserKeys : public QObject {
public:
    BrowserKeys(QWidget* window, QWidget* list) : QObject(window), window_(window), list_(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Keys that children left unused travel up to the window too: only the window's own
        // keys are taken.
        const QWidget* focus = window_->focusWidget();
        if (watched != window_ || (focus && focus != window_) || busy_ ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ours = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        static const int keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Backspace, Qt::Key_Up,
                                   Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        if (!ours || !list_->isEnabled() || std::find(std::begin(keys), std::end(keys), key->key()) == std::end(keys))
            return false;
        TNotReent guard(busy_);
        QCoreApplication::sendEvent(list_, event);
        return true;
    }

private:
    QWidget* window_;
    QWidget* list_;
    bool busy_ = false;
};

TBitmap Picture(const char* name) { return TBitmap(ProgramBitmap(QString::fromLatin1(name))); }

}  // namespace

// ---------------------------------------------------------------------------------------
// File browser
// ---------------------------------------------------------------------------------------

void TOmbrelt::CreateFileList()
{
    FFileList = new TFileListBoxEx(sbFile, paneFileList);
    FFileList->setObjectName("FFileList");
    FFileList->SetBorderStyle(0);
    QPalette pal = FFileList->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::Text, ColorToQColor(kListText));
    FFileList->setPalette(pal);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);  // as the report pane
    FFileList->setFont(font);
    FFileList->setCursor(Screen().CursorOf(crHandPoint));
    FFileList->setGeometry(0, 0, std::max(0, paneFileList->width() - TSBarEx::ButtonWidth), paneFileList->height());
    FFileList->OnDblClick = [this] { OnFileListDblClick(FFileList); };
    FFileList->OnOpenFile = [this](const std::string& path) {
        FSourceName = path;
        LoadSource();
    };
    FFileList->OnModeChange = [this] {
        // In the drive view the button offers the way back to the files, and the other way round.
        const bool drives = FFileList->DriveView();
        webDiskSelect->SetPictureNormal(Picture(drives ? "BMP_FILE_NORMAL" : "BMP_DISK_NORMAL"));
        const TBitmap active = Picture(drives ? "BMP_FILE_ACTIVE" : "BMP_DISK_ACTIVE");
        webDiskSelect->SetPicturePress(active);
        webDiskSelect->SetPictureActive(active);
        webDiskSelect->repaint();
    };
    FFileList->OnModeChange();
    // The mask is taken as it stands; the start-up fills the list.
    FFileList->SetMask(edtFileName->text(), false);
    installEventFilter(new BrowserKeys(this, FFileList));

    // Saving from the keyboard, and the way out of a running batch.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, [this] { if (btnSave->isEnabled()) SaveFile(btnSave); });
    auto* saveAs = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    connect(saveAs, &QShortcut::activated, this, [this] { if (btnSaveAs->isEnabled()) SaveFileAs(btnSaveAs); });
    FBatchEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    FBatchEscape->setEnabled(false);
    connect(FBatchEscape, &QShortcut::activated, this, [this] { StopBatch(); });
}

void TOmbrelt::FillFileList()
{
    sbFile->SetLinkToWin(FFileList);
    FFileList->FillFileList();
}

void TOmbrelt::OnChangeFileMask()
{
    if (FFileList) FFileList->SetMask(edtFileName->text());
}

void TOmbrelt::FileListChangeKindClick(QObject*)
{
    if (FBatchRunning) return;
    FFileList->SwitchKind();
}

void TOmbrelt::UpDirClick(QObject*)
{
    if (FBatchRunning) return;
    FFileList->UpDir();
}

void TOmbrelt::OnFileListDblClick(QObject*)
{
    // While a batch runs the views belong to it; and a double click that arrives while a
    // file is being opened (the load lets events run) waits for no second load.
    if (FBatchRunning) return;
    TNotReent guard(FOpening);
    if (!guard.entered()) return;
    FFileList->OpenSelected();
}

void TOmbrelt::SelectGIF(QObject* sender) { OnFileListDblClick(sender); }

void TOmbrelt::PointFileListAt(const QString& file)
{
    FFileList->SetDirectory(QFileInfo(file).absolutePath().toStdString());
}

void TOmbrelt::SelectFileListEntry(const QString& nameExt)
{
    if (nameExt.isEmpty()) {
        if (FFileList->count()) FFileList->SetCurrentItem(0);
        return;
    }
    if (!FFileList->SelectEntry(TFileEntryKind::File, nameExt.toStdString())) FFileList->setCurrentRow(-1);
}

QString TOmbrelt::FileListDirectory() const { return QString::fromStdString(FFileList->Directory()); }

void TOmbrelt::PrintSelectedFile()
{
    char line[256];
    if (FBatchRunning)
        std::snprintf(line, sizeof line, Text(5200), FBatchDone + 1, FBatchCount, FSourceName.c_str());
    else
        std::snprintf(line, sizeof line, "%s v%d.%d - %s", LoadDynStr(5000, InstOfLangRes).c_str(),
                      OMBRELT_VERSION_MAJOR, OMBRELT_VERSION_MINOR, FSourceName.c_str());
    Title->SetCaption(QString::fromUtf8(line));
}

// ---------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------

bool TOmbrelt::CopyFile(const QString& from, const QString& to)
{
    std::string error;
    const std::string src = from.toStdString(), dst = to.toStdString();
    // The copy is written beside the target, flushed and renamed over it: the target is
    // either untouched or the whole copy, whatever fails on the way.
    const bool ok = FCopyRoutine ? FCopyRoutine(src, dst, &error) : ReplaceFile(src, dst, &error);
    if (ok) return true;
    if (error.empty()) error = "unknown error";
    if (FBatchRunning) {
        // A box would hold the batch up until someone answers it: the report says it instead.
        ReportLine(Text(5202), dst.c_str(), error.c_str());
    } else {
        char detail[1024];
        std::snprintf(detail, sizeof detail, Text(5203), dst.c_str(), error.c_str());
        MsgBox(MB_ICONHAND, nullptr, "%s\n\n%s", Text(5063), detail);
    }
    return false;
}

void TOmbrelt::SaveFile(QObject* sender)
{
    // A click while a batch runs does nothing; the batch itself saves without a sender.
    if (sender && FBatchRunning) return;
    TNotReent guard(FSaving);
    if (!guard.entered()) return;
    if (!IsFile(FSourceName) || !IsFile(FResultName)) return;
    // A result made from part of the file (too large, cut short, damaged) is offered, never
    // saved over the file as if it were the whole of it.
    if (Doc.FReadFault != ReadFault::Whole) {
        ReportLine("%s", Text(kTextNotSavedPartial));
        return;
    }
    if (!CopyFile(QString::fromStdString(FResultName), QString::fromStdString(FSourceName))) return;
    // The result is gone only once it is safely in the source's place.
    ::unlink(FResultName.c_str());
    FResultName.clear();
    Beep();
    LoadSource();
}

void TOmbrelt::SaveFileAs(QObject*)
{
    if (FBatchRunning) return;
    TNotReent guard(FSavingAs);
    if (!guard.entered()) return;
    if (!IsFile(FSourceName) || !IsFile(FResultName)) return;

    const QFileInfo source(QString::fromStdString(FSourceName));
    // A picture converted from BMP or JPEG lives in our temporary folder: the dialog starts
    // in the folder the browser shows instead.
    QString folder = source.absolutePath();
    const std::string temp = PrivateTempDir();
    if (!temp.empty() && folder == QString::fromStdString(temp)) folder = FileListDirectory();

    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The question about an existing file is ours (text 5065), and the dialog is Qt's own,
    // which adds the default extension the same way everywhere.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(folder);
    dialog.setNameFilters(DialogFilters(QString::fromUtf8(Text(5077))));
    dialog.setDefaultSuffix(QStringLiteral("gif"));
    dialog.selectFile(source.fileName());
    if (FSaveDialogHook) FSaveDialogHook(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    const std::string target = chosen.toStdString();

    // Nor under another spelling of its name.
    struct stat chosenSt, sourceSt;
    if (Doc.FReadFault != ReadFault::Whole && stat(target.c_str(), &chosenSt) == 0 &&
        stat(FSourceName.c_str(), &sourceSt) == 0 && chosenSt.st_dev == sourceSt.st_dev && chosenSt.st_ino == sourceSt.st_ino) {
        ReportLine("%s", Text(kTextNotSavedPartial));
        return;
    }
    if (Exists(target)) {
        if (MsgBox(MB_YESNO | MB_ICONQUESTION, nullptr, Text(5065), target.c_str()) != IDYES) return;
        // The existing file is not deleted first: the copy replaces it only once complete.
    }
    if (!IsFile(FResultName)) return;  // gone while the dialog was open
    if (!CopyFile(QString::fromStdString(FResultName), chosen)) return;
    ::unlink(FResultName.c_str());
    FResultName.clear();
    FSourceName = target;
    Beep();
    LoadSource();

    // The browser shows the saved file.
    const QFileInfo saved(chosen);
    if (FFileList->DriveView()) FFileList->SwitchKind();
    FFileList->SetDirectory(saved.absolutePath().toStdString());
    FFileList->FillFileList();
    SelectFileListEntry(saved.fileName());
}

// ---------------------------------------------------------------------------------------
// Batch mode
// ---------------------------------------------------------------------------------------

namespace {

bool Ticked(const TExtOptions* options, TWebCbx* TExtOptions::*box)
{
    return options && options->*box && (options->*box)->Checked();
}

}  // namespace

void TOmbrelt::StopBatch()
{
    if (FBatchRunning) FBatchStop = true;
}

void TOmbrelt::SwitchClick(QObject* sender)
{
    // A click while the batch runs asks it to stop; the batch puts the switch back itself.
    if (sender && FBatchRunning) {
        StopBatch();
        return;
    }
    LeftLamp->setVisible(!LeftLamp->isVisible());
    RightLamp->setVisible(!RightLamp->isVisible());
    webSwitch->SetPictureBackGr(Picture(LeftLamp->isVisible() ? "BMP_SWITCH_UP" : "BMP_SWITCH_DOWN"));
    PlaySound("TICK");
    webSwitch->repaint();
    QCoreApplication::processEvents();
    if (sender) RunBatch();
}

void TOmbrelt::RunBatch()
{
    TWebCbx* manual = ExtOptions ? ExtOptions->cbxManualEditPalette : nullptr;
    const bool recurse = Ticked(ExtOptions, &TExtOptions::webRecurseSubDir);
    const bool save = Ticked(ExtOptions, &TExtOptions::webSaveResult);
    // The palette editor never opens during a batch.
    const bool manualWas = manual && manual->Checked();
    if (manual) manual->SetChecked(false);
    PaletteEditor* editor = FPaletteEditor;
    FPaletteEditor = nullptr;

    QString start = FileListDirectory();
    if (!start.endsWith(QLatin1Char('/'))) start += QLatin1Char('/');

    FBatchRunning = true;
    FBatchStop = false;
    FBatchDone = FBatchCount = 0;
    FTotalSource = FTotalResult = 0;
    ClearReport();
    // Nothing else may load or save while the batch owns the views.
    const bool drops = acceptDrops();
    setAcceptDrops(false);
    for (QWidget* w : std::initializer_list<QWidget*>{FFileList, edtFileName, webDiskSelect, webUpDir, btnOpen})
        w->setEnabled(false);
    FBatchEscape->setEnabled(true);

    EnumPictures(start, recurse);

    FBatchRunning = false;
    FBatchEscape->setEnabled(false);
    if (FBatchStop) ReportLine(Text(5201), FBatchDone, FBatchCount);
    ReportBatchEnd(Doc, *this, save);
    FBatchStop = false;

    for (QWidget* w : std::initializer_list<QWidget*>{FFileList, edtFileName, webDiskSelect, webUpDir, btnOpen})
        w->setEnabled(true);
    setAcceptDrops(drops);
    EnableActions(!FFrames.empty());
    PrintSelectedFile();
    FPaletteEditor = editor;
    if (manual) manual->SetChecked(manualWas);
    SwitchClick(nullptr);
}

namespace {

// What a batch worker made of one file, for the window to show once the file's turn comes.
struct BatchFileWork {
    enum Kind {
        LinesOnly,   // no picture at all: its line is all there is
        OnWindow,    // done on the window's thread as one file alone (BMP, JPEG, unreadable)
        Compressed,  // compressed; the window loads it and takes the result
    } kind = OnWindow;
    size_t readLines = 0;  // the first lines are the reader's: the window's own load says them
    CompressResult res;
    std::string result;    // the result file, under a name of this file's own
    std::vector<std::pair<int, int>> peers;  // the source frames' peer frames the run set
};

// A batch worker's host: lines and texts as the engine's host gives them, the peer frames
// kept for the source view (which lives on the window's thread).
class PeerRecorder : public CodecHost {
public:
    PeerRecorder(CodecHost& host, std::vector<std::pair<int, int>>& peers) : host_(host), peers_(peers) {}
    void Report(const char* line) override { host_.Report(line); }
    const char* Text(int id) override { return host_.Text(id); }
    // The view shows as many frames as the reader found; the window checks each again.
    int PeerFrameCount() override { return INT32_MAX; }
    void SetPeerFrame(int frame, int peer) override { peers_.emplace_back(frame, peer); }

private:
    CodecHost& host_;
    std::vector<std::pair<int, int>>& peers_;
};

bool IsGif(const std::string& path)
{
    char head[3] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == 3 && head[0] == 'G' && head[1] == 'I' && head[2] == 'F';
}

}  // namespace

void TOmbrelt::EnumPictures(const QString& dir, bool recurse)
{
    // The names are gathered first, so the window can say how far the batch is and the
    // files the batch saves never show up in its own walk.
    std::vector<std::string> files;
    WalkGifFiles(dir.toStdString(), recurse, [&](const std::string& path) { files.push_back(path); });
    FBatchCount = int(files.size());
    if (files.empty()) return;

    // The files are compressed on several threads and shown here one after the other, in
    // the order of the walk, as if done one at a time: each is loaded into the views, its
    // lines reported, its result shown and saved (saving stays on this thread, in order).
    const CompressSettings settings = CurrentSettings();
    const bool save = Ticked(ExtOptions, &TExtOptions::webSaveResult);
    std::vector<BatchFileWork> made(files.size());
    auto work = [&](size_t index, const std::string& path, CodecHost& host, const std::string& tempFolder,
                    BatchFileOutcome& out) {
        BatchFileWork& w = made[index];
        bool opened = false;
        if (!IsFile(path) || !LooksLikePicture(path, &opened)) {
            // A folder named like a picture, or a file that is none: a line says so.
            ::ReportLine(host, "%s %s", host.Text(opened ? 5084 : 5063), path.c_str());
            w.kind = BatchFileWork::LinesOnly;
            return;
        }
        // A BMP or JPEG picture is converted the way opening it does, on the window's thread.
        if (!IsGif(path)) return;
        PeerRecorder recorder(host, w.peers);
        GifDocument doc;
        doc.FBatchRunning = true;
        doc.FTempFolder = tempFolder;
        doc.FSourceName = path;
        if (!ReadGif(doc, recorder)) {
            out.lines.clear();  // the window's own load says why
            return;
        }
        w.readLines = out.lines.size();
        w.res = Compress(doc, recorder, settings, nullptr);
        if (w.res.ran) {
            // The worker's next file would take the same name.
            w.result = tempFolder + "/" + std::to_string(index) + ".gif";
            if (::rename(doc.FResultName.c_str(), w.result.c_str()) != 0) {
                ::unlink(doc.FResultName.c_str());
                out.lines.clear();
                w.peers.clear();
                return;
            }
        } else if (!doc.FResultName.empty()) {
            ::unlink(doc.FResultName.c_str());
        }
        out.sourceBytes = doc.FTotalSource;
        out.resultBytes = doc.FTotalResult;
        w.kind = BatchFileWork::Compressed;
    };

    // The title names the file the batch waits for, without making it the loaded one.
    auto showWaitingFor = [&](size_t index) {
        if (index >= files.size()) return;
        const std::string loaded = FSourceName;
        FSourceName = files[index];
        PrintSelectedFile();
        FSourceName = loaded;
    };
    auto deliver = [&](size_t index, const std::string& path, BatchFileOutcome& out) {
        BatchFileWork& w = made[index];
        switch (w.kind) {
        case BatchFileWork::LinesOnly:
            showWaitingFor(index);
            for (const std::string& line : out.lines) Report(line.c_str());
            break;
        case BatchFileWork::OnWindow:
            BatchFile(QString::fromStdString(path));
            break;
        case BatchFileWork::Compressed:
            DeliverBatchFile(path, out, w.readLines, w.res, w.result, w.peers, save);
            break;
        }
        if (!w.result.empty()) ::unlink(w.result.c_str());
        made[index] = BatchFileWork();
        ++FBatchDone;
        showWaitingFor(size_t(FBatchDone));
    };

    // Closing the window ends the batch too, after the file being done.
    const bool shown = isVisible();
    BatchControl control;
    control.stop = [&] {
        QCoreApplication::processEvents();
        if (shown && !isVisible()) FBatchStop = true;
        return FBatchStop;
    };
    control.idle = [] { QCoreApplication::processEvents(); };
    // The workers' texts come from a host of their own: the window's keeps its own cache.
    struct WorkerTexts : KelvoCodecHost {
        void Report(const char*) override {}
    } texts;
    showWaitingFor(0);
    const int jobs = FBatchJobs > 0 ? FBatchJobs : BatchDefaultJobs();
    if (!RunBatchFiles(files, jobs, texts, work, deliver, control))
        ReportLine(Text(5112), dir.toStdString().c_str());
}

void TOmbrelt::DeliverBatchFile(const std::string& path, const BatchFileOutcome& out, size_t readLines,
                                const CompressResult& res, const std::string& result,
                                const std::vector<std::pair<int, int>>& peers, bool save)
{
    FSourceName = path;
    PrintSelectedFile();
    // The views show the file as opening it does (the reader's lines are said again there).
    const bool loaded = LoadSource();
    for (QWidget* w : std::initializer_list<QWidget*>{btnPress, btnSave, btnSaveAs}) w->setEnabled(false);
    if (!loaded) return;
    PrintSelectedFile();
    for (size_t i = readLines; i < out.lines.size(); ++i) Report(out.lines[i].c_str());

    // As a run of the compress button ends: the result in its place and in the view.
    Src->SetActive(false);
    if (ExtOptions) ExtOptions->cbxCut->SetChecked(res.cbxCut);
    FTotalSource += out.sourceBytes;
    FTotalResult += out.resultBytes;
    if (res.ran) {
        FResultName = TempName(TempFolder(Doc.FTempFolder), FSourceName, "tmp");
        if (::rename(result.c_str(), FResultName.c_str()) != 0) FResultName = result;
        for (const auto& [frame, peer] : peers) SetPeerFrame(frame, peer);
    }
    FinishRun(res);
    for (QWidget* w : std::initializer_list<QWidget*>{btnPress, btnSave, btnSaveAs}) w->setEnabled(false);
    if (save && res.ran) SaveFile(nullptr);
    // A result left behind in the batch's own folder goes with it: it is never offered.
    if (FResultName == result) {
        ::unlink(result.c_str());
        FResultName.clear();
    }
}

void TOmbrelt::BatchFile(const QString& fullPath)
{
    FSourceName = fullPath.toStdString();
    PrintSelectedFile();
    // A folder named like a picture (or anything else that is no plain file) cannot be
    // read: a line says so, and no box holds the batch up.
    // Nor does a file that is no picture at all: the load would ask with a box.
    // The loaded file keeps its name then: a result still offered must never be saved over
    // a file that was not even read.
    bool opened = false;
    if (!IsFile(FSourceName) || !LooksLikePicture(FSourceName, &opened)) {
        ReportLine("%s %s", Text(opened ? 5084 : 5063), FSourceName.c_str());
        FSourceName = loadedName_;
        return;
    }
    const bool loaded = LoadSource();
    // The views belong to the batch: the buttons that would load, compress or save stay off.
    for (QWidget* w : std::initializer_list<QWidget*>{btnPress, btnSave, btnSaveAs}) w->setEnabled(false);
    // A file that did not load leaves the frames of the one before: compressing those and
    // saving them over this file would destroy it.
    if (!loaded) return;
    PrintSelectedFile();
    const CompressResult res = RunCompress();
    for (QWidget* w : std::initializer_list<QWidget*>{btnPress, btnSave, btnSaveAs}) w->setEnabled(false);
    if (Ticked(ExtOptions, &TExtOptions::webSaveResult) && res.ran) SaveFile(nullptr);
}
