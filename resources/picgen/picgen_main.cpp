// Draws the program's pictures, cursors, sounds and icon into a folder, with the .qrc that
// lists them. Run at build time: ombrelt_picgen OUTPUT_FOLDER ICON_SIZE...
#include <cstdio>
#include <vector>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include "picture_table.h"
#include "wave_writer.h"

namespace {

// Opening for writing truncates an earlier file, so a rerun replaces it. The && chain stops at the
// first step that fails. The explicit flush matters because QFile buffers its writes: an error met
// only when the destructor closes the file would go unreported.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // fonts need the application object
    if (argc < 3) {
        std::fprintf(stderr, "usage: ombrelt_picgen OUTPUT_FOLDER ICON_SIZE...\n");
        return 2;
    }
    std::vector<int> iconSizes;
    // The sizes are checked before any folder is made, so a bad argument leaves the disk
    // untouched.
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString(argv[i]).toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "ombrelt_picgen: bad icon size %s\n", argv[i]);
            return 2;
        }
        iconSizes.push_back(size);
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // mkpath creates the output folder itself as well and succeeds when a folder already exists.
    for (const char* sub : {"bitmaps", "cursors", "sounds", "icons"})
        if (!QDir().mkpath(out + "/" + sub)) {
            std::fprintf(stderr, "ombrelt_picgen: cannot create %s/%s\n", argv[1], sub);
            return 1;
        }

    QStringList files;
    bool ok = true;
    // A failed write clears ok but does not end the run, so one run names each picture that could
    // not be written; the exit code reports the failure at the end.
    auto save = [&](const QImage& img, const QString& rel) {
        if (!img.save(out + "/" + rel, "PNG")) {
            std::fprintf(stderr, "ombrelt_picgen: cannot write %s\n", qPrintable(rel));
            ok = false;
        }
        files << rel;
    };

    for (const PictureEntry& e : BitmapEntries()) {
        // A new QImage holds uninitialised memory, so it is filled before draw gets it; black
        // stays wherever draw paints nothing.
        QImage img(e.width, e.height, QImage::Format_RGB32);
        img.fill(Qt::black);
        e.draw(img);
        save(img, "bitmaps/" + e.name + ".png");
    }
    for (const CursorEntry& e : CursorEntries()) {
        QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        e.draw(img);
        // The hotspot travels with the picture, so the two cannot drift apart.
        img.setText("Hotspot", QString("%1,%2").arg(e.hotspot.x()).arg(e.hotspot.y()));
        save(img, "cursors/" + e.name + ".png");
    }
    for (int size : iconSizes) save(DrawIcon(size), QString("icons/ombrelt-%1.png").arg(size));
    for (const auto& [name, bytes] : {std::pair{QString("TICK"), TickSound()}, std::pair{QString("BEEP"), BeepSound()}}) {
        QString rel = "sounds/" + name + ".wav";
        if (!WriteBytes(out + "/" + rel, bytes)) {
            std::fprintf(stderr, "ombrelt_picgen: cannot write %s\n", qPrintable(rel));
            ok = false;
        }
        files << rel;
    }

    // The listed paths are relative to the output folder, and the list is written there because
    // rcc resolves them against the .qrc. A picture is then reached as
    // :/ombrelt/bitmaps/BMP_LOGO.png.
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/ombrelt\">\n";
    for (const QString& f : files) qrc += "  <file>" + f.toUtf8() + "</file>\n";
    qrc += "</qresource>\n</RCC>\n";
    if (!WriteBytes(out + "/ombrelt_pictures.qrc", qrc)) {
        std::fprintf(stderr, "ombrelt_picgen: cannot write the resource list\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
