#pragma once
// A composed frame picture kept as square tiles that consecutive frames share: a frame
// costs only the tiles it changed, so a long animation of small changes stays small
// while every frame can still be drawn whole (ToImage) without any decoding.

#include <QImage>
#include <QRect>
#include <memory>
#include <vector>

class FramePicture {
public:
    bool isNull() const { return width_ == 0 || height_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    QSize size() const { return {width_, height_}; }
    QRect rect() const { return {0, 0, width_, height_}; }
    QRgb pixel(int x, int y) const;
    // The whole picture as one image (ARGB32).
    QImage ToImage() const;

    // Takes the picture of work (ARGB32). Tiles that do not meet `changed` are shared with
    // `previous` when it has the same size. Returns the bytes newly taken; throws
    // std::bad_alloc when they cannot be had.
    qint64 Capture(const QImage& work, const FramePicture* previous, const QRect& changed);
    // The pixel, in a tile of this picture's own (a shared tile is copied first).
    QRgb* MutablePixel(int x, int y);

private:
    int width_ = 0, height_ = 0;
    int tile_ = 32;  // side of a tile in pixels
    int cols_ = 0, rows_ = 0;
    std::vector<std::shared_ptr<QRgb[]>> tiles_;
};
