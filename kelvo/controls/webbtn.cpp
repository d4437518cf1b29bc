/*
 * Draws a bitmap-skinned button and tracks which look it shows. Mouse presses and pointer moves
 * set two flags, pressedLook_ and hover_, and repaint at once; Paint() turns the flags into a
 * state and a caption colour, and Print() then layers background, state picture, caption and hover
 * frame. The button's size comes from the background picture, through Bounds(), the offset setters
 * and Loaded().
 */
#include "kelvo/controls/webbtn.h"

#include <QFontMetrics>
#include <QPainter>

TWebBtn::TWebBtn(QWidget* parent) : TLabelExt(parent) {}

void TWebBtn::SetPictureBackGr(const TBitmap& b)
{
    if (&b == &backGr_) return;
    backGr_.Assign(b);
    Repaint();
}

void TWebBtn::SetState(TBitmap& target, const TBitmap& b)
{
    if (&b == &target) return;
    target.Assign(b);
    target.SetTransparent(pictureTransparent_);
    Repaint();
}

void TWebBtn::SetPictureTransparent(bool on)
{
    if (on == pictureTransparent_) return;
    pictureTransparent_ = on;
    Repaint();
}

// Takes the field by reference so that the four offset setters share it. Bounds() comes before the
// comparison, so even an unchanged value restores the background's size.
void TWebBtn::SetOffset(int& field, int v)
{
    Bounds();
    if (field == v) return;
    field = v;
    Repaint();
}

void TWebBtn::Bounds()
{
    if (!backGr_.Empty()) resize(backGr_.Width(), backGr_.Height());
}

void TWebBtn::Loaded()
{
    TLabelExt::Loaded();
    if (AutoSize() && !backGr_.Empty()) SetBounds(x(), y(), backGr_.Width(), backGr_.Height());
}

void TWebBtn::Print(QPainter& p, TColor captionColor, State state)
{
    const int w = width(), h = height();
    if (!backGr_.Empty())
        backGr_.Draw(p, 0, 0);
    else if (!Transparent())
        p.fillRect(rect(), ColorToQColor(Color()));

    TBitmap* pic = state == stateActive ? &active_ : state == statePressed ? &press_ : &normal_;
    // Disabled overrides the state passed in, and falls back to the normal picture when there is
    // no disabled one.
    if (!isEnabled()) pic = disabled_.Empty() ? &normal_ : &disabled_;
    if (!pic->Empty()) {
        // SetPictureTransparent() stores the flag alone, so it is applied to the picture here.
        pic->SetTransparent(pictureTransparent_);
        pic->Draw(p, (w - pic->Width()) / 2 + pictureDX_, (h - pic->Height()) / 2 + pictureDY_);
    }

    if (!Caption().isEmpty()) {
        p.setFont(font());
        QFontMetrics fm(font());
        const int tw = fm.horizontalAdvance(Caption()), th = fm.height();
        const int x = (w - tw) / 2 + textDX_, y = (h - th) / 2 + textDY_;
        auto write = [&](int px, int py, TColor c) {
            p.setPen(ColorToQColor(c));
            p.drawText(QPoint(px, py + fm.ascent()), Caption());
        };
        if (isEnabled())
            write(x, y, captionColor);
        else if (Ctl3D) {
            // White first, then gray one pixel up and left over it; the other order would put the
            // highlight on top.
            write(x, y, clWhite);
            write(x - 1, y - 1, clGray);
        } else
            write(x, y, FontColor());
    }

    if (isEnabled() && state == stateActive && DrawFocusRect) {
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Outlines as (left, top, right, bottom) with right and bottom just outside.
        auto round = [&](int l, int t, int r, int b, TColor c) {
            p.setPen(QPen(ColorToQColor(c), 0));
            // The pen covers one pixel beyond the rectangle's size: l = 0 and r = 80 give a width
            // of 79, drawn on columns 0 to 79.
            p.drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), 5, 5, Qt::AbsoluteSize);
        };
        if (Ctl3D) {
            round(1, 1, w - 1, h - 1, ColorFrame);
            round(0, 0, w - 1, h - 1, clWhite);
        } else
            round(0, 0, w, h, ColorFrame);
    }
}

void TWebBtn::Paint(QPainter& p)
{
    if (pressedLook_)
        Print(p, ColorPress, statePressed);
    else if (hover_)
        Print(p, ColorActive, stateActive);
    else
        Print(p, FontColor(), stateNormal);
}

void TWebBtn::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TLabelExt::MouseDown(button, shift, x, y);
    pressedLook_ = true;
    repaint();
}

void TWebBtn::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TLabelExt::MouseUp(button, shift, x, y);
    pressedLook_ = false;
    repaint();
}

void TWebBtn::CMMouseEnter()
{
    if (!isEnabled()) return;
    hover_ = true;
    repaint();
}

void TWebBtn::CMMouseLeave()
{
    if (!isEnabled()) return;
    hover_ = false;
    repaint();
}
