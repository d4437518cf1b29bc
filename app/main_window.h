#pragma once
// TOmbrelt: the program's one main window. A frameless, skinned window with a two-colour
// frame of its own; the top band holds the file browser, the button panel and the report
// pane, the lower part shows the source and the result side by side in two animated views.
//
// The window is also the codec's host: report lines go to the report pane, numbered texts
// come from the loaded language file, busy cursors are the clock, and the source view's
// frames receive the writer's frame mapping.
//
// The loaded file lives in Doc (the frame list, the source and result names, batch totals);
// FSourceName, FResultName, FFrames... are names for its fields.
//
// The handlers are split over four sources: main_window.cpp (start-up, layout, frame,
// loading, compressing, options, about box), main_window_preview.cpp (player,
// zoom, show type, reduction level, panning, the advanced options dialog),
// main_window_files.cpp (file browser, saving, batch mode) and main_window_language.cpp
// (language switch and the caption pictures).

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include "codec/gif_model.h"
#include "codec/tempfiles.h"
#include "kelvo/support/codechost.h"
#include "optimiser/optimiser.h"

class QFileDialog;
class QLineEdit;
class QShortcut;
class QTimer;
class TBackGround;
class TExtOptions;
class TFileListBoxEx;
class TGIFAnimate;
class TLabelExt;
class TMemoEx;
class TSBarEx;
class TWebBtn;
struct TGIFErrorInfo;
struct BatchFileOutcome;
class PaletteCorrection;
class TEditPalette;
class WaitMessageObserver;

class TOmbrelt : public QWidget, public KelvoCodecHost {
    Q_OBJECT
public:
    // startFile: a file named on the command line; opened at start instead of the stored one.
    explicit TOmbrelt(const QString& startFile = QString(), QWidget* parent = nullptr);
    ~TOmbrelt() override;

    // Client size of the form as designed; the window adds its frame around it.
    static constexpr int kDesignClientWidth = 632, kDesignClientHeight = 453;
    static constexpr int kMinWidth = 400, kMinHeight = 280;
    static constexpr int kToolsHeight = 207, kButtonsWidth = 199, kBottomHeight = 14;
    // Bits per pixel of the screen (the primary screen's unless replaced, as the tests do).
    static std::function<int()> ScreenDepth;

    // --- the loaded file -------------------------------------------------------------
    GifDocument Doc;
    decltype(GifDocument::FSourceName)& FSourceName = Doc.FSourceName;   // full path of the current source
    decltype(GifDocument::FResultName)& FResultName = Doc.FResultName;   // temporary result of the last run
    decltype(GifDocument::FFrames)& FFrames = Doc.FFrames;   // frames of the loaded GIF, owned
    decltype(GifDocument::FMaxBitsPerPixel)& FMaxBitsPerPixel = Doc.FMaxBitsPerPixel;
    decltype(GifDocument::FBatchRunning)& FBatchRunning = Doc.FBatchRunning;   // a batch run is in progress
    decltype(GifDocument::FTotalSource)& FTotalSource = Doc.FTotalSource;   // byte totals of a batch run
    decltype(GifDocument::FTotalResult)& FTotalResult = Doc.FTotalResult;

    // --- window state ----------------------------------------------------------------
    int FReduceLevel = 0;            // colour-reduction level 0..7
    int FZoomLevel = 1;              // zoom level of both views 1..8
    uint8_t FShowType = 0;           // 0 zoom, 1 stretch, 2 proportional
    bool FDragging = false;          // the window is being moved with the mouse
    bool FDraggingPicture = false;   // the pictures are being panned
    int FDragX = 0, FDragY = 0;      // mouse position where a drag began
    bool FWasPlaying = false;        // playback state saved during panning
    int FWinWidth = 0, FWinHeight = 0; // outer size of the window at the last frame update
    TFileListBoxEx* FFileList = nullptr; // the file browser list (owned by paneFileList)
    TMemoEx* FReport = nullptr;      // the report pane
    QString FStartFile;              // the file named on the command line, if any
    QString SaveInitialDir;          // where the save dialog starts
    PaletteEditor* FPaletteEditor = nullptr; // manual palette correction, not owned

    // The advanced options dialog (the global ExtOptions too), live as long as the window.
    TExtOptions* ExtOptions = nullptr;

    // Options of the palette editor kept by the options store ("SortByColor", "Bound"):
    // the editor takes them when it is made and hands them back before they are saved.
    bool PaletteSortByColor = true;
    QString PaletteBound = "20";

    // --- the palette editor: made with the window and living as long as it ---------------
    // FPaletteEditor points at FPaletteCorrection, which the compression run calls; it shows
    // EditPalette (a child window of this one) and the "PALETTE" wait message.
    TEditPalette* EditPalette = nullptr;
    std::unique_ptr<WaitMessageObserver> FPaletteWait;
    std::unique_ptr<PaletteCorrection> FPaletteCorrection;
    // Makes the editor with the stored sort box and tolerance.
    void CreatePaletteEditor();
    // The editor's sort box and tolerance back into PaletteSortByColor and PaletteBound.
    void TakePaletteEditorOptions();

    // --- the form's controls -----------------------------------------------------------
    QWidget* Client = nullptr;            // the client area inside the painted frame
    TBackGround* paneTools = nullptr;     // top band
    TBackGround* paneExplore = nullptr;   // file browser
    TBackGround* paneFileNav = nullptr;
    TBackGround* paneEditFrame = nullptr; // frame around the mask edit
    QLineEdit* edtFileName = nullptr;     // file mask
    TWebBtn* webDiskSelect = nullptr;
    TWebBtn* webUpDir = nullptr;
    TBackGround* paneFileList = nullptr;  // holds sbFile and FFileList
    TSBarEx* sbFile = nullptr;
    TBackGround* paneButtons = nullptr;   // button panel
    TWebBtn* btnOpen = nullptr;
    TWebBtn* btnPress = nullptr;
    TWebBtn* btnSave = nullptr;
    TWebBtn* btnSaveAs = nullptr;
    TWebBtn* webSwitch = nullptr;
    TBackGround* LeftLamp = nullptr;      // batch lamps, hidden while idle
    TBackGround* RightLamp = nullptr;
    TWebBtn* vcrFirst = nullptr;
    TWebBtn* vcrPrev = nullptr;
    TWebBtn* vcrPlay = nullptr;
    TWebBtn* vcrNext = nullptr;
    TWebBtn* vcrLast = nullptr;
    TWebBtn* btnLevel[8] = {};            // named btnLevel0 ... btnLevel7
    TWebBtn* btnZoom[8] = {};             // named btnZoom1 ... btnZoom8 (index 0 is btnZoom1)
    TWebBtn* btnShowZoom = nullptr;
    TWebBtn* btnShowProportional = nullptr;
    TWebBtn* btnShowStretch = nullptr;
    TWebBtn* webAbout = nullptr;
    TWebBtn* webAbout2 = nullptr;
    TWebBtn* webAdvanced = nullptr;
    TWebBtn* webRusLat = nullptr;
    TWebBtn* ptxtAnim = nullptr;          // picture captions
    TWebBtn* ptxtZoom = nullptr;
    TWebBtn* ptxtRedu = nullptr;
    TWebBtn* ptxtInfo = nullptr;
    TWebBtn* ptxtView = nullptr;
    TBackGround* paneSrcText = nullptr;   // "source" / "result" captions over the picture panes
    TBackGround* paneTargetText = nullptr;
    TBackGround* BackGround14 = nullptr;  // strip with the window buttons
    TWebBtn* webHide = nullptr;
    TWebBtn* webMaxOrg = nullptr;
    TWebBtn* webExit = nullptr;
    TBackGround* paneTopRight = nullptr;  // report
    TBackGround* TopClient = nullptr;     // holds sbText and FReport
    TSBarEx* sbText = nullptr;
    TBackGround* paneSrc1 = nullptr;
    TBackGround* paneSrc = nullptr;
    TGIFAnimate* Src = nullptr;
    TBackGround* PictureDelim = nullptr;
    TBackGround* paneTarget1 = nullptr;
    TBackGround* paneTarget = nullptr;
    TGIFAnimate* Target = nullptr;
    TBackGround* paneBottomDelim = nullptr;
    TLabelExt* Title = nullptr;
    TWebBtn* btnCorner = nullptr;         // size grip

    // --- start-up, layout, frame (main_window.cpp) --------------------------------------
    void OnCreateEvent();                 // queues the deferred start-up
    void DeferredStartUp();               // the start-up message: window size, last file, list
    void OnCloseQueryEvent();             // saves the options; closing is always allowed
    // Raises a proposed size to the minimum; always allows the resize.
    static bool FormCanResize(int& newWidth, int& newHeight);
    void AfterResize();
    void ExitClick(QObject* sender);
    void HideClick(QObject* sender);
    void MaximizeClick(QObject* sender);
    void Maximize();
    void Restore();
    bool IsMaximized() const;
    void FormMouseDown(QObject* sender, Qt::MouseButton button, int x, int y);
    void FormMouseMove(QObject* sender, int x, int y);
    void FormMouseUp(QObject* sender);
    void btnMouseDown(QObject* sender);
    void btnMouseUp(QObject* sender);
    // Thickness of the painted frame (lines drawn = kFrameWidth).
    static constexpr int kFrameWidth = 3;

    // --- report pane --------------------------------------------------------------------
    // printf-style into an 8192-character buffer (longer output is cut), appended as a line.
    void ReportLine(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Same arguments, no output.
    void TraceLine(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // --- loading and compressing ----------------------------------------------------------
    // Opens FSourceName into both views and the frame list. False when nothing was loaded.
    bool LoadSource();
    void EnableActions(bool ok);
    // The compress button: one run at a time (a click during a run does nothing).
    void StartCompressClick(QObject* sender);
    // The options of the advanced options dialog and the level, as the run reads them.
    CompressSettings CurrentSettings() const;
    // Runs Compress and shows its result in Target.
    CompressResult RunCompress();
    // How every run ends, from the button or a batch: the result in its view, the show type
    // applied, the source view active again, CompressFinished emitted.
    void FinishRun(const CompressResult& res);
    void About(QObject* sender);
    void SwitchLanguage(QObject* sender);
    void LoadLanguagePictures();
    // Plays one of the program's sounds; silent without audio output.
    static void PlaySound(const char* name);

    // --- options store ----------------------------------------------------------------------
    void LoadOptions();
    void LoadAppWinSize();
    void SaveOptions();

    // --- preview and playback (main_window_preview.cpp) -----------------------------------
    void vcrPlayClick(QObject* sender);
    void vcrPlayShow();
    void UpdateVcr();
    void vcrFirstClick(QObject* sender);
    void vcrPrevClick(QObject* sender);
    void vcrNextClick(QObject* sender);
    void vcrLastClick(QObject* sender);
    void rbtShowTypeChange(QObject* sender);
    void ZoomLevelChange(QObject* sender);
    void BtnLevelClick(QObject* sender);
    void ApplyShowType();
    void PictMouseDown(QObject* sender, Qt::MouseButton button, int x, int y);
    void PictMouseMove(QObject* sender, int x, int y);
    void PictMouseUp(QObject* sender, Qt::MouseButton button, int x, int y);
    void ErrorHandler(TGIFErrorInfo* info);
    void AdvancedPanel(QObject* sender);
    // Preview helpers: whether Src fits inside paneSrc (then dragging it moves the window);
    // the preview keys (Space, Left/Right, Ctrl+plus/minus), the views' own mouse handling
    // and the player's follow-up of a compression run, set up by the constructor.
    bool PictureFitsPane() const;
    void SetUpPreview();

    // --- file browser, saving, batch (main_window_files.cpp) --------------------------------
    // Creates FFileList in paneFileList with sbFile.
    void CreateFileList();
    void FillFileList();
    void OnChangeFileMask();
    void FileListChangeKindClick(QObject* sender);
    void UpDirClick(QObject* sender);
    void OnFileListDblClick(QObject* sender);
    void SelectGIF(QObject* sender);     // btnOpen: opens the selected entry, once at a time
    // Points the list at the folder of file (which becomes current).
    void PointFileListAt(const QString& file);
    // Selects the entry equal to nameExt; the first entry when nameExt is empty.
    void SelectFileListEntry(const QString& nameExt);
    // The folder the list shows (batch mode walks it).
    QString FileListDirectory() const;
    void PrintSelectedFile();            // the title line
    void SaveFile(QObject* sender);
    void SaveFileAs(QObject* sender);
    // Copies from to to; message box 5063 when either cannot be opened.
    bool CopyFile(const QString& from, const QString& to);
    void SwitchClick(QObject* sender);
    void RunBatch();
    // Calls BatchFile for every GIF file under dir (subfolders first when recurse).
    void EnumPictures(const QString& dir, bool recurse);
    void BatchFile(const QString& fullPath);
    // One file a batch worker compressed, shown as BatchFile shows it: loaded into the views,
    // the run's lines (from readLines on), the result in Target, saved when asked.
    void DeliverBatchFile(const std::string& path, const BatchFileOutcome& out, size_t readLines,
                          const CompressResult& res, const std::string& result,
                          const std::vector<std::pair<int, int>>& peers, bool save);

    // --- file browser, saving, batch: their own state (main_window_files.cpp) ---------------
    // Copies a result over its target, all or nothing; false with a reason when it failed.
    // Empty: the program's own copy (written beside the target, flushed, then renamed).
    // Tests put in writers that fail.
    std::function<bool(const std::string& from, const std::string& to, std::string* error)> FCopyRoutine;
    // Called with the save dialog just before it runs (tests fill it in and close it).
    std::function<void(QFileDialog&)> FSaveDialogHook;
    bool FBatchStop = false;     // stop the batch after the file being done
    int FBatchDone = 0;          // files of the batch done so far
    int FBatchCount = 0;         // files the batch found
    int FBatchJobs = 0;          // files compressed at a time; 0: one per core
    QShortcut* FBatchEscape = nullptr;
    bool FSaving = false, FSavingAs = false, FOpening = false;  // re-entry guards
    // Asks a running batch to stop after its current file.
    void StopBatch();

    // --- the codec's host -------------------------------------------------------------------
    void Report(const char* line) override;
    void ClearReport() override;
    void Trace(const char* line) override;
    int PeerFrameCount() override;
    void SetPeerFrame(int frame, int peer) override;
    void Beep() override;

signals:
    // Emitted when a compression run has finished (tests and the desktop wait on it).
    void CompressFinished();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void LayoutClient();
    void LoadSkins();
    void LoadCursors();
    TWebBtn* NewButton(QWidget* parent, const char* name, int x, int y, int w, int h);
    TBackGround* NewPane(QWidget* parent, const char* name);
    void MakeWindowDragger(QWidget* w);
    Qt::Edges EdgesAt(QPoint p) const;
    void StartResize(Qt::Edges edges, QPoint globalPos);
    void ResizeTo(QPoint globalPos);

    // Results go to a folder of this window's own, so that two running programs never write
    // the same temporary name; it goes, with whatever is left in it, when the window does.
    ScopedTempDir resultFolder_;
    bool compressBusy_ = false;  // re-entry guard of the compress button
    std::string loadedName_;     // the file whose pictures and frames are loaded
    bool closing_ = false;
    bool maximized_ = false;
    QRect normalBounds_;         // where a maximised window goes back to
    Qt::Edges resizeEdges_;      // edges being dragged when we size the window ourselves
    QPoint resizeFrom_;
    QRect resizeBounds_;
};

// The main window while it exists (null otherwise).
extern TOmbrelt* Ombrelt;
