#pragma once
// The wallpaper tile of the program's small dark forms, drawn by the program itself.

#include <QColor>
#include <QImage>

// 8 x 8: faint diagonal lines, a little lighter than `face`, over `face`.
QImage FaceTile(QColor face);
