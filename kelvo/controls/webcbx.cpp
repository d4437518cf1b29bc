/*
 * Paints a check box from four bitmaps and a caption, sized to hold both. Loaded() fills pictures
 * that are still empty, GetMaxPicture() gives the space reserved for the picture, and both
 * AdjustBounds() and Paint() build on it, so the caption stays in place when the state changes.
 * Setters and mouse presses change the fields and ask for a repaint.
 */
#include "kelvo/controls/webcbx.h"

#include <QFontMetrics>
#include <QPainter>

#include "codec/containers.h"

namespace {
bool gCbxPaintBusy = false; // shared by every check box
}

TWebCbx::TWebCbx(QWidget* parent) : TLabelExt(parent) {}

void TWebCbx::SetChecked(bool on)
{
    if (on == checked_) return;
    checked_ = on;
    Repaint();
}

void TWebCbx::SetTextMargin(int v)
{
    if (v == textMargin_) return;
    textMargin_ = v;
    AdjustBounds();
    Repaint();
}

void TWebCbx::SetDisabledTextColor(TColor c)
{
    if (c == disabledTextColor_) return;
    disabledTextColor_ = c;
    Repaint();
}

// enabledPicture tells which enabled state shows this bitmap; a change to a picture not on view
// needs no repaint.
void TWebCbx::SetPicture(TBitmap& target, const TBitmap& b, bool enabledPicture)
{
    if (&b == &target) return;
    target.Assign(b);
    if (isEnabled() == enabledPicture) Repaint();
}

QSize TWebCbx::GetMaxPicture() const
{
    // Width and height are taken apart: 16 x 12 and 12 x 14 give 16 x 14.
    int w = 0, h = 0;
    for (const TBitmap* b : {&checkedPic_, &uncheckedPic_, &checkedDisPic_, &uncheckedDisPic_}) {
        w = qMax(w, b->Width());
        h = qMax(h, b->Height());
    }
    return QSize(w, h);
}

void TWebCbx::Loaded()
{
    TLabelExt::Loaded();
    AdjustBounds();
    static const struct { TBitmap TWebCbx::*pic; const char* name; } kBuiltIn[] = {
        {&TWebCbx::checkedPic_, "CBXECHK"},
        {&TWebCbx::uncheckedPic_, "CBXEUN"},
        {&TWebCbx::checkedDisPic_, "CBXDCHK"},
        {&TWebCbx::uncheckedDisPic_, "CBXDUN"},
    };
    bool builtIn = false;
    for (const auto& b : kBuiltIn)
        if ((this->*b.pic).Empty()) builtIn |= (this->*b.pic).LoadFromResourceName(b.name);
    // The built-in pictures take room too: without this the caption would be cut short.
    if (builtIn) AdjustBounds();
    Repaint();
}

void TWebCbx::AdjustBounds()
{
    if (!AutoSize()) return;
    QSize pic = GetMaxPicture();
    QFontMetrics fm(font());
    // A picture 13 wide, a caption of 40 and a margin of 4 give 57; text 16 high beside a picture
    // of 13 gives 16 + 4 = 20.
    resize(pic.width() + fm.horizontalAdvance(Caption()) + textMargin_,
           qMax(fm.height(), pic.height()) + 4);
}

void TWebCbx::Paint(QPainter& p)
{
    TNotReent guard(gCbxPaintBusy);
    if (!guard.entered()) return;
    if (!Transparent()) p.fillRect(rect(), ColorToQColor(Color()));
    p.setFont(font());
    QFontMetrics fm(font());
    const QSize pic = GetMaxPicture();
    if (!Caption().isEmpty()) {
        p.setPen(ColorToQColor(isEnabled() ? FontColor() : disabledTextColor_));
        int y = (height() - fm.height()) / 2;
        p.drawText(QPoint(pic.width() + textMargin_, y + fm.ascent()), Caption());
    }
    const TBitmap& b = isEnabled() ? (checked_ ? checkedPic_ : uncheckedPic_)
                                   : (checked_ ? checkedDisPic_ : uncheckedDisPic_);
    // Centred by the tallest picture, not by b, so a shorter one shares its top edge: height 20
    // and tallest 16 give y = 2.
    if (!b.Empty()) b.Draw(p, 0, (height() - pic.height()) / 2);
}

void TWebCbx::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TLabelExt::MouseDown(button, shift, x, y);
    if (isEnabled() && button == Qt::LeftButton) {
        checked_ = !checked_;
        repaint();
    }
}
