#include "app/main_window.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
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

#include "app/memo_ex.h"
#include "app/picture_open.h"
#include "codec/gif_io.h"
#include "kelvo/kelvo.h"
#include "raster/import.h"

TOmbrelt* Ombrelt = nullptr;

namespace {

// The colours of the skin.
constexpr TColor kLightBlue = 16751715;
constexpr TColor kDarkBlue = 13132840;
constexpr TColor kListText = 16760445;

// One of the program's pictures; null until the pictures are linked in.
QImage Pic(const char*) { return QImage(); }

} // namespace

// ---------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------

TOmbrelt::TOmbrelt(const QString& startFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FStartFile(startFile)
{
    Ombrelt = this;
    setObjectName("Ombrelt");
    setAcceptDrops(true);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    CreateControls();
    resize(kDesignClientWidth + 2 * kFrameWidth, kDesignClientHeight + 2 * kFrameWidth);

    Target->hide();
    Src->Follower = Target;
    Src->OnError = [this](TGIFErrorInfo* info) { ErrorHandler(info); };

    LoadCursors();
    LoadSkins();
    LoadOptions();
    LoadLanguagePictures();
    CreateFileList();

    About(nullptr);
    FWinWidth = width();
    FWinHeight = height();

    auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(f9, &QShortcut::activated, this, [this] { if (btnPress->isEnabled()) StartCompressClick(btnPress); });
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, [this] { ExitClick(webExit); });

    OnCreateEvent();
}

TOmbrelt::~TOmbrelt()
{
    FFrames.clear();
    if (!FResultName.empty()) {
        unlink(FResultName.c_str());
        FResultName.clear();
    }
    if (Ombrelt == this) Ombrelt = nullptr;
}

TBackGround* TOmbrelt::NewPane(QWidget* parent, const char* name)
{
    auto* p = new TBackGround(parent);
    p->setObjectName(name);
    p->SetColorDirect(TDir::Solid);
    p->SetColor(clBlack);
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
    {
        QPalette pal = edtFileName->palette();
        pal.setColor(QPalette::Base, Qt::black);
        pal.setColor(QPalette::Text, ColorToQColor(16777110));
        edtFileName->setPalette(pal);
        QFont f("Arial");
        f.setPixelSize(12);
        edtFileName->setFont(f);
    }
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

    btnOpen = NewButton(paneButtons, "btnOpen", 1, 18, 97, 28);
    btnOpen->SetLangLocale({"H=5171"});
    btnOpen->OnClick = [this](QObject* s) { SelectGIF(s); };
    btnPress = NewButton(paneButtons, "btnPress", 101, 18, 97, 28);
    btnPress->SetLangLocale({"H=5170"});
    btnPress->OnClick = [this](QObject* s) { StartCompressClick(s); };
    btnSave = NewButton(paneButtons, "btnSave", 1, 48, 97, 28);
    btnSave->SetLangLocale({"H=5172"});
    btnSave->OnClick = [this](QObject* s) { SaveFile(s); };
    btnSaveAs = NewButton(paneButtons, "btnSaveAs", 101, 48, 97, 28);
    btnSaveAs->SetLangLocale({"H=5173"});
    btnSaveAs->OnClick = [this](QObject* s) { SaveFileAs(s); };

    // Rows of small buttons, each behind its picture caption.
    constexpr int kRow0 = 82, kRowStep = 20, kCaptionW = 58, kFirstX = 62;
    auto caption = [this](const char* name, int row) {
        TWebBtn* b = NewButton(paneButtons, name, 2, kRow0 + row * kRowStep, kCaptionW, 16);
        MakeWindowDragger(b);
        return b;
    };
    ptxtAnim = caption("ptxtAnim", 0);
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

    ptxtRedu = caption("ptxtRedu", 1);
    for (int k = 0; k < 8; ++k) {
        const QByteArray name = "btnLevel" + QByteArray::number(k);
        btnLevel[k] = NewButton(paneButtons, name.constData(), kFirstX + k * 17, kRow0 + kRowStep, 16, 16);
        btnLevel[k]->SetCaption(QString::number(k));
        btnLevel[k]->SetLangLocale({"H=5174"});
        btnLevel[k]->OnClick = [this](QObject* s) { BtnLevelClick(s); };
    }
    ptxtZoom = caption("ptxtZoom", 2);
    for (int k = 0; k < 8; ++k) {
        const QByteArray name = "btnZoom" + QByteArray::number(k + 1);
        btnZoom[k] = NewButton(paneButtons, name.constData(), kFirstX + k * 17, kRow0 + 2 * kRowStep, 16, 16);
        btnZoom[k]->SetCaption(QString::number(k + 1));
        btnZoom[k]->SetLangLocale({"H=5175"});
        btnZoom[k]->OnClick = [this](QObject* s) { ZoomLevelChange(s); };
    }
    ptxtView = caption("ptxtView", 3);
    const int viewY = kRow0 + 3 * kRowStep;
    btnShowZoom = NewButton(paneButtons, "btnShowZoom", kFirstX, viewY, 30, 16);
    btnShowZoom->SetLangLocale({"H=5089"});
    btnShowZoom->OnClick = [this](QObject* s) { rbtShowTypeChange(s); };
    btnShowProportional = NewButton(paneButtons, "btnShowProportional", kFirstX + 32, viewY, 30, 16);
    btnShowProportional->SetLangLocale({"H=5008"});
    btnShowProportional->OnClick = [this](QObject* s) { rbtShowTypeChange(s); };
    btnShowStretch = NewButton(paneButtons, "btnShowStretch", kFirstX + 64, viewY, 30, 16);
    btnShowStretch->SetLangLocale({"H=5088"});
    btnShowStretch->OnClick = [this](QObject* s) { rbtShowTypeChange(s); };

    ptxtInfo = caption("ptxtInfo", 4);
    const int infoY = kRow0 + 4 * kRowStep;
    webAbout = NewButton(paneButtons, "webAbout", kFirstX, infoY, 22, 16);
    webAbout->SetLangLocale({"H=5013"});
    webAbout->OnClick = [this](QObject* s) { About(s); };
    webAdvanced = NewButton(paneButtons, "webAdvanced", kFirstX + 24, infoY, 22, 16);
    webAdvanced->SetLangLocale({"H=5014"});
    webAdvanced->OnClick = [this](QObject* s) { AdvancedPanel(s); };
    webRusLat = NewButton(paneButtons, "webRusLat", kFirstX + 48, infoY, 30, 16);
    webRusLat->SetLangLocale({"H=5015"});
    webRusLat->OnClick = [this](QObject* s) { SwitchLanguage(s); };
    LeftLamp = NewPane(paneButtons, "LeftLamp");
    LeftLamp->setGeometry(143, infoY + 3, 10, 10);
    LeftLamp->hide();
    webSwitch = NewButton(paneButtons, "webSwitch", 155, infoY, 30, 16);
    webSwitch->SetLangLocale({"H=5079"});
    webSwitch->OnClick = [this](QObject* s) { SwitchClick(s); };
    RightLamp = NewPane(paneButtons, "RightLamp");
    RightLamp->setGeometry(187, infoY + 3, 10, 10);
    RightLamp->hide();

    paneSrcText = NewPane(paneButtons, "paneSrcText");
    paneTargetText = NewPane(paneButtons, "paneTargetText");

    paneTopRight = NewPane(paneTools, "paneTopRight");
    TopClient = NewPane(paneTopRight, "TopClient");
    sbText = new TSBarEx(TopClient);
    sbText->setObjectName("sbText");
    sbText->SetKind(TSBarExOrientation::sbeVertical);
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
    for (QWidget* w : std::initializer_list<QWidget*>{btnPress, btnSave, btnSaveAs, vcrFirst, vcrPrev, vcrPlay,
                                                       vcrNext, vcrLast})
        w->setEnabled(false);

    // Every styled control takes its texts from the language file once it is set up.
    for (TLabelExt* l : Client->findChildren<TLabelExt*>()) l->Loaded();
}

void TOmbrelt::LoadCursors()
{
    // The program's hand cursors replace the standard shapes of these ids.
}

void TOmbrelt::LoadSkins()
{
}

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

void TOmbrelt::OnCreateEvent()
{
    QMetaObject::invokeMethod(this, [this] { DeferredStartUp(); }, Qt::QueuedConnection);
}

void TOmbrelt::DeferredStartUp()
{
    LoadAppWinSize();
    if (!FStartFile.isEmpty()) FSourceName = QFileInfo(FStartFile).absoluteFilePath().toStdString();
    const QString source = QString::fromStdString(FSourceName);
    if (!source.isEmpty() && QFileInfo(source).isFile()) {
        SaveInitialDir = QFileInfo(source).absolutePath();
        PointFileListAt(source);
        QCoreApplication::processEvents();
        LoadSource();
    } else {
        FSourceName.clear();
    }
    sbText->SetLinkToWin(FReport);
    FillFileList();
    SelectFileListEntry(FSourceName.empty() ? QString() : QFileInfo(QString::fromStdString(FSourceName)).fileName());
}

// ---------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------

bool TOmbrelt::FormCanResize(int& newWidth, int& newHeight)
{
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
    const int delim = cw % 2 == 0 ? 2 : 1;
    const int srcW = (cw - delim) / 2;
    const int exploreW = (cw - kButtonsWidth) / 2;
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
    paneTargetText->setGeometry(paneTarget1->x() - paneButtons->x(), kToolsHeight - 16, 98, 16);

    LayoutClient();

    edtFileName->setGeometry(2, 1, paneEditFrame->contentsRect().width() - 4, paneEditFrame->contentsRect().height() - 2);
    ApplyShowType();
}

void TOmbrelt::LayoutClient()
{
    // File browser: the mask edit and its two buttons on top, the list below.
    const int ew = paneExplore->width();
    paneFileNav->setGeometry(0, 0, ew, 22);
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
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
}

Qt::Edges TOmbrelt::EdgesAt(QPoint p) const
{
    constexpr int grip = kFrameWidth + 2;
    Qt::Edges e;
    if (p.x() < grip) e |= Qt::LeftEdge;
    if (p.x() >= width() - grip) e |= Qt::RightEdge;
    if (p.y() < grip) e |= Qt::TopEdge;
    if (p.y() >= height() - grip) e |= Qt::BottomEdge;
    return e;
}

void TOmbrelt::mousePressEvent(QMouseEvent* e)
{
    const Qt::Edges edges = EdgesAt(e->position().toPoint());
    if (edges && e->button() == Qt::LeftButton && !IsMaximized()) {
        if (windowHandle()) windowHandle()->startSystemResize(edges);
        return;
    }
    FormMouseDown(this, e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TOmbrelt::mouseMoveEvent(QMouseEvent* e)
{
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

void TOmbrelt::mouseReleaseEvent(QMouseEvent*) { FormMouseUp(this); }

void TOmbrelt::FormMouseDown(QObject*, Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || FDragging || IsMaximized()) return;
    FDragging = true;
    FDragX = x;
    FDragY = y;
    Screen().SetCursor(crDrag);
}

void TOmbrelt::FormMouseMove(QObject*, int x, int y)
{
    if (!FDragging) return;
    move(x + this->x() - FDragX, y + this->y() - FDragY);
}

void TOmbrelt::FormMouseUp(QObject*)
{
    if (!FDragging) return;
    FDragging = false;
    Screen().SetCursor(crDefault);
}

void TOmbrelt::btnMouseDown(QObject*) { Screen().SetCursor(crHandPressed); }
void TOmbrelt::btnMouseUp(QObject*) { Screen().SetCursor(crDefault); }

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
        const QPoint local = me->position().toPoint();
        if (type == QEvent::MouseButtonPress) PictMouseDown(w, me->button(), local.x(), local.y());
        else if (type == QEvent::MouseMove) PictMouseMove(w, local.x(), local.y());
        else if (type == QEvent::MouseButtonRelease) PictMouseUp(w, me->button(), local.x(), local.y());
        return false;
    }
    if (w == btnCorner) {
        if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && !IsMaximized() && windowHandle())
            windowHandle()->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        return false;
    }
    if (type == QEvent::MouseButtonDblClick) {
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

bool TOmbrelt::IsMaximized() const { return windowState() & Qt::WindowMaximized; }

void TOmbrelt::Maximize()
{
    setWindowState(Qt::WindowMaximized);
    webMaxOrg->SetPictureNormal(TBitmap(Pic("BMP_MIN")));
    webMaxOrg->SetPictureActive(TBitmap(Pic("BMP_MIN_A")));
    webMaxOrg->SetPicturePress(TBitmap(Pic("BMP_MIN_A")));
    if (QScreen* s = screen()) setGeometry(s->availableGeometry());
}

void TOmbrelt::Restore()
{
    setWindowState(Qt::WindowNoState);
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
    if (!closing_) {
        closing_ = true;
        OnCloseQueryEvent();
    }
    e->accept();
}

void TOmbrelt::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }

void TOmbrelt::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls() && !e->mimeData()->urls().isEmpty() && e->mimeData()->urls().first().isLocalFile())
        e->acceptProposedAction();
}

void TOmbrelt::dropEvent(QDropEvent* e)
{
    const QString file = e->mimeData()->urls().first().toLocalFile();
    e->acceptProposedAction();
    FSourceName = file.toStdString();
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

void TOmbrelt::TraceLine(const char*, ...) {}

void TOmbrelt::Report(const char* line) { FReport->AppendLine(QString::fromUtf8(line)); }
void TOmbrelt::ClearReport() { FReport->Clear(); }
void TOmbrelt::Trace(const char*) {}
int TOmbrelt::PeerFrameCount() { return Src->FrameCount(); }

void TOmbrelt::SetPeerFrame(int frame, int peer)
{
    if (frame >= 0 && frame < Src->FrameCount()) Src->Images[frame]->PeerFrame = peer;
}

void TOmbrelt::Beep() { QApplication::beep(); }

// ---------------------------------------------------------------------------------------
// Loading and compressing
// ---------------------------------------------------------------------------------------

bool TOmbrelt::LoadSource()
{
    if (!FResultName.empty()) {
        unlink(FResultName.c_str());
        FResultName.clear();
    }
    WaitMessageObserver wait(this);
    MessageBoxes boxes;
    ConvertContext ctx{*this, boxes, &wait};
    if (!ConvertPicture(FSourceName, ctx)) return false;

    Src->move(0, 0);
    Target->move(0, 0);
    ZoomLevelChange(nullptr);

    Src->setEnabled(false);
    Target->setEnabled(false);
    const bool ok = Src->LoadFromFile(QString::fromStdString(FSourceName));
    if (ok) {
        Target->Assign(Src);
        Target->ShowSlideFrame = CurrentSettings().webShowSlideFrame;
        Target->show();
    }
    ReadGif(Doc, *this);
    EnableActions(ok);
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
    for (int k = 1; k <= 7; ++k) btnLevel[k]->setEnabled(FMaxBitsPerPixel >= 9 - k);
    btnLevel[0]->setEnabled(true);
}

CompressSettings TOmbrelt::CurrentSettings() const
{
    CompressSettings s;
    s.FReduceLevel = uint32_t(FReduceLevel);
    return s;
}

CompressResult TOmbrelt::RunCompress()
{
    Src->SetActive(false);
    const CompressSettings settings = CurrentSettings();
    CompressResult res = Compress(Doc, *this, settings, FPaletteEditor);
    if (res.ran) {
        Target->ShowSlideFrame = res.webShowSlideFrame;
        if (!Target->LoadFromFile(QString::fromStdString(FResultName))) ReportLine("%s", Text(5048));
        else Target->show();
    }
    ApplyShowType();
    Src->SetActive(true);
    emit CompressFinished();
    return res;
}

void TOmbrelt::StartCompressClick(QObject*)
{
    TNotReent guard(compressBusy_);
    if (!guard.entered()) return;
    RunCompress();
}

void TOmbrelt::About(QObject*)
{
    FReport->Clear();
    bool found = false;
    const std::string text = LoadRawText("ABOUT", InstOfLangRes, &found);
    if (found) FReport->SetText(QString::fromStdString(text));
}

void TOmbrelt::SwitchLanguage(QObject*) {}

void TOmbrelt::LoadLanguagePictures() {}

void TOmbrelt::PlaySound(const char*) {}

// ---------------------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------------------

void TOmbrelt::LoadOptions() {}
void TOmbrelt::LoadAppWinSize() {}
void TOmbrelt::SaveOptions() {}
