// Every file of the conformance suite composes to its reference frames, pixel for pixel.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "kelvo/view/tests/gif_builder.h"

namespace {

// Compares two RGBA pictures; fully transparent pixels match whatever their colour.
// Returns "" or a description of the first difference.
std::string Difference(const QImage& got, const QImage& want)
{
    // Sizes are settled before the pixel loop, because QImage::pixel may only be asked for
    // coordinates inside the picture, and the loop takes its bounds from want alone.
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) + " instead of " +
               std::to_string(want.width()) + "x" + std::to_string(want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            if (qAlpha(a) == 0 && qAlpha(b) == 0) continue;
            if (a != b) {
                char text[96];
                // Both values print as AARRGGBB, so FF00FF00 is opaque green.
                std::snprintf(text, sizeof text, "pixel (%d,%d) is %08X, expected %08X", x, y, a, b);
                return text;
            }
        }
    return "";
}

TEST(Conformance, EveryFileComposesToItsReferenceFrames)
{
    const QDir dir(QString::fromStdString(Corpus("conformance/gifs")));
    const QStringList files = dir.entryList({"*.gif"}, QDir::Files, QDir::Name);
    // A wrong corpus path would leave the loop below nothing to do, and the test would pass
    // without checking a file.
    ASSERT_FALSE(files.isEmpty()) << "no conformance files in " << dir.path().toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString base = QFileInfo(file).completeBaseName();
        std::vector<QImage> want;
        // References are numbered from 0 and the first number that does not load ends the list, so
        // a gap hides the later ones and shows up as a wrong frame count.
        for (int k = 0;; ++k) {
            QImage ref(dir.filePath(QString("frames/%1-%2.png").arg(base).arg(k)));
            // The name without a number is tried for frame 0 alone. Tried for later numbers too,
            // it would load again each time and the loop would never end.
            if (ref.isNull() && k == 0) ref = QImage(dir.filePath(QString("frames/%1.png").arg(base)));
            if (ref.isNull()) break;
            want.push_back(ref.convertToFormat(QImage::Format_ARGB32));
        }
        ASSERT_FALSE(want.empty()) << "no reference frames";
        const Decoded d = DecodeFile(dir.filePath(file).toStdString());
        EXPECT_EQ(d.code, GifOk);
        // This has to stop the test on a mismatch, since the loop below indexes d.frames by the
        // positions of want.
        ASSERT_EQ(d.frames.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(Difference(d.frames[k].picture, want[k]), "") << "frame " << k;
    }
}

}  // namespace
