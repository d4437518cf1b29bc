// Draws every picture, cursor and icon of the program onto one sheet with its name, twice as
// large as on screen, for looking them over: ombrelt-contact-sheet OUT.png [SCALE [PREFIX]]
// (PREFIX keeps only the names that start with it). With the prefix "PANEL E" or "PANEL R" it
// draws the main window's button panel as the pictures are meant to be put together instead;
// "WINDOW E PICTURE.gif" or "WINDOW R PICTURE.gif" a whole window around it.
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
    // other is the opposite language, used for the SWLANG button below; any lang except "E" gets
    // the E picture there.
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
        // The upper row counts 1 to 8 with red on 2; the lower one counts 0 to 7 with red on 0,
        // and 6 and 7 greyed in both box and digit.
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

// A whole main window at its design size, with a picture in both panes.
QImage Window(const QString& lang, const QString& picture)
{
    // cw and ch measure the area inside the frame, so the image is 638 x 459. tools matches the
    // panel's height of 207, and the picture panes get what it and the bottom bar leave: 453 - 207
    // - 14 = 232.
    constexpr int cw = 632, ch = 453, frame = 3, tools = 207, bottom = 14;
    QImage win(cw + 2 * frame, ch + 2 * frame, QImage::Format_RGB32);
    win.fill(Qt::black);
    QPainter p(&win);
    // The two-colour frame.
    p.setPen(QColor(40, 100, 200));
    p.drawRect(0, 0, win.width() - 1, win.height() - 1);
    p.setPen(QColor(99, 156, 255));
    for (int i = 1; i < frame; ++i) p.drawRect(i, i, win.width() - 1 - 2 * i, win.height() - 1 - 2 * i);
    // From here on 0, 0 is the inner corner of the frame.
    p.translate(frame, frame);
    // Centres the panel: (632 - 199) / 2 gives 216 for the file browser, and the report takes the
    // rest on the right.
    const int explore = (cw - 199) / 2;
    const QColor text(125, 190, 255), chosen(150, 255, 255);
    QFont list("Liberation Sans");
    list.setPixelSize(12);
    p.setFont(list);

    // File browser: mask edit and its two buttons, then the list and its scroll bar.
    p.setPen(QColor(40, 100, 200));
    // Leaves room for two buttons 19 wide: with explore at 216 the outline runs from 2 to 175 and
    // the buttons start at 178 and 197.
    p.drawRect(2, 2, explore - 2 - 2 - 2 * 19 - 1, 17);
    p.setPen(chosen);
    p.drawText(QRect(5, 2, explore - 50, 18), Qt::AlignVCenter, "*.gif;*.bmp;*.jpg;*.jpeg");
    p.drawImage(explore - 38, 2, ProgramBitmap("BMP_DISK_NORMAL"));
    p.drawImage(explore - 19, 2, ProgramBitmap("BMP_UPDIR_ACTIVE"));
    const QRect listRect(2, 24, explore - 4, tools - 26);
    const QStringList entries = {"..", "animations", "real", "bricks-dither.gif", "bricks-gray.gif",
                                 "harvesters.gif", "hat.gif", "hibiscus.primitive.gif", "muybridge.gif",
                                 "red-blue.gif", "sample.bmp", "photo.jpg"};
    for (int i = 0; i < entries.size(); ++i) {
        const QRect item(listRect.left(), listRect.top() + i * 15, listRect.width() - 15, 15);
        // The twelve entries take 180 of the 181 pixels; a thirteenth would be dropped here
        // instead of running out of the list.
        if (item.bottom() > listRect.bottom()) break;
        if (i == 5) {
            // The chosen row fades from light blue to black in 128 steps over 13 pixel lines. Most
            // steps have y1 equal to y0; the max keeps them one pixel high, and the last step on a
            // line decides its colour.
            for (int k = 0; k < 128; ++k) {
                const int y0 = item.top() + 1 + (item.height() - 2) * k / 128, y1 = item.top() + 1 + (item.height() - 2) * (k + 1) / 128;
                p.fillRect(item.left() + 1, y0, item.width() - 2, std::max(1, y1 - y0),
                           QColor(99 * (127 - k) / 127, 156 * (127 - k) / 127, 255 * (127 - k) / 127));
            }
        }
        p.setPen(i == 5 ? chosen : text);
        p.drawText(item.adjusted(2, 0, 0, 0), Qt::AlignVCenter, i < 3 ? "[" + entries[i] + "]" : entries[i]);
    }
    // thumbAt is a y position in the window, not an offset into the bar. The track is tiled
    // between two 15-pixel arrows and its last tile cropped: the list's bar, at y 24 and 181 high,
    // fills 39 to 190 with nine whole tiles and one of 7 pixels.
    auto scrollBar = [&](int x, int y, int h, int thumbAt) {
        for (int ty = y + 15; ty < y + h - 15; ty += 16) p.drawImage(x, ty, ProgramBitmap("BMP_SB_TRACK"), 0, 0, 15, std::min(16, y + h - 15 - ty));
        p.drawImage(x, y, ProgramBitmap("BMP_SB_UP"));
        p.drawImage(x, y + h - 15, ProgramBitmap("BMP_SB_DOWN"));
        p.drawImage(x, thumbAt, ProgramBitmap("BMP_SB_THUMB_A"));
    };
    // right() is the last column inside the rectangle, so - 14 leaves exactly the 15 columns of
    // the bar.
    scrollBar(listRect.right() - 14, listRect.top(), listRect.height(), listRect.top() + 40);

    // The button panel.
    p.drawImage(explore, 0, Panel(lang));

    // The report pane.
    const QRect report(explore + 199 + 2, 2, cw - explore - 199 - 4, tools - 4);
    const QStringList lines = {"Ombrelt 4.2", "", "GIF89a: 8 frames, 200x150, 7 bits, 23120 bytes",
                               "Compression finished without losses.",
                               "Source 23120 bytes, result 19873 bytes, gain 3247 bytes (14%)"};
    QRect line = report.adjusted(2, 2, -17, 0);
    for (const QString& l : lines) {
        // Measured with the same rectangle and flags as the drawing, so a wrapped paragraph pushes
        // the next one down by its real height; the minimum of 15 lets the empty string leave a
        // blank line.
        QRect used = p.boundingRect(line, Qt::TextWordWrap, l);
        p.setPen(text);
        p.drawText(line, Qt::TextWordWrap, l);
        line.setTop(line.top() + std::max(15, used.height()));
    }
    scrollBar(report.right() - 14, report.top(), report.height(), report.top() + 15);

    // The two picture panes with their picture at the top left, and the separator.
    const int srcW = (cw - 2) / 2, picH = ch - tools - bottom;
    // A file that can't be read gives a null image, which drawImage skips, so both panes stay
    // black.
    const QImage pic(picture);
    for (int x : {0, srcW + 2}) {
        p.fillRect(x, tools, srcW, picH, Qt::black);
        // Without the clip a picture larger than the pane would run over the window frame.
        p.setClipRect(x, tools, srcW, picH);
        p.drawImage(x, tools, pic);
        p.setClipping(false);
    }
    p.fillRect(srcW, tools, 2, picH, Qt::black);

    // The bottom bar with the title and the corner.
    for (int x = 0; x < cw - 14; x += 16) p.drawImage(x, ch - bottom, ProgramBitmap("BMP_BOTTOMBAR"));
    // Comes after the tiles, the last of which starts at 608, so that the corner at 618 covers
    // what that tile puts there.
    p.drawImage(cw - 14, ch - bottom, ProgramBitmap("BMP_CORNER"));
    QFont title("Liberation Sans");
    title.setPixelSize(11);
    p.setFont(title);
    p.setPen(text);
    p.drawText(QRect(4, ch - bottom, cw - 20, bottom), Qt::AlignVCenter,
               "Compression of GIF87a/GIF89a/animated GIF89a files. v4.2 - " + picture.section('/', -1));
    return win;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after Qt has taken its own options out of argc and argv, so the positions below
    // count what is left.
    if (argc < 2) {
        std::fprintf(stderr, "usage: ombrelt-contact-sheet OUT.png [SCALE [PREFIX]]\n");
        return 2;
    }
    // atoi gives 0 for text that is no number, so such a scale becomes 1, as do zero and negative
    // ones.
    const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    // Has to precede the directory listings below, which look the files up by path.
    ProgramBitmap("BMP_MIN"); // registers the embedded files
    // "WINDOW E" is one argument, and mid(7) leaves its language. With no picture after it, the
    // text falls through and acts as an ordinary prefix.
    if (argc > 4 && QString(argv[3]).startsWith("WINDOW ")) {
        const QImage win = Window(QString(argv[3]).mid(7), QString::fromLocal8Bit(argv[4]));
        return win.scaled(win.size() * scale).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    if (argc > 3 && QString(argv[3]).startsWith("PANEL ")) {
        const QImage panel = Panel(QString(argv[3]).mid(6));
        return panel.scaled(panel.size() * scale).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }

    struct Item {
        QString name;
        QImage image;
        // A negative x marks an item that is no cursor; bitmaps and icons keep this default, and
        // the drawing loop tests for it.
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
    // QIcon may return a smaller pixmap than asked for; the caption takes its size from the image
    // and so shows what came.
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        items.push_back({QString("icon %1").arg(size), ProgramIcon().pixmap(size, size).toImage()});
    if (argc > 3) {
        const QString prefix = QString::fromLocal8Bit(argv[3]);
        // Case counts, and an empty prefix keeps everything. If nothing matches, an empty sheet 20
        // pixels high is still saved.
        std::erase_if(items, [&](const Item& it) { return !it.name.startsWith(prefix); });
    }

    // Lay the items out in rows of a fixed width.
    const int sheetWidth = 1400, gap = 10, label = 14;
    std::vector<QRect> cells;
    int x = gap, y = gap, rowHeight = 0;
    // Placing comes before drawing because the sheet's height is known only once the rows are
    // filled; cells[i] belongs to items[i].
    for (const Item& it : items) {
        // The minimum of 120 leaves room for the caption. A 16 x 16 picture at scale 2 takes 120 x
        // 46, and ten of those fit in a row: an eleventh would run from 1310 to 1430.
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
    // y is still the top of the last row, so its height is added here.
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
            // Half a scale step moves the cross to the middle of the enlarged pixel: hotspot 3, 5
            // at scale 2 lands 7, 11 into the target.
            const QPoint h = target.topLeft() + it.hotspot * scale + QPoint(scale / 2, scale / 2);
            p.drawLine(h - QPoint(4, 0), h + QPoint(4, 0));
            p.drawLine(h - QPoint(0, 4), h + QPoint(0, 4));
        }
    }
    p.end();
    return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
