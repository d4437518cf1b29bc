// The main window's preview controls: player buttons, show type, zoom, colour-reduction
// level, panning and the advanced options dialog.
#include "app/main_window.h"

#include "kelvo/kelvo.h"

void TOmbrelt::vcrPlayClick(QObject*) {}

void TOmbrelt::vcrPlayShow() {}

void TOmbrelt::UpdateVcr()
{
    const bool many = FFrames.size() >= 2;
    vcrPlay->setEnabled(many);
    for (TWebBtn* b : {vcrFirst, vcrPrev, vcrNext, vcrLast}) b->setEnabled(many && !Src->Active());
}

void TOmbrelt::vcrFirstClick(QObject*) {}
void TOmbrelt::vcrPrevClick(QObject*) {}
void TOmbrelt::vcrNextClick(QObject*) {}
void TOmbrelt::vcrLastClick(QObject*) {}

void TOmbrelt::rbtShowTypeChange(QObject*) { ApplyShowType(); }

void TOmbrelt::ZoomLevelChange(QObject*)
{
    Src->SetZoomLevel(FZoomLevel);
    Target->SetZoomLevel(FZoomLevel);
}

void TOmbrelt::BtnLevelClick(QObject*) {}

void TOmbrelt::ApplyShowType()
{
    Src->SetShowType(TShowType(FShowType));
    Target->SetShowType(TShowType(FShowType));
    if (FShowType != 0) {
        Src->setGeometry(0, 0, paneSrc->width(), paneSrc->height());
        Target->setGeometry(0, 0, paneTarget->width(), paneTarget->height());
    }
}

void TOmbrelt::PictMouseDown(QObject*, Qt::MouseButton, int, int) {}
void TOmbrelt::PictMouseMove(QObject*, int, int) {}
void TOmbrelt::PictMouseUp(QObject*, Qt::MouseButton, int, int) {}

void TOmbrelt::ErrorHandler(TGIFErrorInfo*) {}

void TOmbrelt::AdvancedPanel(QObject*) {}
