/*
 * Lays out and paints a list of selectable items, and picks one by mouse. Paint() does the layout
 * and records in cells_ where it put the items; MouseDown() searches those rectangles, so a click
 * is judged by what was last painted. cells_ and items_ can therefore differ in length until the
 * next paint, while emptying the list clears both. Layout is not cached: a changed value is stored
 * and the next paint works everything out again.
 */
#include "kelvo/controls/webradio.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "codec/containers.h"
#include "kelvo/controls/locale_text.h"

namespace {
bool gRadioPaintBusy = false; // shared by every radio group
}

TWebRadio::TWebRadio(QWidget* parent) : TLabelExt(parent) { SetAutoSize(false); }

void TWebRadio::SetTextMargin(int v)
{
    if (v == textMargin_) return;
    textMargin_ = v;
    Repaint();
}

void TWebRadio::SetColumns(int v)
{
    if (v == columns_) return;
    columns_ = v;
    Repaint();
}

// The value is not checked against the list: an index without an item, such as -1, leaves every
// item unmarked.
void TWebRadio::SetItemIndex(int v)
{
    if (v == itemIndex_) return;
    itemIndex_ = v;
    Repaint();
}

void TWebRadio::SetItems(const QStringList& items)
{
    if (&items == &items_) return;
    items_ = items;
    if (items_.isEmpty()) cells_.clear(); // nothing left to hit, even before the next paint
    Repaint();
}

void TWebRadio::SetDisabledTextColor(TColor c)
{
    if (c == disabledTextColor_) return;
    disabledTextColor_ = c;
    Repaint();
}

void TWebRadio::SetPictureChecked(const TBitmap& b)
{
    if (&b == &checkedPic_) return;
    checkedPic_.Assign(b);
    checkedPic_.SetTransparent(PictureTransparent);
    Repaint();
}

void TWebRadio::SetPictureUnchecked(const TBitmap& b)
{
    if (&b == &uncheckedPic_) return;
    uncheckedPic_.Assign(b);
    uncheckedPic_.SetTransparent(PictureTransparent);
    Repaint();
}

void TWebRadio::SetPictureDisabled(const TBitmap& b)
{
    if (&b == &disabledPic_) return;
    disabledPic_.Assign(b);
    disabledPic_.SetTransparent(PictureTransparent);
    if (!isEnabled()) Repaint();
}

void TWebRadio::Localize(bool repaint)
{
    TLabelExt::Localize(repaint);
    if (LangLocale().isEmpty()) return;
    QString text;
    // With no "I" entry found the present items stay as they are.
    if (kelvo_controls::LocaleText(LangLocale(), "I", &text)) {
        items_ = kelvo_controls::SplitCommaText(text);
        if (items_.isEmpty()) cells_.clear();
        if (repaint) Repaint();
    }
}

void TWebRadio::Paint(QPainter& p)
{
    TNotReent guard(gRadioPaintBusy);
    if (!guard.entered()) return;
    if (!Transparent()) p.fillRect(rect(), ColorToQColor(Color()));
    p.setFont(font());
    p.setPen(ColorToQColor(isEnabled() ? FontColor() : disabledTextColor_));
    QFontMetrics fm(font());
    auto write = [&](int x, int y, const QString& s) { p.drawText(QPoint(x, y + fm.ascent()), s); };

    if (!Caption().isEmpty()) write(2, 2, Caption());
    if (items_.isEmpty()) {
        cells_.clear();
        return;
    }
    int y0 = 0, x0 = 0;
    if (!Caption().isEmpty()) {
        // The title is written at y = 2, so the items begin just below it, at the font height + 2.
        y0 = fm.height() + 2;
        x0 = 2;
    }
    int column = 1, cx = x0, y = y0;
    // Every cell afresh: an item left out of this layout must not keep an old place.
    cells_.assign(size_t(items_.size()), Cell{});
    int tw = 0;
    // The widest item sets one text width for all columns, which keeps them evenly spaced.
    for (const QString& item : items_) tw = qMax(tw, fm.horizontalAdvance(item) + textMargin_);

    for (int i = 0; i < int(items_.size()); ++i) {
        TBitmap* b = i == itemIndex_ ? &checkedPic_ : &uncheckedPic_;
        if (!isEnabled() && !disabledPic_.Empty()) b = &disabledPic_;
        const int h = qMax(fm.height(), b->Height());
        int x = cx;
        // An item that would cross the bottom edge opens the next column, or ends the layout when
        // there is none left. With height 50, no title and rows of 16, items start at 0, 16 and
        // 32; the fourth would end at 64 and moves over.
        if (height() < y + h) {
            if (column >= columns_) break;
            cx += uncheckedPic_.Width() + textMargin_ + tw;
            ++column;
            y = y0;
            x = cx;
        }
        Cell& cell = cells_[size_t(i)];
        // Without a picture the text starts at x itself, and X and Y keep 0.
        if (b->Width() != 0) {
            b->SetTransparent(PictureTransparent);
            cell.X = x;
            cell.Y = y + qMax(0, (h - b->Height()) / 2);
            b->Draw(p, cell.X, cell.Y);
            x += b->Width() + textMargin_;
        }
        write(x, y, items_[i]);
        cell.Left = textMargin_;
        cell.Top = y;
        cell.Right = textMargin_ + x + fm.horizontalAdvance(items_[i]);
        cell.Bottom = y + h;
        y += h;
    }
}

void TWebRadio::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TLabelExt::MouseDown(button, shift, x, y);
    if (button != Qt::LeftButton || !isEnabled()) return;
    // The cells are those of the last paint; items removed since then are not there to choose.
    const size_t count = std::min(cells_.size(), size_t(items_.size()));
    for (size_t i = 0; i < count; ++i) {
        const Cell& c = cells_[i];
        if (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom) {
            // The old mark becomes unchecked and the new one checked; here that is one repaint.
            itemIndex_ = int(i);
            repaint();
            return;
        }
    }
}
