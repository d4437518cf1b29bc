// A manual check of the skinned controls: every control on one gradient panel, one button
// shown hovered. Build with -DOMBRELT_CONTROLS_DEMO=ON, run build/bin/kelvo-controls-demo.
#include <QApplication>
#include <QWidget>
#include <QEnterEvent>
#include "kelvo/kelvo.h"

int main(int argc, char** argv)
{
    // Qt needs the application object before the first widget is made. Being declared first, it is
    // also destroyed last, after the form.
    QApplication app(argc, argv);
    TBackGround form;
    form.resize(420, 260);
    // Colours are numbers with red in the low byte: 16751715 is 0xFF9C63, so red 99, green 156,
    // blue 255, and 13132840 is red 40, green 100, blue 200.
    form.SetColors(16751715, 13132840);
    form.SetBevelInner(TBevelCut::bvRaised); form.SetBevelOuter(TBevelCut::bvRaised);
    form.SetBorderColor(6711039);

    // Each control gets the form as its parent, which deletes it, so none of these pointers is
    // deleted here.
    auto* lbl = new TLabelExt(&form);
    QFont f("Liberation Sans"); f.setPixelSize(20); f.setBold(true);
    lbl->SetFont(f); lbl->SetCaption("Raised label"); lbl->move(10, 10);
    lbl->SetFontColor(16760445); lbl->SetStyle(TStyle::stRaised);
    auto* lbl2 = new TLabelExt(&form);
    lbl2->SetFont(f); lbl2->SetCaption("Shadow label"); lbl2->move(200, 10);
    // Size 2 puts the shadow copy 2 pixels right and down of the caption. SetStyle also turns
    // transparency on.
    lbl2->SetFontColor(clYellow); lbl2->SetStyle(TStyle::stRightBottom); lbl2->SetStyleSize(2);
    auto* dis = new TLabelExt(&form);
    // The style stays stNone here, so transparency has to be asked for.
    dis->SetFont(f); dis->SetCaption("Disabled"); dis->move(10, 40); dis->SetTransparent(true); dis->setEnabled(false);

    auto* btn = new TWebBtn(&form);
    btn->SetCaption("Button"); btn->setGeometry(10, 80, 90, 26); btn->SetColor(13132840);
    btn->SetFontColor(clWhite); btn->DrawFocusRect = true; btn->ColorFrame = clYellow;
    // sendEvent runs the enter handler before it returns, so the event can live on the stack and
    // no mouse is needed.
    QEnterEvent e(QPointF(5,5),QPointF(5,5),QPointF(5,5)); QApplication::sendEvent(btn, &e);
    auto* btn2 = new TWebBtn(&form);
    btn2->SetCaption("Disabled"); btn2->setGeometry(110, 80, 90, 26); btn2->SetColor(13132840);
    btn2->Ctl3D = true; btn2->setEnabled(false);

    auto* cbx = new TWebCbx(&form);
    cbx->SetCaption("Check box on"); cbx->SetTextMargin(4); cbx->SetChecked(true); cbx->SetTransparent(true);
    cbx->Loaded(); cbx->move(10, 120);
    auto* cbx2 = new TWebCbx(&form);
    cbx2->SetCaption("Check box off, disabled"); cbx2->SetTextMargin(4); cbx2->SetTransparent(true);
    cbx2->Loaded(); cbx2->move(10, 140); cbx2->setEnabled(false);

    auto* rad = new TWebRadio(&form);
    rad->SetCaption("INTERLACE"); rad->SetItems({"Leave as is", "Remove", "Set"}); rad->SetTextMargin(4);
    TBitmap chk; chk.LoadFromResourceName("RBTCHK"); TBitmap unc; unc.LoadFromResourceName("RBTUNC");
    rad->SetPictureChecked(chk); rad->SetPictureUnchecked(unc); rad->SetItemIndex(1); rad->SetTransparent(true);
    rad->setGeometry(220, 110, 150, 70);

    auto* ud = new TWebUpDn(&form);
    ud->SetBounds(220, 190, 17, 30); ud->SetColor(16751715); ud->SetColorEnd(13132840);

    auto* sb = new TSBarEx(&form);
    sb->SetKind(TSBarExOrientation::sbeVertical); sb->setGeometry(395, 10, 15, 199);
    // SetPosition places the thumb from the bar's present length, so it comes after the geometry.
    sb->SetColors(13132840, 16751715); sb->SetPosition(40);
    auto* sh = new TSBarEx(&form);
    sh->setGeometry(10, 230, 200, 15); sh->SetColorDirect(TDir::Solid); sh->SetColor(clSilver); sh->SetPosition(70);

    form.show();
    return app.exec();
}
