#include "picture_table.h"

#include <QPainter>

#include "skin.h"

namespace {

void Add(std::vector<PictureEntry>& v, const QString& name, int w, int h)
{
    v.push_back({name, w, h, [name](QImage& img) { skin::Placeholder(img, name.section('_', 1)); }});
}

} // namespace

std::vector<PictureEntry> BitmapEntries()
{
    std::vector<PictureEntry> v;
    // Window strip with the minimise, maximise/restore and close buttons.
    Add(v, "BMP_STRIP", 199, 14);
    for (const char* n : {"BMP_HIDE", "BMP_MAX", "BMP_MIN", "BMP_EXIT"}) {
        Add(v, n, 14, 12);
        Add(v, QString(n) + "_A", 14, 12);
    }
    Add(v, "BMP_LOGO", 64, 12);
    Add(v, "BMP_LOGO_A", 64, 12);
    // Player buttons.
    for (const char* n : {"BMP_FIRST", "BMP_PREV", "BMP_NEXT", "BMP_LAST"})
        for (const char* s : {"_NORMAL", "_ACTIVE", "_DISABLED"}) Add(v, QString(n) + s, 22, 16);
    for (const char* n : {"BMP_PLAYNORMAL", "BMP_PLAYACTIVE", "BMP_PLAYDISABLED", "BMP_STOPNORMAL", "BMP_STOPACTIVE"})
        Add(v, n, 22, 16);
    // Show types.
    for (const char* n : {"BMP_ZOOM", "BMP_STRETCH", "BMP_PROPOR"})
        for (const char* s : {"_NORMAL", "_ACTIVE"}) Add(v, QString(n) + s, 30, 16);
    // Zoom and level boxes.
    for (const char* n : {"BMP_REDBOX", "BMP_BLUEBOX", "BMP_GREYBOX"}) Add(v, n, 16, 16);
    // Batch switch and its lamps.
    Add(v, "BMP_SWITCH_UP", 30, 16);
    Add(v, "BMP_SWITCH_DOWN", 30, 16);
    Add(v, "BMP_LAMP", 10, 10);
    // About and advanced options.
    for (const char* n : {"BMP_ABOUT", "BMP_ADVANCED"})
        for (const char* s : {"_NORMAL", "_ACTIVE"}) Add(v, QString(n) + s, 22, 16);
    // File browser.
    for (const char* n : {"BMP_DISK", "BMP_FILE", "BMP_UPDIR"})
        for (const char* s : {"_NORMAL", "_ACTIVE"}) Add(v, QString(n) + s, 18, 18);
    // Scroll bars.
    for (const char* n : {"BMP_SB_UP", "BMP_SB_DOWN", "BMP_SB_THUMB"}) {
        Add(v, n, 15, 15);
        Add(v, QString(n) + "_A", 15, 15);
    }
    Add(v, "BMP_SB_TRACK", 15, 16);
    // Skins of panes, bars and dialogs.
    Add(v, "BMP_CORNER", 14, 14);
    Add(v, "BMP_BOTTOMBAR", 16, 14);
    Add(v, "BMP_WALLPAPER", 32, 32);
    Add(v, "BMP_DIALOGPAPER", 32, 32);
    Add(v, "BMP_ABOUTBAR", 200, 14);
    Add(v, "BMP_ABOUTBAR_A", 200, 14);
    Add(v, "BMP_OPTIONSBAR", 228, 14);
    Add(v, "BMP_OPTIONSBAR_A", 228, 14);
    for (const char* s : {"_NORMAL", "_ACTIVE", "_PRESSED", "_DISABLED"}) Add(v, QString("BMP_BUTTON") + s, 72, 20);
    // Captions in both languages.
    for (const char* lang : {"E", "R"}) {
        QString p = QString("PICTEXT_") + lang + "_";
        Add(v, p + "ANIM_ACTIVE", 58, 16);
        Add(v, p + "ANIM_DISABLED", 58, 16);
        for (const char* n : {"ZOOM", "REDU", "VIEW", "INFO"}) Add(v, p + n + "_ACTIVE", 58, 16);
        for (const char* n : {"BTNPRESS", "BTNOPEN", "BTNSAVE", "BTNSAVEAS"})
            for (const char* s : {"_NORMAL", "_ACTIVE", "_DISABLED"}) Add(v, p + n + s, 97, 28);
        Add(v, p + "SRCTEXT", 98, 16);
        Add(v, p + "TARGETTEXT", 98, 16);
        Add(v, p + "SWLANG_NORMAL", 30, 16);
        Add(v, p + "SWLANG_ACTIVE", 30, 16);
    }
    return v;
}

std::vector<CursorEntry> CursorEntries()
{
    std::vector<CursorEntry> v;
    for (const char* n : {"IDC_HANDARROW", "IDC_HANDPOINT", "IDC_HANDPOINTDOWN", "IDC_HANDDRAG", "IDC_HANDVIEW"})
        v.push_back({n, QPoint(1, 1), [](QImage& img) {
                         QPainter p(&img);
                         p.setPen(Qt::black);
                         p.setBrush(Qt::white);
                         p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(1, 20), QPoint(12, 12)}));
                     }});
    return v;
}

QImage DrawIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(skin::kDarkBlue);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    return img;
}
