#pragma once
// Every picture, cursor and icon the generator draws, with its name and size.

#include <functional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QString>

struct PictureEntry {
    QString name;
    int width, height;
    std::function<void(QImage&)> draw; // paints the whole image, which arrives filled black
};

struct CursorEntry {
    QString name;
    QPoint hotspot;
    std::function<void(QImage&)> draw; // paints on a transparent 32 x 32 image
};

std::vector<PictureEntry> BitmapEntries();
std::vector<CursorEntry> CursorEntries();
// The application icon drawn at one size (square).
QImage DrawIcon(int size);
