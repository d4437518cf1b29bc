#pragma once
// The colours and drawing steps every picture of the program shares, so the window reads as
// one piece: dark faces, blue bevels, light blue text.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

namespace skin {

// Colours of the window, as the forms give them (0x00BBGGRR values).
QColor FromColorRef(unsigned bgr);
extern const QColor kLightBlue; // 16751715
extern const QColor kDarkBlue;  // 13132840
extern const QColor kText;      // 16760445
extern const QColor kHighlight; // 16777110, text of a chosen entry
extern const QColor kDialogRed; // 6711039, dialog text and borders

void Placeholder(QImage& img, const QString& label);

} // namespace skin
