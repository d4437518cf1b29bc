/*
 * Paints one palette cell from the current state of its PalEntry and turns raw mouse events into
 * calls to the owner's callbacks. The widget holds only a pointer to the entry, so whoever changes
 * the entry must call update() to have it redrawn. Press and release share pressed_, which decides
 * whether a release counts as a click.
 */
#include "palette/color_box.h"

#include <QMouseEvent>
#include <QPainter>

#include "kelvo/support/cursors.h"
#include "palette/palette_model.h"
#include "raster/colour.h"

namespace {

constexpr QRgb kNormalOutline = qRgb(255, 102, 102);  // the dialogs' ink, 6711039
constexpr QRgb kSelectedOutline = qRgb(255, 0, 0);
constexpr QRgb kTargetOutline = qRgb(0, 255, 0);

// The marks go in the outline's colour, unless the cell is so close to it that they would
// vanish: then in black or white, whichever stands out.
QColor MarkColour(uint32_t cell, QRgb outline)
{
    const uint32_t mark = MakeColor(qRed(outline), qGreen(outline), qBlue(outline));
    if (ColorDistance(cell, mark) >= 120) return QColor(outline);
    // Pure red in a selected cell equals the outline; its mean is 255 / 3 = 85, below 128, so the
    // cross turns white.
    const int brightness = (ColorR(cell) + ColorG(cell) + ColorB(cell)) / 3;
    return brightness < 128 ? Qt::white : Qt::black;
}

}  // namespace

ColorBox::ColorBox(QWidget* parent, PalEntry* entry, int tag) : QWidget(parent), entry_(entry), tag_(tag)
{
    setFixedSize(kSize, kSize);
    setCursor(Screen().CursorOf(crHandPoint));
    // Qt no longer clears the background, so paintEvent must cover the whole cell, which its
    // fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const uint32_t rgb = entry_->Color();
    const QColor fill(int(ColorR(rgb)), int(ColorG(rgb)), int(ColorB(rgb)));
    QRgb outline = kNormalOutline;
    if (entry_->State == psSelected) outline = kSelectedOutline;
    if (entry_->State == psTarget) outline = kTargetOutline;

    p.fillRect(rect(), fill);
    p.setPen(QPen(QColor(outline), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, width() - 1, height() - 1);

    const QColor mark = MarkColour(rgb, outline);
    if (entry_->State == psSelected) {
        p.setPen(QPen(mark, 1));
        p.drawLine(0, 0, width() - 1, height() - 1);
        p.drawLine(width() - 1, 0, 0, height() - 1);
    } else if (entry_->State == psTarget) {
        p.setPen(QPen(mark, 2, Qt::SolidLine, Qt::FlatCap));
        const int cx = width() / 2, cy = height() / 2;
        p.drawLine(2, cy, width() - 2, cy);
        p.drawLine(cx, 2, cx, height() - 2);
    }
}

void ColorBox::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton;
}

void ColorBox::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    // Cleared before the callback runs, since OnClick may open a message box and let further
    // events in.
    pressed_ = false;
    if (click && OnClick) OnClick(tag_, e->modifiers());
}

void ColorBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The first click of the pair has already reached OnClick; clearing the flag keeps the second
    // release from sending another.
    pressed_ = false;
    if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(tag_);
}

void ColorBox::enterEvent(QEnterEvent*)
{
    if (OnMouseEnter) OnMouseEnter(tag_);
}
