// Draws every picture, cursor and icon of the program onto one sheet with its name, twice as
// large as on screen, for looking them over: ombrelt-contact-sheet OUT.png [SCALE [PREFIX]]
// (PREFIX keeps only the names that start with it). With the prefix "PANEL E" or "PANEL R" it
// draws the main window's button panel as the pictures are meant to be put together instead.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "resources/program_resources.h"

namespace {

struct Placed {
    const char* name;
    int x, y;
};

// The button panel, 199 x 207, in its normal state after a file is loaded: the layout the
// picture sizes are made for.
QImage Panel(const QString& lang)
{
    const QString e = "PICTEXT_" + lang + "_", other = lang == "E" ? "PICTEXT_R_" : "PICTEXT_E_";
    QImage panel(199, 207, QImage::Format_RGB32);
    panel.fill(Qt::black);
    QPainter p(&panel);
    auto put = [&](const QString& name, int x, int y) { p.drawImage(x, y, ProgramBitmap(name)); };
    put("BMP_STRIP", 0, 0);
    put("BMP_LOGO", 3, 1);
    put("BMP_HIDE", 152, 1);
    put("BMP_MAX", 167, 1);
    put("BMP_EXIT_A", 182, 1);
    put(e + "BTNOPEN_NORMAL", 2, 17);
    put(e + "BTNPRESS_ACTIVE", 100, 17);
    put(e + "BTNSAVE_NORMAL", 2, 47);
    put(e + "BTNSAVEAS_DISABLED", 100, 47);
    put(e + "ANIM_ACTIVE", 2, 80);
    put("BMP_FIRST_NORMAL", 62, 80);
    put("BMP_PREV_NORMAL", 85, 80);
    put("BMP_PLAYACTIVE", 108, 80);
    put("BMP_NEXT_NORMAL", 131, 80);
    put("BMP_LAST_DISABLED", 154, 80);
    put(e + "ZOOM_ACTIVE", 2, 101);
    put(e + "REDU_ACTIVE", 2, 121);
    QFont digits("Liberation Sans");
    digits.setPixelSize(11);
    digits.setBold(true);
    p.setFont(digits);
    for (int i = 0; i < 8; ++i) {
        const int x = 62 + 17 * i;
        put(i == 1 ? "BMP_REDBOX" : "BMP_BLUEBOX", x, 101);
        put(i == 0 ? "BMP_REDBOX" : i >= 6 ? "BMP_GREYBOX" : "BMP_BLUEBOX", x, 121);
        p.setPen(QColor(255, 255, 255));
        p.drawText(QRect(x, 101, 16, 16), Qt::AlignCenter, QString::number(i + 1));
        p.setPen(i >= 6 ? QColor(90, 96, 116) : QColor(255, 255, 255));
        p.drawText(QRect(x, 121, 16, 16), Qt::AlignCenter, QString::number(i));
    }
    put(e + "VIEW_ACTIVE", 2, 143);
    put("BMP_ZOOM_ACTIVE", 62, 143);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(62, 143, 30, 16), Qt::AlignCenter, "2:1");
    put("BMP_PROPOR_NORMAL", 94, 143);
    put("BMP_STRETCH_NORMAL", 126, 143);
    put(e + "INFO_ACTIVE", 2, 165);
    put("BMP_ABOUT_NORMAL", 62, 165);
    put("BMP_ADVANCED_ACTIVE", 85, 165);
    put(other + "SWLANG_NORMAL", 108, 165);
    put("BMP_LAMP", 144, 168);
    put("BMP_SWITCH_UP", 156, 165);
    put("BMP_LAMP", 188, 168);
    put(e + "SRCTEXT", 0, 191);
    put(e + "TARGETTEXT", 101, 191);
    return panel;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ombrelt-contact-sheet OUT.png [SCALE [PREFIX]]\n");
        return 2;
    }
    const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    ProgramBitmap("BMP_MIN"); // registers the embedded files
    if (argc > 3 && QString(argv[3]).startsWith("PANEL ")) {
        const QImage panel = Panel(QString(argv[3]).mid(6));
        return panel.scaled(panel.size() * scale).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }

    struct Item {
        QString name;
        QImage image;
        QPoint hotspot{-1, -1};
    };
    std::vector<Item> items;
    for (const QString& f : QDir(":/ombrelt/bitmaps").entryList(QDir::Files, QDir::Name)) {
        const QString name = f.chopped(4);
        items.push_back({name, ProgramBitmap(name)});
    }
    for (const QString& f : QDir(":/ombrelt/cursors").entryList(QDir::Files, QDir::Name)) {
        const QCursor c = ProgramCursor(f.chopped(4));
        items.push_back({f.chopped(4), c.pixmap().toImage(), c.hotSpot()});
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        items.push_back({QString("icon %1").arg(size), ProgramIcon().pixmap(size, size).toImage()});
    if (argc > 3) {
        const QString prefix = QString::fromLocal8Bit(argv[3]);
        std::erase_if(items, [&](const Item& it) { return !it.name.startsWith(prefix); });
    }

    // Lay the items out in rows of a fixed width.
    const int sheetWidth = 1400, gap = 10, label = 14;
    std::vector<QRect> cells;
    int x = gap, y = gap, rowHeight = 0;
    for (const Item& it : items) {
        const int w = std::max(it.image.width() * scale, 120), h = it.image.height() * scale + label;
        if (x + w > sheetWidth) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        cells.emplace_back(x, y, w, h);
        x += w + gap;
        rowHeight = std::max(rowHeight, h);
    }
    QImage sheet(sheetWidth, y + rowHeight + gap, QImage::Format_RGB32);
    sheet.fill(QColor(60, 60, 60));
    QPainter p(&sheet);
    QFont f("DejaVu Sans");
    f.setPixelSize(10);
    p.setFont(f);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        const QRect& c = cells[i];
        p.setPen(QColor(230, 230, 230));
        p.drawText(QRect(c.left(), c.top(), c.width(), label), Qt::AlignLeft | Qt::AlignVCenter,
                   QString("%1 %2x%3").arg(it.name).arg(it.image.width()).arg(it.image.height()));
        const QRect target(c.left(), c.top() + label, it.image.width() * scale, it.image.height() * scale);
        if (it.hotspot.x() >= 0) p.fillRect(target, QColor(150, 150, 150)); // cursors on grey
        p.drawImage(target, it.image);
        if (it.hotspot.x() >= 0) {
            p.setPen(QColor(255, 0, 255));
            const QPoint h = target.topLeft() + it.hotspot * scale + QPoint(scale / 2, scale / 2);
            p.drawLine(h - QPoint(4, 0), h + QPoint(4, 0));
            p.drawLine(h - QPoint(0, 4), h + QPoint(0, 4));
        }
    }
    p.end();
    return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
