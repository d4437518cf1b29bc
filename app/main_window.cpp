/*
 * Builds the frameless main window of a GIF compressor and joins its file list, two picture views,
 * report, buttons and options. The constructor makes the controls, dresses them and reads the
 * options; a queued DeferredStartUp then restores the bounds and loads the first file. LoadSource
 * converts the picture, shows it in Src, copies it to Target and reads it into Doc. A compression
 * run works on Doc, and Target then loads the result file named by FResultName. Mouse events of
 * the panes pass through the window's event filter, which shares its drag and sizing state with
 * the window's own mouse handlers. Closing the window saves the options.
 */
#include "app/main_window.h"

#include <unistd.h>

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include "app/about_box.h"
#include "app/ext_options.h"
#include "app/memo_ex.h"
#include "app/options_store.h"
#include "app/picture_open.h"
#include "codec/gif_io.h"
#include "kelvo/kelvo.h"
#include "palette/edit_palette.h"
#include "palette/palette_correction.h"
#include "raster/import.h"
#include "resources/program_resources.h"

TOmbrelt* Ombrelt = nullptr;

// A replaceable function. Without a screen it answers 24, which is above the limit of 8 that
// brings up the constructor's warning.
std::function<int()> TOmbrelt::ScreenDepth = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
};

namespace {

// The colours of the skin.
constexpr TColor kLightBlue = 16751715;
// Blue sits in the high byte of a TColor: 13132840 is 0xC86428, that is red 40, green 100, blue
// 200.
constexpr TColor kDarkBlue = 13132840;
constexpr TColor kListText = 16760445;

QImage Pic(const QString& name) { return ProgramBitmap(name); }
TBitmap Bmp(const QString& name) { return TBitmap(ProgramBitmap(name)); }

// Normal picture, and the one shown while hovered and pressed.
void Skin(TWebBtn* b, const QString& normal, const QString& active, const QString& disabled = QString())
{
    b->SetPictureNormal(Bmp(normal));
    b->SetPictureActive(Bmp(active));
    b->SetPicturePress(Bmp(active));
    // With no disabled picture named, the button keeps whatever it had for that state.
    if (!disabled.isEmpty()) b->SetPictureDisabled(Bmp(disabled));
}

void Wallpaper(TBackGround* p, const char* name)
{
    p->SetPictureBitmap(Pic(name));
    p->SetPictureWallPaper(true);
}

void SkinBar(TSBarEx* bar)
{
    bar->SetPictureUp(Bmp("BMP_SB_UP"));
    bar->SetPictureUpActive(Bmp("BMP_SB_UP_A"));
    bar->SetPictureThumb(Bmp("BMP_SB_THUMB"));
    bar->SetPictureThumbActive(Bmp("BMP_SB_THUMB_A"));
    bar->SetPictureDown(Bmp("BMP_SB_DOWN"));
    bar->SetPictureDownActive(Bmp("BMP_SB_DOWN_A"));
    bar->SetColorDirect(TDir::Solid);
    bar->SetColor(clBlack);
    Wallpaper(bar, "BMP_SB_TRACK");
    bar->Loaded();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------

TOmbrelt::TOmbrelt(const QString& startFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FStartFile(startFile)
{
    // Set before anything else, so that code reached during construction already finds the window.
    Ombrelt = this;
    Doc.FTempFolder = resultFolder_.Path();
    setObjectName("Ombrelt");
    setAcceptDrops(true);
    setMouseTracking(true);
    // The window paints only its frame and Client covers the rest, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    CreateControls();
    setMinimumSize(kMinWidth, kMinHeight);
    // The design size is that of Client; the frame is added on both sides.
    resize(kDesignClientWidth + 2 * kFrameWidth, kDesignClientHeight + 2 * kFrameWidth);

    // A screen of 256 colours or fewer cannot show the pictures as they are.
    if (ScreenDepth() <= 8) MsgBox(MB_ICONEXCLAMATION, nullptr, "%s", Text(5064));

    // Nothing to show until LoadSource has filled it.
    Target->hide();
    Src->Follower = Target;
    Src->OnError = [this](TGIFErrorInfo* info) { ErrorHandler(info); };

    LoadCursors();
    LoadSkins();
    // Has to exist before LoadOptions, which writes the stored values straight into the dialog's
    // controls.
    ExtOptions = new TExtOptions(this); // the global ExtOptions too
    LoadOptions();
    // After LoadOptions, because the editor starts with the PaletteSortByColor and PaletteBound
    // read there.
    CreatePaletteEditor();
    LoadLanguagePictures();
    CreateFileList();

    // Without a sender this only writes the about text into the report and opens no dialog.
    About(nullptr);
    FWinWidth = width();
    FWinHeight = height();

    auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    // The shortcut works whatever the button's state, so the test keeps F9 from starting a run
    // while the button is disabled.
    connect(f9, &QShortcut::activated, this, [this] { if (btnPress->isEnabled()) StartCompressClick(btnPress); });
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, [this] { ExitClick(webExit); });
    SetUpPreview();

    OnCreateEvent();
}

TOmbrelt::~TOmbrelt()
{
    FFrames.clear();
    // The result is a temporary file that goes with the window; what the user wants to keep has
    // been saved under another name.
    if (!FResultName.empty()) {
        unlink(FResultName.c_str());
        FResultName.clear();
    }
    // Another window may have taken the global over in the meantime.
    if (Ombrelt == this) Ombrelt = nullptr;
    Screen().SetCursor(crDefault);
}

TBackGround* TOmbrelt::NewPane(QWidget* parent, const char* name)
{
    auto* p = new TBackGround(parent);
    p->setObjectName(name);
    p->SetColorDirect(TDir::Solid);
    p->SetColor(clBlack);
    // Each pane made here passes its mouse events to the window, so a drag that starts on any of
    // them moves the window.
    MakeWindowDragger(p);
    return p;
}

TWebBtn* TOmbrelt::NewButton(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* b = new TWebBtn(parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    b->SetColor(kDarkBlue);
    b->SetFontColor(kListText);
    b->ColorActive = clWhite;
    // The pair swaps the cursor while the button is held: btnMouseDown sets the pressed hand and
    // btnMouseUp takes it away.
    b->OnMouseDown = [this](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { btnMouseDown(s); };
    b->OnMouseUp = [this](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { btnMouseUp(s); };
    return b;
}

void TOmbrelt::MakeWindowDragger(QWidget* w)
{
    w->installEventFilter(this);
}

void TOmbrelt::CreateControls()
{
    Client = new QWidget(this);
    Client->setObjectName("Client");
    Client->setGeometry(kFrameWidth, kFrameWidth, kDesignClientWidth, kDesignClientHeight);

    // Top band.
    paneTools = NewPane(Client, "paneTools");
    paneExplore = NewPane(paneTools, "paneExplore");
    paneFileNav = NewPane(paneExplore, "paneFileNav");
    paneEditFrame = NewPane(paneFileNav, "paneEditFrame");
    edtFileName = new QLineEdit(paneEditFrame);
    edtFileName->setObjectName("edtFileName");
    edtFileName->setText("*.gif;*.bmp;*.jpg;*.jpeg");
    edtFileName->setFrame(false);
    edtFileName->setFocusPolicy(Qt::ClickFocus); // keys go to the window until the mask is clicked
    {
        QPalette pal = edtFileName->palette();
        pal.setColor(QPalette::Base, Qt::black);
        pal.setColor(QPalette::Text, ColorToQColor(16777110));
        edtFileName->setPalette(pal);
        QFont f("Arial");
        f.setPixelSize(12);
        edtFileName->setFont(f);
    }
    // Connected after the first setText above, so the initial mask does not call OnChangeFileMask
    // while there is no file list yet.
    connect(edtFileName, &QLineEdit::textChanged, this, [this] { OnChangeFileMask(); });
    webDiskSelect = NewButton(paneFileNav, "webDiskSelect", 0, 2, 18, 18);
    webDiskSelect->SetLangLocale({"H=5005"});
    webDiskSelect->OnClick = [this](QObject* s) { FileListChangeKindClick(s); };
    webUpDir = NewButton(paneFileNav, "webUpDir", 0, 2, 18, 18);
    webUpDir->SetLangLocale({"H=5035"});
    webUpDir->OnClick = [this](QObject* s) { UpDirClick(s); };
    paneFileList = NewPane(paneExplore, "paneFileList");
    sbFile = new TSBarEx(paneFileList);
    sbFile->setObjectName("sbFile");
    sbFile->SetKind(TSBarExOrientation::sbeVertical);

    paneButtons = NewPane(paneTools, "paneButtons");
    BackGround14 = NewPane(paneButtons, "BackGround14");
    BackGround14->setGeometry(0, 0, kButtonsWidth, 14);
    webAbout2 = NewButton(BackGround14, "webAbout2", 3, 1, 64, 12);
    webAbout2->SetLangLocale({"H=5013"});
    webAbout2->OnClick = [this](QObject* s) { About(s); };
    webHide = NewButton(BackGround14, "webHide", 152, 1, 14, 12);
    webHide->SetLangLocale({"H=5092"});
    webHide->OnClick = [this](QObject* s) { HideClick(s); };
    webMaxOrg = NewButton(BackGround14, "webMaxOrg", 167, 1, 14, 12);
    webMaxOrg->SetLangLocale({"H=5093"});
    webMaxOrg->OnClick = [this](QObject* s) { MaximizeClick(s); };
    webExit = NewButton(BackGround14, "webExit", 182, 1, 14, 12);
    webExit->SetLangLocale({"H=5094"});
    webExit->OnClick = [this](QObject* s) { ExitClick(s); };

    btnOpen = NewButton(paneButtons, "btnOpen", 2, 17, 97, 28);
    btnOpen->SetLangLocale({"H=5171"});
    btnOpen->OnClick = [this](QObject* s) { SelectGIF(s); };
    btnPress = NewButton(paneButtons, "btnPress", 100, 17, 97, 28);
    btnPress->SetLangLocale({"H=5170"});
    btnPress->OnClick = [this](QObject* s) { StartCompressClick(s); };
    btnSave = NewButton(paneButtons, "btnSave", 2, 47, 97, 28);
    btnSave->SetLangLocale({"H=5172"});
    btnSave->OnClick = [this](QObject* s) { SaveFile(s); };
    btnSaveAs = NewButton(paneButtons, "btnSaveAs", 100, 47, 97, 28);
    btnSaveAs->SetLangLocale({"H=5173"});
    btnSaveAs->OnClick = [this](QObject* s) { SaveFileAs(s); };

    // Rows of small buttons, each behind its picture caption.
    constexpr int kAnimY = 80, kZoomY = 101, kLevelY = 121, kViewY = 143, kInfoY = 165;
    constexpr int kCaptionW = 58, kFirstX = 62, kRow0 = kAnimY;
    // The captions are buttons only for their pictures. They drag the window like a pane, and
    // LoadCursors tells them by the "ptxt" prefix of their names to leave them the arrow cursor.
    auto caption = [this](const char* name, int y) {
        TWebBtn* b = NewButton(paneButtons, name, 2, y, kCaptionW, 16);
        MakeWindowDragger(b);
        return b;
    };
    ptxtAnim = caption("ptxtAnim", kAnimY);
    // Buttons 22 wide set 23 apart leave a gap of one pixel: they start at 62, 85, 108, 131 and
    // 154.
    vcrFirst = NewButton(paneButtons, "vcrFirst", kFirstX, kRow0, 22, 16);
    vcrFirst->SetLangLocale({"H=5016"});
    vcrFirst->OnClick = [this](QObject* s) { vcrFirstClick(s); };
    vcrPrev = NewButton(paneButtons, "vcrPrev", kFirstX + 23, kRow0, 22, 16);
    vcrPrev->SetLangLocale({"H=5017"});
    vcrPrev->OnClick = [this](QObject* s) { vcrPrevClick(s); };
    vcrPlay = NewButton(paneButtons, "vcrPlay", kFirstX + 46, kRow0, 22, 16);
    vcrPlay->OnClick = [this](QObject* s) { vcrPlayClick(s); };
    vcrNext = NewButton(paneButtons, "vcrNext", kFirstX + 69, kRow0, 22, 16);
    vcrNext->SetLangLocale({"H=5019"});
    vcrNext->OnClick = [this](QObject* s) { vcrNextClick(s); };
    vcrLast = NewButton(paneButtons, "vcrLast", kFirstX + 92, kRow0, 22, 16);
    vcrLast->SetLangLocale({"H=5020"});
    vcrLast->OnClick = [this](QObject* s) { vcrLastClick(s); };

    QFont digits("Arial");
    digits.setPixelSize(11);
    digits.setBold(true);
    ptxtRedu = caption("ptxtRedu", kLevelY);
    // The index is the reduction level itself. Buttons are 17 apart, so level 7 starts at 62 + 7 *
    // 17 = 181 and ends at 197.
    for (int k = 0; k < 8; ++k) {
        const QByteArray name = "btnLevel" + QByteArray::number(k);
        btnLevel[k] = NewButton(paneButtons, name.constData(), kFirstX + k * 17, kLevelY, 16, 16);
        btnLevel[k]->SetCaption(QString::number(k));
        btnLevel[k]->SetFont(digits);
        btnLevel[k]->SetFontColor(clWhite);
        btnLevel[k]->SetLangLocale({"H=5174"});
        btnLevel[k]->OnClick = [this](QObject* s) { BtnLevelClick(s); };
    }
    ptxtZoom = caption("ptxtZoom", kZoomY);
    // Here index and value differ by one: btnZoom[0] is named btnZoom1 and stands for zoom 1.
    for (int k = 0; k < 8; ++k) {
        const QByteArray name = "btnZoom" + QByteArray::number(k + 1);
        btnZoom[k] = NewButton(paneButtons, name.constData(), kFirstX + k * 17, kZoomY, 16, 16);
        btnZoom[k]->SetCaption(QString::number(k + 1));
        btnZoom[k]->SetFont(digits);
        btnZoom[k]->SetFontColor(clWhite);
        btnZoom[k]->SetLangLocale({"H=5175"});
        btnZoom[k]->OnClick = [this](QObject* s) { ZoomLevelChange(s); };
    }
    ptxtView = caption("ptxtView", kViewY);
    const int viewY = kViewY;
    btnShowZoom = NewButton(paneButtons, "btnShowZoom", kFirstX, viewY, 30, 16);
    btnShowZoom->SetLangLocale({"H=5089"});
    btnShowZoom->SetFont(digits);
    btnShowZoom->SetFontColor(clWhite);
    btnShowZoom->OnClick = [this](QObject* s) { rbtShowTypeChange(s); };
    btnShowProportional = NewButton(paneButtons, "btnShowProportional", kFirstX + 32, viewY, 30, 16);
    btnShowProportional->SetLangLocale({"H=5008"});
    btnShowProportional->OnClick = [this](QObject* s) { rbtShowTypeChange(s); };
    btnShowStretch = NewButton(paneButtons, "btnShowStretch", kFirstX + 64, viewY, 30, 16);
    btnShowStretch->SetLangLocale({"H=5088"});
    btnShowStretch->OnClick = [this](QObject* s) { rbtShowTypeChange(s); };

    ptxtInfo = caption("ptxtInfo", kInfoY);
    const int infoY = kInfoY;
    webAbout = NewButton(paneButtons, "webAbout", kFirstX, infoY, 22, 16);
    webAbout->SetLangLocale({"H=5013"});
    webAbout->OnClick = [this](QObject* s) { About(s); };
    webAdvanced = NewButton(paneButtons, "webAdvanced", kFirstX + 23, infoY, 22, 16);
    webAdvanced->SetLangLocale({"H=5014"});
    webAdvanced->OnClick = [this](QObject* s) { AdvancedPanel(s); };
    webRusLat = NewButton(paneButtons, "webRusLat", kFirstX + 46, infoY, 30, 16);
    webRusLat->SetLangLocale({"H=5015"});
    webRusLat->OnClick = [this](QObject* s) { SwitchLanguage(s); };
    LeftLamp = NewPane(paneButtons, "LeftLamp");
    LeftLamp->setGeometry(144, infoY + 3, 10, 10);
    LeftLamp->hide();
    webSwitch = NewButton(paneButtons, "webSwitch", 156, infoY, 30, 16);
    webSwitch->SetLangLocale({"H=5079"});
    webSwitch->OnClick = [this](QObject* s) { SwitchClick(s); };
    RightLamp = NewPane(paneButtons, "RightLamp");
    RightLamp->setGeometry(188, infoY + 3, 10, 10);
    RightLamp->hide();

    paneSrcText = NewPane(paneButtons, "paneSrcText");
    paneTargetText = NewPane(paneButtons, "paneTargetText");

    paneTopRight = NewPane(paneTools, "paneTopRight");
    TopClient = NewPane(paneTopRight, "TopClient");
    sbText = new TSBarEx(TopClient);
    sbText->setObjectName("sbText");
    sbText->SetKind(TSBarExOrientation::sbeVertical);
    // The bar is created first because the memo takes it; the link back from the bar to the memo
    // is made in DeferredStartUp.
    FReport = new TMemoEx(sbText, TopClient);
    FReport->setObjectName("FReport");
    {
        QPalette pal = FReport->palette();
        pal.setColor(QPalette::Base, Qt::black);
        pal.setColor(QPalette::Text, ColorToQColor(kListText));
        FReport->setPalette(pal);
        QFont f("Arial");
        f.setPixelSize(12);
        FReport->setFont(f);
    }

    // Pictures.
    paneSrc1 = NewPane(Client, "paneSrc1");
    paneSrc = NewPane(paneSrc1, "paneSrc");
    Src = new TGIFAnimate(paneSrc);
    Src->setObjectName("Src");
    // The views are no panes, so the filter is installed by hand; eventFilter sends their mouse
    // events to the PictMouse handlers.
    Src->installEventFilter(this);
    PictureDelim = NewPane(Client, "PictureDelim");
    paneTarget1 = NewPane(Client, "paneTarget1");
    paneTarget = NewPane(paneTarget1, "paneTarget");
    Target = new TGIFAnimate(paneTarget);
    Target->setObjectName("Target");
    Target->installEventFilter(this);

    paneBottomDelim = NewPane(Client, "paneBottomDelim");
    Title = new TLabelExt(paneBottomDelim);
    Title->setObjectName("Title");
    // LayoutClient gives the title its width, which automatic sizing would override.
    Title->SetAutoSize(false);
    Title->SetTransparent(true);
    Title->SetFontColor(kListText);
    {
        QFont f("Arial");
        f.setPixelSize(11);
        Title->SetFont(f);
    }
    Title->SetLayout(TTextLayout::tlCenter);
    Title->SetLangLocale({"C=5000"});
    MakeWindowDragger(Title);
    btnCorner = NewButton(paneBottomDelim, "btnCorner", 0, 0, 14, 14);
    btnCorner->installEventFilter(this);

    // Buttons that need a loaded file start disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{btnPress, btnSave, btnSaveAs, ptxtAnim, vcrFirst, vcrPrev,
                                                       vcrPlay, vcrNext, vcrLast})
        w->setEnabled(false);

    // Every styled control takes its texts from the language file once it is set up.
    for (TLabelExt* l : Client->findChildren<TLabelExt*>()) l->Loaded();
}

void TOmbrelt::LoadCursors()
{
    // The program's hand cursors replace the standard shapes of these ids.
    Screen().SetCursorShape(crArrow, ProgramCursor("IDC_HANDARROW"));
    Screen().SetCursorShape(crHandPoint, ProgramCursor("IDC_HANDPOINT"));
    Screen().SetCursorShape(crHandPressed, ProgramCursor("IDC_HANDPOINTDOWN"));
    Screen().SetCursorShape(crDrag, ProgramCursor("IDC_HANDDRAG"));
    Screen().SetCursorShape(crIBeam, ProgramCursor("IDC_HANDVIEW"));

    // Read only after the shapes above are replaced, so that the widgets below get the program's
    // hands and not the standard cursors.
    const QCursor arrow = Screen().CursorOf(crArrow), point = Screen().CursorOf(crHandPoint);
    Client->setCursor(arrow);
    for (TBackGround* p : Client->findChildren<TBackGround*>()) p->setCursor(arrow);
    for (TLabelExt* l : Client->findChildren<TLabelExt*>()) l->setCursor(arrow);
    for (TWebBtn* b : Client->findChildren<TWebBtn*>())
        if (!b->objectName().startsWith("ptxt")) b->setCursor(point);
    for (TSBarEx* bar : {sbFile, sbText})
        for (TWebBtn* b : bar->findChildren<TWebBtn*>()) b->setCursor(point);
    // The text area of the memo is its viewport, which needs the cursor set on itself.
    FReport->viewport()->setCursor(Screen().CursorOf(crIBeam));
    // The mask edit takes Qt's standard beam, not the shape registered for crIBeam above.
    edtFileName->setCursor(Qt::IBeamCursor);
    setCursor(arrow);
}

void TOmbrelt::LoadSkins()
{
    // The band of tools: a dark blue face with the pale wallpaper behind the buttons.
    paneTools->SetColor(kDarkBlue);
    for (TBackGround* p : {paneExplore, paneTopRight}) {
        p->SetColorDirect(TDir::UpToDown);
        p->SetColors(kDarkBlue, clBlack);
        p->SetBevelInner(TBevelCut::bvLowered);
        p->SetBevelOuter(TBevelCut::bvLowered);
        p->SetBorderColor(kLightBlue);
    }
    paneFileNav->SetTransparent(true);
    paneEditFrame->SetColor(clBlack);
    paneEditFrame->SetBevelInner(TBevelCut::bvLowered);
    paneEditFrame->SetBevelOuter(TBevelCut::bvLowered);
    paneEditFrame->SetBorderColor(kLightBlue);
    paneFileList->SetColor(clBlack);
    TopClient->SetColor(clBlack);
    Wallpaper(paneButtons, "BMP_WALLPAPER");
    paneButtons->SetColor(kDarkBlue);
    BackGround14->SetPictureBitmap(Pic("BMP_STRIP"));
    Wallpaper(paneBottomDelim, "BMP_BOTTOMBAR");
    paneBottomDelim->SetColor(kDarkBlue);
    PictureDelim->SetColor(clBlack);

    Skin(webHide, "BMP_HIDE", "BMP_HIDE_A");
    Restore(); // the maximise pictures
    Skin(webExit, "BMP_EXIT", "BMP_EXIT_A");
    Skin(webAbout2, "BMP_LOGO", "BMP_LOGO_A");
    Skin(vcrFirst, "BMP_FIRST_NORMAL", "BMP_FIRST_ACTIVE", "BMP_FIRST_DISABLED");
    Skin(vcrPrev, "BMP_PREV_NORMAL", "BMP_PREV_ACTIVE", "BMP_PREV_DISABLED");
    Skin(vcrPlay, "BMP_PLAYNORMAL", "BMP_PLAYACTIVE", "BMP_PLAYDISABLED");
    Skin(vcrNext, "BMP_NEXT_NORMAL", "BMP_NEXT_ACTIVE", "BMP_NEXT_DISABLED");
    Skin(vcrLast, "BMP_LAST_NORMAL", "BMP_LAST_ACTIVE", "BMP_LAST_DISABLED");
    Skin(btnShowZoom, "BMP_ZOOM_NORMAL", "BMP_ZOOM_ACTIVE");
    Skin(btnShowProportional, "BMP_PROPOR_NORMAL", "BMP_PROPOR_ACTIVE");
    Skin(btnShowStretch, "BMP_STRETCH_NORMAL", "BMP_STRETCH_ACTIVE");
    // The only buttons here with a grey box: EnableActions disables the levels that the loaded
    // picture has too few colours for.
    for (TWebBtn* b : btnLevel) {
        b->SetPictureBackGr(Bmp("BMP_BLUEBOX"));
        b->SetPictureDisabled(Bmp("BMP_GREYBOX"));
    }
    for (TWebBtn* b : btnZoom) b->SetPictureBackGr(Bmp("BMP_BLUEBOX"));
    webSwitch->SetPictureBackGr(Bmp("BMP_SWITCH_DOWN"));
    for (TBackGround* lamp : {LeftLamp, RightLamp}) lamp->SetPictureBitmap(Pic("BMP_LAMP"));
    Skin(webAbout, "BMP_ABOUT_NORMAL", "BMP_ABOUT_ACTIVE");
    Skin(webAdvanced, "BMP_ADVANCED_NORMAL", "BMP_ADVANCED_ACTIVE");
    Skin(webDiskSelect, "BMP_DISK_NORMAL", "BMP_DISK_ACTIVE");
    Skin(webUpDir, "BMP_UPDIR_NORMAL", "BMP_UPDIR_ACTIVE");
    btnCorner->SetPictureBackGr(Bmp("BMP_CORNER"));
    SkinBar(sbFile);
    SkinBar(sbText);
    // The search goes through all depths, so it also reaches the buttons inside the two scroll
    // bars, which NewButton did not make.
    for (TWebBtn* b : Client->findChildren<TWebBtn*>()) b->SetColor(kDarkBlue);
}

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

void TOmbrelt::OnCreateEvent()
{
    // Queued, so the start-up work runs from the event loop after the constructor has returned,
    // not in the middle of it.
    QMetaObject::invokeMethod(this, [this] { DeferredStartUp(); }, Qt::QueuedConnection);
}

void TOmbrelt::DeferredStartUp()
{
    // First the stored bounds, so that the first picture is laid out in the window's final size.
    LoadAppWinSize();
    raise();
    activateWindow();
    setFocus(); // the keys work at once, also where no window manager gives focus
    // A file named at the start replaces the stored name that LoadOptions put into FSourceName.
    if (!FStartFile.isEmpty()) {
        const QFileInfo named(FStartFile);
        FSourceName = named.absoluteFilePath().toStdString();
        // A stored file that has gone is quietly forgotten; a file the user named is not.
        if (!named.isFile())
            MsgBox(MB_ICONHAND, nullptr, "%s\n%s", Text(5176), named.absoluteFilePath().toUtf8().constData());
    }
    const QString source = QString::fromStdString(FSourceName);
    if (!source.isEmpty() && QFileInfo(source).isFile()) {
        SaveInitialDir = QFileInfo(source).absolutePath();
        PointFileListAt(source);
        // Lets the window paint itself before the load keeps the event loop busy.
        QCoreApplication::processEvents();
        LoadSource();
    } else {
        // Forgets a name without a file, so that closing does not store it again.
        FSourceName.clear();
    }
    sbText->SetLinkToWin(FReport);
    FillFileList();
    // Comes after the fill, when the rows exist. FSourceName is read again because a failed
    // LoadSource puts the earlier name back, which is empty at this stage.
    SelectFileListEntry(FSourceName.empty() ? QString() : QFileInfo(QString::fromStdString(FSourceName)).fileName());
}

// ---------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------

bool TOmbrelt::FormCanResize(int& newWidth, int& newHeight)
{
    // Corrects the size in place rather than refusing it: a width below kMinWidth comes back as
    // kMinWidth, and the answer is true in either case.
    if (newWidth < kMinWidth) newWidth = kMinWidth;
    if (newHeight < kMinHeight) newHeight = kMinHeight;
    return true;
}

void TOmbrelt::resizeEvent(QResizeEvent*)
{
    FWinWidth = width();
    FWinHeight = height();
    Client->setGeometry(kFrameWidth, kFrameWidth, width() - 2 * kFrameWidth, height() - 2 * kFrameWidth);
    AfterResize();
}

void TOmbrelt::AfterResize()
{
    const int cw = Client->width(), ch = Client->height();
    // The divider takes up the odd pixel so that both picture panes get the same width: 800 gives
    // 399 + 2 + 399, and 801 gives 400 + 1 + 400.
    const int delim = cw % 2 == 0 ? 2 : 1;
    const int srcW = (cw - delim) / 2;
    // When the rest is odd, the extra pixel goes to paneTopRight, which takes all that is left.
    const int exploreW = (cw - kButtonsWidth) / 2;
    // Never below zero, even when the client area is lower than the two bars together.
    const int picturesH = std::max(0, ch - kToolsHeight - kBottomHeight);

    paneTools->setGeometry(0, 0, cw, kToolsHeight);
    paneExplore->setGeometry(0, 0, exploreW, kToolsHeight);
    paneButtons->setGeometry(exploreW, 0, kButtonsWidth, kToolsHeight);
    paneTopRight->setGeometry(exploreW + kButtonsWidth, 0, std::max(0, cw - exploreW - kButtonsWidth), kToolsHeight);
    paneSrc1->setGeometry(0, kToolsHeight, srcW, picturesH);
    PictureDelim->setGeometry(srcW, kToolsHeight, delim, picturesH);
    paneTarget1->setGeometry(srcW + delim, kToolsHeight, cw - srcW - delim, picturesH);
    paneBottomDelim->setGeometry(0, ch - kBottomHeight, cw, kBottomHeight);

    // The captions sit right above their picture panes.
    paneSrcText->setGeometry(paneSrc1->x() + paneSrc1->width() - paneButtons->x() - 98, kToolsHeight - 16, 98, 16);
    // The captions are children of paneButtons but the picture panes are children of Client.
    // paneTools starts at 0, so taking off paneButtons->x() converts one into the other.
    paneTargetText->setGeometry(paneTarget1->x() - paneButtons->x(), kToolsHeight - 16, 98, 16);

    // Reads the pane sizes set above, so it cannot come earlier.
    LayoutClient();

    // Uses the size that LayoutClient has just given paneEditFrame.
    edtFileName->setGeometry(2, 1, paneEditFrame->contentsRect().width() - 4, paneEditFrame->contentsRect().height() - 2);
    // Last, when the picture panes have their new sizes for the views to be fitted to.
    ApplyShowType();
}

void TOmbrelt::LayoutClient()
{
    // File browser: the mask edit and its two buttons on top, the list below.
    const int ew = paneExplore->width();
    paneFileNav->setGeometry(0, 0, ew, 22);
    // Room is left for two buttons at steps of 19: with a pane 220 wide the frame runs from 2 to
    // 180 and the first button starts at 182.
    paneEditFrame->setGeometry(2, 2, std::max(0, ew - 2 - 2 - 2 * 19), 18);
    webDiskSelect->move(ew - 2 * 19, 2);
    webUpDir->move(ew - 19, 2);
    paneFileList->setGeometry(2, 24, std::max(0, ew - 4), kToolsHeight - 26);
    sbFile->setGeometry(paneFileList->width() - TSBarEx::ButtonWidth, 0, TSBarEx::ButtonWidth, paneFileList->height());
    // Whatever list the file browser put into its pane fills it beside the bar.
    for (QWidget* c : paneFileList->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (c != sbFile)
            c->setGeometry(0, 0, std::max(0, paneFileList->width() - TSBarEx::ButtonWidth), paneFileList->height());

    // Report.
    TopClient->setGeometry(2, 2, std::max(0, paneTopRight->width() - 4), kToolsHeight - 4);
    sbText->setGeometry(TopClient->width() - TSBarEx::ButtonWidth, 0, TSBarEx::ButtonWidth, TopClient->height());
    FReport->setGeometry(0, 0, std::max(0, TopClient->width() - TSBarEx::ButtonWidth), TopClient->height());

    // Picture panes fill their frames.
    paneSrc->setGeometry(0, 0, paneSrc1->width(), paneSrc1->height());
    paneTarget->setGeometry(0, 0, paneTarget1->width(), paneTarget1->height());

    // Bottom bar: the title and the size grip.
    Title->setGeometry(4, 0, std::max(0, paneBottomDelim->width() - 4 - 16), kBottomHeight);
    // The grip is 14 wide and the title stops 16 before the right end, so the two do not overlap.
    btnCorner->move(paneBottomDelim->width() - 14, 0);
}

// ---------------------------------------------------------------------------------------
// Frame, moving, sizing
// ---------------------------------------------------------------------------------------

void TOmbrelt::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r(0, 0, width(), height());
    for (int i = 0; i < kFrameWidth; ++i) {
        p.setPen(ColorToQColor(i == 0 ? kDarkBlue : kLightBlue));
        // A one-pixel pen draws a rectangle one pixel larger than its width and height, hence the
        // adjustment. Each round then moves one pixel inward, the outermost ring being dark.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
}

Qt::Edges TOmbrelt::EdgesAt(QPoint p) const
{
    // The zone reaches two pixels past the frame. A point near a corner sets two edges at once,
    // which sizes the window both ways.
    constexpr int grip = kFrameWidth + 2;
    Qt::Edges e;
    if (p.x() < grip) e |= Qt::LeftEdge;
    if (p.x() >= width() - grip) e |= Qt::RightEdge;
    if (p.y() < grip) e |= Qt::TopEdge;
    if (p.y() >= height() - grip) e |= Qt::BottomEdge;
    return e;
}

void TOmbrelt::StartResize(Qt::Edges edges, QPoint globalPos)
{
    // The window manager sizes the window where there is one; otherwise we do it ourselves.
    if (windowHandle() && windowHandle()->startSystemResize(edges)) return;
    // From here a non-empty resizeEdges_ means that sizing is under way; mouseMoveEvent,
    // mouseReleaseEvent and eventFilter all go by it.
    resizeEdges_ = edges;
    resizeFrom_ = globalPos;
    resizeBounds_ = geometry();
}

void TOmbrelt::ResizeTo(QPoint globalPos)
{
    // Measured from the point of the press and applied to the bounds at that moment, not to the
    // last step, so that clamped moves do not add up to a drift.
    const QPoint d = globalPos - resizeFrom_;
    QRect r = resizeBounds_;
    // The right edge stays put while the left one moves. With right() at 699 and a minimum of 600,
    // the left edge stops at 100; without the limit the window would be pushed to the right once
    // it reached its minimum.
    if (resizeEdges_ & Qt::LeftEdge) r.setLeft(std::min(r.left() + d.x(), r.right() + 1 - kMinWidth));
    if (resizeEdges_ & Qt::RightEdge) r.setRight(r.right() + d.x());
    if (resizeEdges_ & Qt::TopEdge) r.setTop(std::min(r.top() + d.y(), r.bottom() + 1 - kMinHeight));
    if (resizeEdges_ & Qt::BottomEdge) r.setBottom(r.bottom() + d.y());
    int w = r.width(), h = r.height();
    // Applies the minimum to the right and bottom edges, which are not limited above.
    FormCanResize(w, h);
    setGeometry(r.left(), r.top(), w, h);
}

void TOmbrelt::mousePressEvent(QMouseEvent* e)
{
    const Qt::Edges edges = EdgesAt(e->position().toPoint());
    // A press near an edge sizes the window and any other press starts a drag; a maximised window
    // does neither.
    if (edges && e->button() == Qt::LeftButton && !IsMaximized()) {
        StartResize(edges, e->globalPosition().toPoint());
        return;
    }
    FormMouseDown(this, e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TOmbrelt::mouseMoveEvent(QMouseEvent* e)
{
    if (resizeEdges_) {
        ResizeTo(e->globalPosition().toPoint());
        return;
    }
    // During a drag the pointer may pass near an edge without turning into a sizing cursor.
    const Qt::Edges edges = FDragging ? Qt::Edges() : EdgesAt(e->position().toPoint());
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    FormMouseMove(this, e->position().toPoint().x(), e->position().toPoint().y());
}

void TOmbrelt::mouseReleaseEvent(QMouseEvent*)
{
    if (resizeEdges_) {
        resizeEdges_ = {};
        return;
    }
    FormMouseUp(this);
}

void TOmbrelt::FormMouseDown(QObject*, Qt::MouseButton button, int x, int y)
{
    // The FDragging test keeps the first grab point if another press arrives during a drag.
    if (button != Qt::LeftButton || FDragging || IsMaximized()) return;
    // Wayland lets only the compositor move a window.
    if (QGuiApplication::platformName() == "wayland" && windowHandle() && windowHandle()->startSystemMove()) return;
    FDragging = true;
    // The grab point in window coordinates; eventFilter converts the coordinates of child panes
    // before it calls this.
    FDragX = x;
    FDragY = y;
    Screen().SetCursor(crDrag);
}

void TOmbrelt::FormMouseMove(QObject*, int x, int y)
{
    if (!FDragging) return;
    // Moves the window by the pointer's distance from the grab point: grabbed at 50 and now at 53,
    // it goes 3 to the right, which brings the pointer back to 50 inside the window.
    move(x + this->x() - FDragX, y + this->y() - FDragY);
}

void TOmbrelt::FormMouseUp(QObject*)
{
    // Releases come here without a drag too, and then the cursor must be left alone.
    if (!FDragging) return;
    FDragging = false;
    Screen().SetCursor(crDefault);
}

void TOmbrelt::btnMouseDown(QObject*) { Screen().SetCursor(crHandPressed); }
void TOmbrelt::btnMouseUp(QObject*) { Screen().SetCursor(crDefault); }

// Takes the mouse events of all widgets that MakeWindowDragger or CreateControls put under this
// filter. It returns false in nearly all cases, so that the widget still handles the event itself;
// true is kept for the double click that maximises or restores the window.
bool TOmbrelt::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    // Coordinates as the window's own, so that the drag arithmetic works for any pane.
    const QPoint at = w->mapTo(this, me->position().toPoint());

    if (w == Src || w == Target) {
        // The picture handlers work in the view's own coordinates, unlike the drag handlers below.
        const QPoint local = me->position().toPoint();
        if (type == QEvent::MouseButtonPress) PictMouseDown(w, me->button(), local.x(), local.y());
        else if (type == QEvent::MouseMove) PictMouseMove(w, local.x(), local.y());
        else if (type == QEvent::MouseButtonRelease) PictMouseUp(w, me->button(), local.x(), local.y());
        return false;
    }
    if (w == btnCorner) {
        // The corner repeats what the window's mouse handlers do at the edges, as a press on this
        // button does not reach them.
        if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && !IsMaximized())
            StartResize(Qt::RightEdge | Qt::BottomEdge, me->globalPosition().toPoint());
        else if (type == QEvent::MouseMove && resizeEdges_)
            ResizeTo(me->globalPosition().toPoint());
        else if (type == QEvent::MouseButtonRelease)
            resizeEdges_ = {};
        return false;
    }
    if (type == QEvent::MouseButtonDblClick) {
        // Title and the top strip take the place of a title bar, which a frameless window lacks.
        if (w == Title || w == BackGround14) {
            MaximizeClick(w);
            return true;
        }
        return false;
    }
    if (type == QEvent::MouseButtonPress) FormMouseDown(w, me->button(), at.x(), at.y());
    else if (type == QEvent::MouseMove) FormMouseMove(w, at.x(), at.y());
    else FormMouseUp(w);
    return false;
}

// The state is kept here as well: setting the bounds of a maximised window makes Qt drop
// its maximised state, and without a window manager nothing else keeps it.
bool TOmbrelt::IsMaximized() const { return maximized_; }

void TOmbrelt::Maximize()
{
    // Only the first call stores the bounds; a second one would store the maximised bounds as the
    // normal ones.
    if (!maximized_) normalBounds_ = geometry();
    maximized_ = true;
    webMaxOrg->SetPictureNormal(TBitmap(Pic("BMP_MIN")));
    webMaxOrg->SetPictureActive(TBitmap(Pic("BMP_MIN_A")));
    webMaxOrg->SetPicturePress(TBitmap(Pic("BMP_MIN_A")));
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) setGeometry(s->availableGeometry());
    // After setGeometry, which would drop the state again.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TOmbrelt::Restore()
{
    const bool was = maximized_;
    maximized_ = false;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // LoadAppWinSize leaves invalid bounds on purpose after a maximised start.
    if (was && !normalBounds_.isValid()) {
        // Started maximised: the normal size is the first start's, in the middle of the screen.
        const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
        const QRect g = sc ? sc->geometry() : QRect(0, 0, 640, 480);
        // Centred on the screen: on 1920 x 1080 the window starts at (640, 300).
        normalBounds_ = QRect(g.left() + (g.width() - 640) / 2, g.top() + (g.height() - 480) / 2, 640, 480);
    }
    // Only when it was maximised. LoadSkins calls Restore just for the pictures below, and then
    // the bounds must stay.
    if (was) setGeometry(normalBounds_);
    webMaxOrg->SetPictureNormal(TBitmap(Pic("BMP_MAX")));
    webMaxOrg->SetPictureActive(TBitmap(Pic("BMP_MAX_A")));
    webMaxOrg->SetPicturePress(TBitmap(Pic("BMP_MAX_A")));
}

void TOmbrelt::MaximizeClick(QObject*)
{
    if (IsMaximized()) Restore();
    else Maximize();
}

void TOmbrelt::HideClick(QObject*) { showMinimized(); }

void TOmbrelt::ExitClick(QObject*) { close(); }

void TOmbrelt::OnCloseQueryEvent() { SaveOptions(); }

void TOmbrelt::closeEvent(QCloseEvent* e)
{
    // The options are written once, even when more than one close event arrives.
    if (!closing_) {
        closing_ = true;
        OnCloseQueryEvent();
    }
    e->accept();
}


void TOmbrelt::dragEnterEvent(QDragEnterEvent* e)
{
    // dropEvent relies on this test: it takes the first URL without looking again. Further files
    // in the same drop are ignored.
    if (e->mimeData()->hasUrls() && !e->mimeData()->urls().isEmpty() && e->mimeData()->urls().first().isLocalFile())
        e->acceptProposedAction();
}

void TOmbrelt::dropEvent(QDropEvent* e)
{
    const QString file = e->mimeData()->urls().first().toLocalFile();
    e->acceptProposedAction();
    FSourceName = file.toStdString();
    // FSourceName is set first because LoadSource works on it, and puts the old name back if the
    // file cannot be converted.
    LoadSource();
}

// ---------------------------------------------------------------------------------------
// Report pane and the codec's host
// ---------------------------------------------------------------------------------------

void TOmbrelt::ReportLine(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ReportLineV(*this, fmt, args);
    va_end(args);
}

// Discards its text, as Trace does; only report lines reach the window.
void TOmbrelt::TraceLine(const char*, ...) {}

void TOmbrelt::Report(const char* line) { FReport->AppendLine(QString::fromUtf8(line)); }
void TOmbrelt::ClearReport() { FReport->Clear(); }
void TOmbrelt::Trace(const char*) {}
int TOmbrelt::PeerFrameCount() { return Src->FrameCount(); }

void TOmbrelt::SetPeerFrame(int frame, int peer)
{
    // The codec may name a frame that the source view does not have; such a call changes nothing.
    if (frame >= 0 && frame < Src->FrameCount()) Src->Images[frame]->PeerFrame = peer;
}

void TOmbrelt::Beep() { QApplication::beep(); }

// ---------------------------------------------------------------------------------------
// Loading and compressing
// ---------------------------------------------------------------------------------------

bool TOmbrelt::LoadSource()
{
    // The last result belongs to the file shown until now, so it goes first, even if the new file
    // then fails to open.
    if (!FResultName.empty()) {
        unlink(FResultName.c_str());
        FResultName.clear();
    }
    WaitMessageObserver wait(this);
    MessageBoxes boxes;
    // A converted picture goes to the shared private folder, where the next start finds it.
    ConvertContext ctx{*this, boxes, &wait, std::string()};
    if (!ConvertPicture(FSourceName, ctx)) {
        // What is on screen stays loaded, so it keeps its own name: a later save must never
        // write over the file that could not be opened.
        FSourceName = loadedName_;
        return false;
    }
    // Recorded only once the conversion has succeeded; a later failure falls back on this name.
    loadedName_ = FSourceName;

    // The earlier picture may have been dragged away from the corner of its pane.
    Src->move(0, 0);
    Target->move(0, 0);
    ZoomLevelChange(nullptr);

    // Disabled views take no mouse input while their frames are being replaced; they are enabled
    // again below.
    Src->setEnabled(false);
    Target->setEnabled(false);
    const bool ok = Src->LoadFromFile(QString::fromStdString(FSourceName));
    if (ok) {
        // Until a run has made a result, the right view shows a copy of the source.
        Target->Assign(Src);
        Target->ShowSlideFrame = CurrentSettings().webShowSlideFrame;
        Target->show();
    } else {
        Target->Clear(); // not the last file's picture beside a file that did not load
    }
    // Doc gets its own reading of the picture, apart from the frames Src holds; this is what
    // Compress works on.
    ReadGif(Doc, *this);
    EnableActions(ok);
    // Each source frame is first paired with the result frame of the same number; the codec
    // changes the pairs through SetPeerFrame.
    for (int i = 0; i < Src->FrameCount(); ++i) Src->Images[i]->PeerFrame = i;

    rbtShowTypeChange(nullptr);
    Src->setEnabled(true);
    Target->setEnabled(true);
    UpdateVcr();
    PrintSelectedFile();
    setWindowTitle(Title->Caption());
    return ok;
}

void TOmbrelt::EnableActions(bool ok)
{
    btnSave->setEnabled(ok);
    btnSaveAs->setEnabled(ok);
    btnPress->setEnabled(ok);
    ptxtAnim->setEnabled(ok);
    // Level k needs at least 9 - k bits per pixel: level 1 needs 8 and level 7 needs 2. A picture
    // of 4 bits therefore offers levels 5 to 7, besides level 0, which is enabled for any picture.
    for (int k = 1; k <= 7; ++k) btnLevel[k]->setEnabled(FMaxBitsPerPixel >= 9 - k);
    btnLevel[0]->setEnabled(true);
}

CompressSettings TOmbrelt::CurrentSettings() const
{
    CompressSettings s;
    s.FReduceLevel = uint32_t(FReduceLevel);
    // Without the dialog only the level is set and the other settings keep their defaults.
    if (!ExtOptions) return s;
    // The margins are passed on as typed; nothing here checks that they are numbers.
    s.CLeft = ExtOptions->CLeft->text().toStdString();
    s.CTop = ExtOptions->CTop->text().toStdString();
    s.CRight = ExtOptions->CRight->text().toStdString();
    s.CBottom = ExtOptions->CBottom->text().toStdString();
    s.cbxCut = ExtOptions->cbxCut->Checked();
    s.webInterlace = ExtOptions->webInterlace->ItemIndex();
    s.cbxSmoothingNoise = ExtOptions->cbxSmoothingNoise->Checked();
    s.useGlobPal = ExtOptions->useGlobPal->Checked();
    s.cbxManualEditPalette = ExtOptions->cbxManualEditPalette->Checked();
    s.webShowSlideFrame = ExtOptions->webShowSlideFrame->Checked();
    s.keepComments = ExtOptions->cbxKeepComments->Checked();
    s.exactRun = ExtOptions->cbxExactRun->Checked();
    return s;
}

CompressResult TOmbrelt::RunCompress()
{
    // The source stops playing during the run; FinishRun starts it again, also when nothing was
    // compressed.
    Src->SetActive(false);
    // A copy taken once, so that changing an option during the run does not affect it.
    const CompressSettings settings = CurrentSettings();
    CompressResult res = Compress(Doc, *this, settings, FPaletteEditor);
    // The run may come back with a different cut setting, and the check box has to show it.
    if (ExtOptions) ExtOptions->cbxCut->SetChecked(res.cbxCut);
    FinishRun(res);
    return res;
}

void TOmbrelt::FinishRun(const CompressResult& res)
{
    // When no run took place, Target keeps its picture, yet CompressFinished is still emitted for
    // those waiting on it.
    if (res.ran) {
        Target->ShowSlideFrame = res.webShowSlideFrame;
        if (!Target->LoadFromFile(QString::fromStdString(FResultName))) ReportLine("%s", Text(5048));
        else Target->show();
    }
    ApplyShowType();
    Src->SetActive(true);
    emit CompressFinished();
}

void TOmbrelt::StartCompressClick(QObject*)
{
    // Drops a click that arrives while a run is still going. RunCompress has no such guard of its
    // own, so other callers must not overlap with a run.
    TNotReent guard(compressBusy_);
    if (!guard.entered()) return;
    RunCompress();
}

void TOmbrelt::About(QObject* sender)
{
    FReport->Clear();
    bool found = false;
    const std::string text = LoadRawText("ABOUT", InstOfLangRes, &found);
    // If the text is not found, the report is left empty.
    if (found) FReport->SetText(QString::fromStdString(text));
    if (!sender) return;
    TAboutDial box(this);
    box.exec();
}

void TOmbrelt::PlaySound(const char* name) { PlayProgramSound(QString::fromLatin1(name)); }

// ---------------------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------------------

void TOmbrelt::LoadOptions()
{
    TOptionsStore store;
    // Brings a stored number into range: for the level, -3 becomes 0 and 12 becomes 7.
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    // The mask keeps the three colour bytes and drops whatever the stored integer has above them.
    ExtOptions->ApplyBackgroundColor(TColor(store.ReadInteger("Background", 0)) & 0xFFFFFF);
    FReduceLevel = clamp(store.ReadInteger("DeepColorReduce", 0), 0, 7);
    BtnLevelClick(nullptr);
    FShowType = uint8_t(clamp(store.ReadInteger("ShowType", 0), 0, 2));
    // Starts at 1, not 0, to match the zoom buttons 1 to 8.
    FZoomLevel = clamp(store.ReadInteger("ZoomLevel", 1), 1, 8);
    ZoomLevelChange(nullptr);
    ExtOptions->cbxSmoothingNoise->SetChecked(store.ReadBool("SmoothingNoise", false));
    ExtOptions->useGlobPal->SetChecked(store.ReadBool("UseGlobPal", true));
    ExtOptions->webShowSlideFrame->SetChecked(store.ReadBool("ShowSlideFrame", false));
    ExtOptions->cbxManualEditPalette->SetChecked(store.ReadBool("ManualEditPalette", true));
    ExtOptions->webInterlace->SetItemIndex(clamp(store.ReadInteger("Interlace", 0), 0, 2));
    ExtOptions->CLeft->setText(QString::number(store.ReadInteger("LeftCutValue", 0)));
    ExtOptions->CRight->setText(QString::number(store.ReadInteger("RightCutValue", 0)));
    ExtOptions->CTop->setText(QString::number(store.ReadInteger("TopCutValue", 0)));
    ExtOptions->CBottom->setText(QString::number(store.ReadInteger("BottomCutValue", 0)));
    FSourceName = store.ReadString("FileName", QString()).toStdString();
    // A file that stops the program while it loads is not opened again at the next start.
    store.WriteString("FileName", QString());
    // Written out at once; the name has to be gone from the store before the load begins.
    // SaveOptions puts it back when the window closes.
    store.Flush();
    PaletteSortByColor = store.ReadBool("SortByColor", true);
    // Kept as text, like the margins, because an edit control holds it; CreatePaletteEditor limits
    // its range.
    PaletteBound = QString::number(store.ReadInteger("Bound", 20));
    ExtOptions->webRecurseSubDir->SetChecked(store.ReadBool("RecurseSubDir", true));
    ExtOptions->webSaveResult->SetChecked(store.ReadBool("SaveResult", false));
    ExtOptions->cbxKeepComments->SetChecked(store.ReadBool("KeepComments", false));
    ExtOptions->cbxExactRun->SetChecked(store.ReadBool("ExactRun", false));
}

void TOmbrelt::LoadAppWinSize()
{
    TOptionsStore store;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize(kDesignClientWidth, kDesignClientHeight);
    const TWinPlacement p = ReadWinPlacement(store, size);
    if (p.maximized) {
        Maximize();
        // Has to follow Maximize, which has just stored the current bounds here.
        normalBounds_ = QRect(); // no stored normal bounds: restoring gives the first start's
        return;
    }
    Restore();
    int w = p.width, h = p.height;
    // Stored sizes may lie below the present minimum.
    FormCanResize(w, h);
    setGeometry(p.left, p.top, w, h);
}

void TOmbrelt::SaveOptions()
{
    // The sort order and the bound live in the editor's controls, so they are fetched before the
    // store is written.
    TakePaletteEditorOptions();
    TOptionsStore store;
    store.WriteInteger("Language", Language);
    store.WriteInteger("Background", int(ExtOptions->BackgroundColor()));
    store.WriteInteger("ZoomLevel", FZoomLevel);
    store.WriteBool("SmoothingNoise", ExtOptions->cbxSmoothingNoise->Checked());
    store.WriteInteger("DeepColorReduce", FReduceLevel);
    store.WriteInteger("ShowType", FShowType);
    store.WriteBool("UseGlobPal", ExtOptions->useGlobPal->Checked());
    store.WriteBool("ShowSlideFrame", ExtOptions->webShowSlideFrame->Checked());
    store.WriteBool("ManualEditPalette", ExtOptions->cbxManualEditPalette->Checked());
    store.WriteInteger("Interlace", ExtOptions->webInterlace->ItemIndex());
    // A text that is not a number ends this group: what follows in it keeps its stored value.
    store.WriteNumberGroup({{"LeftCutValue", ExtOptions->CLeft->text()},
                            {"RightCutValue", ExtOptions->CRight->text()},
                            {"TopCutValue", ExtOptions->CTop->text()},
                            {"BottomCutValue", ExtOptions->CBottom->text()},
                            {"Bound", PaletteBound}});
    store.WriteString("FileName", QString::fromStdString(FSourceName));
    store.WriteBool("SortByColor", PaletteSortByColor);
    const QRect g = geometry();
    // While the window is maximised these are the maximised bounds, not normalBounds_; the flag
    // below tells the two cases apart.
    store.WriteInteger("Left", g.left());
    store.WriteInteger("Top", g.top());
    store.WriteInteger("Width", g.width());
    store.WriteInteger("Height", g.height());
    store.WriteBool("Maximized", IsMaximized());
    store.WriteBool("RecurseSubDir", ExtOptions->webRecurseSubDir->Checked());
    store.WriteBool("SaveResult", ExtOptions->webSaveResult->Checked());
    store.WriteBool("KeepComments", ExtOptions->cbxKeepComments->Checked());
    store.WriteBool("ExactRun", ExtOptions->cbxExactRun->Checked());
}

// --- the palette editor ----------------------------------------------------------------------

void TOmbrelt::CreatePaletteEditor()
{
    EditPalette = new TEditPalette(this);
    EditPalette->cbxSortByColor->SetChecked(PaletteSortByColor);
    bool ok = false;
    const int bound = PaletteBound.toInt(&ok);
    // "250" becomes 100, "0" becomes 1, and a text that is no number becomes 20.
    EditPalette->Bound->setText(QString::number(ok ? std::clamp(bound, 1, 100) : 20));
    // Reads FSourceName at each call, so the editor follows files loaded later.
    EditPalette->SourceName = [this] { return QFile::decodeName(QByteArray::fromStdString(FSourceName)); };
    // OK with "show this dialog next time" cleared: the next run maps the palette itself.
    EditPalette->OnShowNextTimeCleared = [this] { ExtOptions->cbxManualEditPalette->SetChecked(false); };
    FPaletteWait = std::make_unique<WaitMessageObserver>(this);
    // The correction gets plain pointers to the editor and the observer, so both must live as long
    // as it is used. The window owns them: the editor as a child, the observer through
    // FPaletteWait.
    FPaletteCorrection = std::make_unique<PaletteCorrection>(EditPalette, FPaletteWait.get());
    FPaletteEditor = FPaletteCorrection.get();
}

void TOmbrelt::TakePaletteEditorOptions()
{
    // Without an editor the values read by LoadOptions stay and are written back unchanged.
    if (!EditPalette) return;
    PaletteSortByColor = EditPalette->cbxSortByColor->Checked();
    PaletteBound = QString::number(EditPalette->Tolerance());
}
