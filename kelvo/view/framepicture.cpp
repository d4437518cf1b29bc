/*
 * Cuts a composed frame into square tiles and puts it together again. Capture fixes the size and
 * the tile grid, which the other methods use to find a pixel: first the tile by row and column,
 * then the place inside it. Pictures hold tiles jointly through shared_ptr, so writing has to go
 * through MutablePixel.
 */
#include "kelvo/view/framepicture.h"

#include <algorithm>
#include <cstring>

namespace {
// Pictures get larger tiles until they need at most this many, which keeps the per-frame
// list of tiles small for large pictures.
constexpr int kMaxTiles = 1024;
}  // namespace

QRgb FramePicture::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const QRgb* tile = tiles_[size_t((y / tile_) * cols_ + x / tile_)].get();
    return tile[(y % tile_) * tile_ + x % tile_];
}

// Does no range check, unlike pixel(): x and y must lie inside the picture. The pointer is good
// for this one pixel's tile only.
QRgb* FramePicture::MutablePixel(int x, int y)
{
    std::shared_ptr<QRgb[]>& tile = tiles_[size_t((y / tile_) * cols_ + x / tile_)];
    if (tile.use_count() > 1) {
        auto own = std::make_shared_for_overwrite<QRgb[]>(size_t(tile_) * tile_);
        std::memcpy(own.get(), tile.get(), size_t(tile_) * tile_ * sizeof(QRgb));
        tile = std::move(own);
    }
    return tile.get() + (y % tile_) * tile_ + x % tile_;
}

QImage FramePicture::ToImage() const
{
    if (isNull()) return {};
    QImage image(width_, height_, QImage::Format_ARGB32);
    if (image.isNull()) return image;
    for (int ty = 0; ty < rows_; ++ty)
        for (int tx = 0; tx < cols_; ++tx) {
            // Tiles at the right and bottom edges are trimmed: at width 100 the fourth column
            // covers 96 to 99, so 4 pixels a row are copied.
            const QRect r = QRect(tx * tile_, ty * tile_, tile_, tile_) & rect();
            const QRgb* from = tiles_[size_t(ty * cols_ + tx)].get();
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(y)) + r.left(), from + (y - r.top()) * tile_,
                            size_t(r.width()) * sizeof(QRgb));
        }
    return image;
}

qint64 FramePicture::Capture(const QImage& work, const FramePicture* previous, const QRect& changed)
{
    width_ = work.width();
    height_ = work.height();
    tile_ = 32;
    // For 2000 x 1000, side 32 gives 63 x 32 = 2016 tiles, too many; side 64 gives 32 x 16 = 512.
    for (;;) {
        cols_ = (width_ + tile_ - 1) / tile_;
        rows_ = (height_ + tile_ - 1) / tile_;
        if (qint64(cols_) * rows_ <= kMaxTiles) break;
        tile_ *= 2;
    }
    tiles_.assign(size_t(cols_) * rows_, nullptr);
    // Index i names the same pixels in both pictures only if their grids agree. previous must be
    // another object, since this one's tiles were just dropped.
    const bool share = previous && previous->size() == size() && previous->tile_ == tile_;
    qint64 taken = qint64(tiles_.size()) * qint64(sizeof(tiles_[0]));
    for (int ty = 0; ty < rows_; ++ty)
        for (int tx = 0; tx < cols_; ++tx) {
            const QRect r = QRect(tx * tile_, ty * tile_, tile_, tile_) & rect();
            const size_t i = size_t(ty * cols_ + tx);
            // Needs changed to cover every pixel that differs from previous, or the shared tile
            // shows old content.
            if (share && !r.intersects(changed)) {
                tiles_[i] = previous->tiles_[i];
                continue;
            }
            auto tile = std::make_shared_for_overwrite<QRgb[]>(size_t(tile_) * tile_);
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(tile.get() + (y - r.top()) * tile_, reinterpret_cast<const QRgb*>(work.constScanLine(y)) + r.left(),
                            size_t(r.width()) * sizeof(QRgb));
            tiles_[i] = std::move(tile);
            taken += qint64(tile_) * tile_ * qint64(sizeof(QRgb));
        }
    return taken;
}
