#pragma once
// TWebBtn: the skinned push button. A background bitmap, one of four state bitmaps centred on
// it and a centred one-line caption; its look changes while hovered (active), while a mouse
// button is held on it (pressed) and while disabled.

#include "kelvo/controls/bitmap.h"
#include "kelvo/controls/label.h"

class TWebBtn : public TLabelExt {
    Q_OBJECT
public:
    enum State { stateActive = 0, stateNormal = 1, statePressed = 2 };

    explicit TWebBtn(QWidget* parent = nullptr);

    TColor ColorActive = clWhite;  // caption colour while hovered
    TColor ColorPress = clRed;     // caption colour of the pressed look
    TColor ColorFrame = clGray;    // hover frame colour
    bool DrawFocusRect = false;    // draw the rounded hover frame
    bool Ctl3D = false;            // two-tone hover frame, embossed disabled caption

    const TBitmap& PictureBackGr() const { return backGr_; }
    void SetPictureBackGr(const TBitmap& b);
    const TBitmap& PictureActive() const { return active_; }
    void SetPictureActive(const TBitmap& b) { SetState(active_, b); }
    const TBitmap& PicturePress() const { return press_; }
    void SetPicturePress(const TBitmap& b) { SetState(press_, b); }
    const TBitmap& PictureNormal() const { return normal_; }
    void SetPictureNormal(const TBitmap& b) { SetState(normal_, b); }
    const TBitmap& PictureDisabled() const { return disabled_; }
    void SetPictureDisabled(const TBitmap& b) { SetState(disabled_, b); }
    bool PictureTransparent() const { return pictureTransparent_; }
    void SetPictureTransparent(bool on);

    int TextDX() const { return textDX_; }
    void SetTextDX(int v) { SetOffset(textDX_, v); }
    int TextDY() const { return textDY_; }
    void SetTextDY(int v) { SetOffset(textDY_, v); }
    int PictureDX() const { return pictureDX_; }
    void SetPictureDX(int v) { SetOffset(pictureDX_, v); }
    int PictureDY() const { return pictureDY_; }
    void SetPictureDY(int v) { SetOffset(pictureDY_, v); }

    // Takes the size of a non-empty background bitmap.
    void Bounds();
    void Loaded() override;

    // True while the pointer is over the enabled button.
    bool Hovered() const { return hover_; }
    // Draws the whole button for a caption colour and a state.
    void Print(QPainter& p, TColor captionColor, State state);

protected:
    void Paint(QPainter& p) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    // Sizing follows the background bitmap, never the caption.
    void AdjustBounds() override {}

private:
    void SetState(TBitmap& target, const TBitmap& b);
    void SetOffset(int& field, int v);

    TBitmap backGr_, active_, press_, normal_, disabled_;
    bool pictureTransparent_ = false;
    int textDX_ = 0, textDY_ = 0, pictureDX_ = 0, pictureDY_ = 0;
    bool hover_ = false;
    bool pressedLook_ = false; // the pressed look lasts from mouse down to mouse up
};
