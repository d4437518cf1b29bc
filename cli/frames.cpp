// --frames IN DIR: every frame as the view composes it, written as DIR/frame-NNNN.png
// (RGBA: pixels that no frame covered, or that a disposal cleared, are transparent).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "kelvo/view/gifloader.h"
#include "codec/tempfiles.h"

namespace {

// Writes each composed frame as soon as it is done, so no frame stays in memory.
class FrameWriter : public GIFImage {
public:
    explicit FrameWriter(const QDir& dir) : GIFImage(nullptr, 0), dir_(dir) { ClearToTransparent = true; }

    bool FrameDone(const QImage& work, const uint8_t control[4], const QRect&) override
    {
        const QString name = QString("frame-%1.png").arg(FrameCount - 1, 4, 10, QChar('0'));
        const QString path = dir_.filePath(name);
        QSaveFile file(path);
        // A frame with no area (an empty logical screen) is written as one transparent pixel.
        QImage picture = work.isNull() ? QImage(1, 1, QImage::Format_ARGB32) : work;
        if (work.isNull()) picture.fill(0u);
        if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
            failed = path.toStdString();
            return false;
        }
        written.push_back(path);
        lines.push_back(name.toStdString() + " " + std::to_string((control[1] | (control[2] << 8)) * 10) + " ms");
        return true;
    }

    std::vector<QString> written;
    std::vector<std::string> lines;
    std::string failed;  // the frame file that could not be written

private:
    QDir dir_;
};

}  // namespace

int RunFrames(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ombrelt-cli --frames IN DIR\n");
        return 2;
    }
    const std::string in = argv[0];
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    // A converted BMP or JPEG goes to a temporary folder of this run's own.
    ScopedTempDir temp;
    CliHost host;
    std::string gifPath;
    if (!PrepareInput(in, host, gifPath, temp.Path())) return 1;

    QByteArray bytes;
    if (!ReadGifFile(QString::fromLocal8Bit(gifPath.c_str()), bytes)) {
        std::fprintf(stderr, "ombrelt-cli: Bad open for %s\n", in.c_str());
        return 1;
    }
    const bool created = !QDir(outDir).exists();
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "ombrelt-cli: cannot create the folder %s\n", argv[1]);
        return 1;
    }

    FrameWriter writer{QDir(outDir)};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const int code = writer.Decode(&buffer);
    if (code != GifOk || !writer.failed.empty()) {
        // A failed run leaves no frames behind that could pass for its result.
        for (const QString& path : writer.written) QFile::remove(path);
        if (created) QDir().rmdir(outDir);
        if (!writer.failed.empty())
            std::fprintf(stderr, "ombrelt-cli: cannot write %s\n", writer.failed.c_str());
        else
            std::fprintf(stderr, "ombrelt-cli: %s: %s\n", in.c_str(), GIFImage::ResultText(code));
        return 1;
    }
    // Frame files of an earlier, longer run into the same folder would pass for frames of
    // this picture: remove those this run did not write. Only names of the shape written
    // here (frame-, four or more digits, .png) are touched; anything else stays.
    {
        const QDir dir(outDir);
        bool stale = false;
        for (const QString& name : dir.entryList({"frame-*.png"}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive)) {
            const QString digits = name.mid(6, name.size() - 10);
            bool numbered = digits.size() >= 4;
            for (QChar c : digits) numbered = numbered && c >= QChar('0') && c <= QChar('9');
            const QString path = dir.filePath(name);
            if (!numbered || std::find(writer.written.begin(), writer.written.end(), path) != writer.written.end()) continue;
            if (!QFile::remove(path)) {
                std::fprintf(stderr, "ombrelt-cli: cannot remove the old frame %s\n", path.toLocal8Bit().constData());
                stale = true;
            }
        }
        if (stale) return 1;
    }
    for (const std::string& line : writer.lines) std::printf("%s\n", line.c_str());
    return 0;
}
