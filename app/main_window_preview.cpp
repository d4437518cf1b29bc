// The main window's preview controls: player buttons, show type, zoom, colour-reduction
// level, panning and the advanced options dialog.
#include "app/main_window.h"

#include <algorithm>

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>

#include "app/ext_options.h"
#include "kelvo/kelvo.h"
#include "resources/program_resources.h"

namespace {

// Zoom and level buttons carry a mark in their "Tag": 1 on the chosen one, 0 on the others,
// so that only a button whose mark changes needs repainting.
int Tag(const QObject* o) { return o->property("Tag").toInt(); }
void SetTag(QObject* o, int v) { o->setProperty("Tag", v); }

// The walk shared by the zoom and the level buttons: the window's buttons whose name is
// prefix followed by a number, in creation order. Without a sender the button of `level`
// becomes the chosen one and the walk stops there; with a sender, the sender becomes the
// chosen one and `level` takes its number. Returns the level.
int MarkChosenButton(QObject* window, QObject* sender, const QString& prefix, int level)
{
    const TBitmap red(ProgramBitmap("BMP_REDBOX")), blue(ProgramBitmap("BMP_BLUEBOX"));
    for (TWebBtn* b : window->findChildren<TWebBtn*>()) {
        const QString name = b->objectName();
        if (!name.startsWith(prefix)) continue;
        bool ok = false;
        const int own = name.mid(prefix.size()).toInt(&ok);
        if (!ok) continue;
        const bool marked = Tag(b) != 0;
        const bool chosen = sender ? b == sender : own == level;
        b->SetPictureBackGr(chosen ? red : blue);
        if (chosen != marked) b->update();
        SetTag(b, chosen ? 1 : 0);
        if (chosen) {
            if (sender) level = own;
            else {
                b->update();
                break;
            }
        }
    }
    return level;
}

// The new left (or top) edge of a panned picture of size `picture` in a pane of size `pane`:
// never right of (below) the pane's edge, and never so far that the far edge comes inside.
int PanEdge(int wanted, int picture, int pane)
{
    if (wanted > 0) return 0;
    if (wanted < 0) {
        if (picture < pane) return 0;
        if (wanted + picture < pane) return pane - picture;
    }
    return wanted;
}

void SetPlayPictures(TWebBtn* b, const char* lit, const char* normal)
{
    const TBitmap active(ProgramBitmap(lit));
    b->SetPictureActive(active);
    b->SetPicturePress(active);
    b->SetPictureNormal(TBitmap(ProgramBitmap(normal)));
}

// The play button's pictures and hint for a playing or a stopped view.
void ShowPlayState(TWebBtn* play, bool playing)
{
    if (playing) {
        SetPlayPictures(play, "BMP_STOPACTIVE", "BMP_STOPNORMAL");
        play->SetHint(LoadDynQStr(5095, InstOfLangRes));
    } else {
        SetPlayPictures(play, "BMP_PLAYACTIVE", "BMP_PLAYNORMAL");
        play->SetHint(LoadDynQStr(5018, InstOfLangRes));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Player
// ---------------------------------------------------------------------------------------

void TOmbrelt::vcrPlayClick(QObject*)
{
    Src->SetActive(!Src->Active());
    Target->SetActive(Src->Active());
    vcrPlayShow();
}

void TOmbrelt::vcrPlayShow()
{
    ShowPlayState(vcrPlay, Src->Active());
    vcrPlay->update();
    UpdateVcr();
}

void TOmbrelt::UpdateVcr()
{
    const bool many = FFrames.size() >= 2;
    vcrPlay->setEnabled(many);
    for (TWebBtn* b : {vcrFirst, vcrPrev, vcrNext, vcrLast}) b->setEnabled(many && !Src->Active());
    // A view starts playing by itself when it loads: the play button must say so too.
    ShowPlayState(vcrPlay, Src->Active());
}

// The step buttons act on the source view; the result view follows through the frame mapping.
void TOmbrelt::vcrFirstClick(QObject*) { Src->SetDefImageNum(0); }

void TOmbrelt::vcrPrevClick(QObject*)
{
    const int c = Src->DefImageNum();
    Src->SetDefImageNum(c > 0 ? c - 1 : 0);
}

void TOmbrelt::vcrNextClick(QObject*)
{
    const int c = Src->DefImageNum(), n = int(FFrames.size());
    if (n < 1) return;
    Src->SetDefImageNum(c < n - 1 ? c + 1 : n - 1);
}

void TOmbrelt::vcrLastClick(QObject*)
{
    const int n = int(FFrames.size());
    if (n < 1) return;
    Src->SetDefImageNum(n - 1);
}

// ---------------------------------------------------------------------------------------
// Show type, zoom, reduction level
// ---------------------------------------------------------------------------------------

void TOmbrelt::rbtShowTypeChange(QObject* sender)
{
    if (sender) {
        const QString name = sender->objectName();
        if (name == "btnShowZoom") FShowType = 0;
        else if (name == "btnShowProportional") FShowType = 2;
        else if (name == "btnShowStretch") FShowType = 1;
    }
    if (FShowType > 2) FShowType = 0;
    const struct { TWebBtn* button; const char* active; const char* normal; int type; } kinds[] = {
        {btnShowZoom, "BMP_ZOOM_ACTIVE", "BMP_ZOOM_NORMAL", 0},
        {btnShowStretch, "BMP_STRETCH_ACTIVE", "BMP_STRETCH_NORMAL", 1},
        {btnShowProportional, "BMP_PROPOR_ACTIVE", "BMP_PROPOR_NORMAL", 2},
    };
    for (const auto& k : kinds) {
        k.button->SetPictureNormal(TBitmap(ProgramBitmap(k.type == FShowType ? k.active : k.normal)));
        k.button->update();
    }
    btnShowZoom->SetCaption(FShowType == 0 ? QString("%1:1").arg(FZoomLevel) : QString());
    btnShowZoom->update();
    ApplyShowType();
}

void TOmbrelt::ZoomLevelChange(QObject* sender)
{
    // A stored level outside the buttons' range would leave no button chosen and a view
    // drawn at a size nobody asked for.
    if (!sender) FZoomLevel = std::clamp(FZoomLevel, 1, 8);
    FZoomLevel = MarkChosenButton(this, sender, "btnZoom", FZoomLevel);
    Src->SetZoomLevel(FZoomLevel);
    Target->SetZoomLevel(FZoomLevel);
    if (sender && FShowType != 0) rbtShowTypeChange(btnShowZoom);
    btnShowZoom->SetCaption(QString("%1:1").arg(FZoomLevel));
    btnShowZoom->update();
    Src->move(0, 0);
    Target->move(0, 0);
}

void TOmbrelt::BtnLevelClick(QObject* sender)
{
    if (!sender) FReduceLevel = std::clamp(FReduceLevel, 0, 7);
    FReduceLevel = MarkChosenButton(this, sender, "btnLevel", FReduceLevel);
}

void TOmbrelt::ApplyShowType()
{
    Src->SetShowType(TShowType(FShowType));
    Target->SetShowType(TShowType(FShowType));
    if (FShowType != 0) {
        Src->setGeometry(0, 0, paneSrc->width(), paneSrc->height());
        Target->setGeometry(0, 0, paneTarget->width(), paneTarget->height());
    }
}

// ---------------------------------------------------------------------------------------
// Panning
// ---------------------------------------------------------------------------------------

bool TOmbrelt::PictureFitsPane() const
{
    return paneSrc->width() >= Src->width() && paneSrc->height() >= Src->height();
}

void TOmbrelt::PictMouseDown(QObject* sender, Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || FDraggingPicture) return;
    if (PictureFitsPane()) {
        // Nothing to pan: the picture moves the window, as the panes do.
        FormMouseDown(sender, button, x, y);
        return;
    }
    FDraggingPicture = true;
    FDragX = x;
    FDragY = y;
    FWasPlaying = Src->Active();
    Src->SetActive(false);
    Target->SetActive(false);
    paneSrc->SetTransparent(true);
    paneTarget->SetTransparent(true);
    Screen().SetCursor(crDrag);
}

void TOmbrelt::PictMouseMove(QObject* sender, int x, int y)
{
    // Moving the views lets pending events run; a move arriving meanwhile is dropped.
    static bool busy = false;
    TNotReent guard(busy);
    if (!guard.entered()) return;
    if (FDragging) {
        FormMouseMove(sender, x, y);
        return;
    }
    if (!FDraggingPicture) return;
    const int left = PanEdge(x + Src->x() - FDragX, Src->width(), paneSrc->width());
    const int top = PanEdge(y + Src->y() - FDragY, Src->height(), paneSrc->height());
    Src->move(left, top);
    QCoreApplication::processEvents();
    Target->move(left, top);
}

void TOmbrelt::PictMouseUp(QObject* sender, Qt::MouseButton, int, int)
{
    if (FDragging) {
        FormMouseUp(sender);
        return;
    }
    if (!FDraggingPicture) return;
    FDraggingPicture = false;
    Src->SetActive(FWasPlaying);
    Target->SetActive(FWasPlaying);
    paneSrc->SetTransparent(false);
    paneTarget->SetTransparent(false);
    Screen().SetCursor(crDefault);
}

// ---------------------------------------------------------------------------------------
// Drawing errors of the views
// ---------------------------------------------------------------------------------------

void TOmbrelt::ErrorHandler(TGIFErrorInfo* info)
{
    if (!info || info->Kind != 0) return;
    Beep();
    ReportLine(Text(5082), info->Width, info->Height);
}

// ---------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------

void TOmbrelt::SetUpPreview()
{
    // The views pan their pictures themselves; a press on them must not also reach the pane
    // behind, which would start moving the window.
    for (TGIFAnimate* view : {Src, Target}) view->setAttribute(Qt::WA_NoMousePropagation);
    // A run stops the source view and starts it again at its end: the player follows.
    connect(this, &TOmbrelt::CompressFinished, this, [this] { vcrPlayShow(); });

    // Window-wide keys; an edit with the focus keeps Space and the arrows for its text.
    const auto key = [this](const QKeySequence& seq, auto handler) {
        auto* s = new QShortcut(seq, this);
        connect(s, &QShortcut::activated, this, handler);
    };
    key(QKeySequence(Qt::Key_Space), [this] { if (vcrPlay->isEnabled()) vcrPlayClick(vcrPlay); });
    key(QKeySequence(Qt::Key_Left), [this] { if (vcrPrev->isEnabled()) vcrPrevClick(vcrPrev); });
    key(QKeySequence(Qt::Key_Right), [this] { if (vcrNext->isEnabled()) vcrNextClick(vcrNext); });
    const auto zoomBy = [this](int step) {
        const int level = std::clamp(FZoomLevel, 1, 8) + step;
        if (level >= 1 && level <= 8) ZoomLevelChange(btnZoom[level - 1]);
    };
    for (const QKeySequence& in : {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        key(in, [zoomBy] { zoomBy(+1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus), [zoomBy] { zoomBy(-1); });
}

// ---------------------------------------------------------------------------------------
// The advanced options dialog
// ---------------------------------------------------------------------------------------

void TOmbrelt::AdvancedPanel(QObject*)
{
    if (!ExtOptions) ExtOptions = new TExtOptions(this);
    TExtOptions& dialog = *ExtOptions;
    dialog.FColorChanged = false;
    dialog.FOptionsClicked = false;
    LangLocalize(&dialog);
    dialog.ShowModal();

    // Opened while a run, a batch or a load was letting events run: reloading now would pull
    // the frames from under it. The new options apply to the next run.
    if (compressBusy_ || FBatchRunning || FOpening) return;
    if (dialog.FColorChanged) {
        // The views compose their pictures on the background colour when they load.
        if (FSourceName.empty()) return;
        if (!LoadSource()) return; // the load has said why
    } else if (!dialog.FOptionsClicked || FSourceName.empty()) {
        return;
    }
    // The palette was corrected by hand on the run that made the present result; this
    // rerun only follows the new options.
    const bool manual = dialog.cbxManualEditPalette->Checked();
    dialog.cbxManualEditPalette->SetChecked(false);
    StartCompressClick(nullptr);
    dialog.cbxManualEditPalette->SetChecked(manual);
}
