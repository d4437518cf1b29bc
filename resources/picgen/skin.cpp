#include "skin.h"

#include <QPainter>

namespace skin {

QColor FromColorRef(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

const QColor kLightBlue = FromColorRef(16751715);
const QColor kDarkBlue = FromColorRef(13132840);
const QColor kText = FromColorRef(16760445);
const QColor kHighlight = FromColorRef(16777110);
const QColor kDialogRed = FromColorRef(6711039);

void Placeholder(QImage& img, const QString& label)
{
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(16, 24, 48));
    p.setPen(kDarkBlue);
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    p.setPen(kText);
    QFont f("Liberation Sans");
    f.setPixelSize(std::max(6, std::min(11, img.height() - 4)));
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, label);
}

} // namespace skin
