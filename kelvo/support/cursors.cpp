/*
 * Maps cursor ids to pictures or Qt shapes and keeps one screen-wide override cursor in step with
 * the current id. A lookup tries the table first, then the standard shapes, then the arrow.
 * SetCursor holds at most one entry on Qt's override stack, tracked by overridden_. The clock
 * pictures are drawn in code, and other named cursors come from the Qt resources.
 */
#include "kelvo/support/cursors.h"

#include <cmath>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace {

bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

bool StandardShape(int id, Qt::CursorShape& shape)
{
    switch (id) {
    case crDefault:
    case crArrow: shape = Qt::ArrowCursor; return true;
    case crIBeam: shape = Qt::IBeamCursor; return true;
    case crDrag: shape = Qt::DragMoveCursor; return true;
    case crHandPoint: shape = Qt::PointingHandCursor; return true;
    case crHandPressed: shape = Qt::ClosedHandCursor; return true;
    case -11: shape = Qt::BusyCursor; return true;   // hour glass
    default: break;
    }
    if (id >= crClock1 && id < crClock1 + 12) {
        shape = Qt::WaitCursor;  // until the clock pictures are loaded
        return true;
    }
    return false;
}

}  // namespace

QCursor TScreen::CursorOf(int id) const
{
    auto it = table_.find(id);
    if (it != table_.end()) return it->second;
    // StandardShape leaves the shape untouched for an unknown id, so this arrow is the fallback.
    Qt::CursorShape shape = Qt::ArrowCursor;
    StandardShape(id, shape);
    return QCursor(shape);
}

bool TScreen::HasCursor(int id) const
{
    Qt::CursorShape shape;
    return table_.count(id) != 0 || StandardShape(id, shape);
}

void TScreen::SetCursorShape(int id, const QCursor& cursor)
{
    table_[id] = cursor;
    // A new picture for the id on screen must be shown at once, as Qt holds its own copy of the
    // old one.
    if (overridden_ && current_ == id && HaveGui()) QGuiApplication::changeOverrideCursor(cursor);
}

void TScreen::SetCursor(int id)
{
    // Kept even without a GUI, so callers can still save and restore the id.
    current_ = id;
    if (!HaveGui()) return;
    if (id == crDefault) {
        if (overridden_) QGuiApplication::restoreOverrideCursor();
        overridden_ = false;
    } else if (overridden_) {
        // Changing the top entry instead of pushing another means a single restore is enough,
        // however many ids were set in between.
        QGuiApplication::changeOverrideCursor(CursorOf(id));
    } else {
        QGuiApplication::setOverrideCursor(CursorOf(id));
        overridden_ = true;
    }
}

TScreen& Screen()
{
    static TScreen screen;
    return screen;
}

QImage ClockCursorImage(int n)
{
    constexpr int kSize = 32;
    QImage img(kSize, kSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(kSize / 2.0, kSize / 2.0);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 13.0, 13.0);
    // Twelve ticks round the face.
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 12; ++i) {
        // Clockwise from the top, with y growing downwards: i = 3 gives a quarter turn, so the
        // tick runs from 11 to 12.5 right of the centre.
        double a = i * M_PI / 6;
        p.drawLine(c + QPointF(11 * std::sin(a), -11 * std::cos(a)),
                   c + QPointF(12.5 * std::sin(a), -12.5 * std::cos(a)));
    }
    // The hand, at n o'clock.
    double a = ((n % 12 + 12) % 12) * M_PI / 6;
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(10 * std::sin(a), -10 * std::cos(a)));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 2.0, 2.0);
    return img;
}

QCursor LoadResCursor(const QString& name, bool* ok)
{
    if (ok) *ok = false;
    if (name.startsWith(QLatin1String("IDC_CLOCK"))) {
        bool num = false;
        int n = name.mid(9).toInt(&num);
        // Comparing with the number written back refuses spellings that toInt accepts, such as
        // "01" or "+1".
        if (num && n >= 1 && n <= 12 && name.mid(9) == QString::number(n)) {
            if (ok) *ok = true;
            static QCursor clocks[12];
            static bool made[12] = {};
            // Each clock is drawn on its first request and then reused; 16, 16 is the centre of
            // the 32-pixel picture.
            if (!made[n - 1]) {
                clocks[n - 1] = QCursor(QPixmap::fromImage(ClockCursorImage(n)), 16, 16);
                made[n - 1] = true;
            }
            return clocks[n - 1];
        }
    }
    QString file = QStringLiteral(":/cursors/") + name + QStringLiteral(".png");
    if (HaveGui() && QFile::exists(file)) {
        QPixmap pm(file);
        if (!pm.isNull()) {
            if (ok) *ok = true;
            return QCursor(pm, pm.width() / 2, pm.height() / 2);
        }
    }
    return QCursor(Qt::ArrowCursor);
}
