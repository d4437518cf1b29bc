#pragma once
// TWebCbx: the skinned check box. One of four bitmaps (checked or not, enabled or not) at the
// left edge, the caption to its right; a left button press toggles Checked.

#include <QSize>

#include "kelvo/controls/bitmap.h"
#include "kelvo/controls/label.h"

class TWebCbx : public TLabelExt {
    Q_OBJECT
public:
    explicit TWebCbx(QWidget* parent = nullptr);

    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    int TextMargin() const { return textMargin_; }
    void SetTextMargin(int v);
    TColor DisabledTextColor() const { return disabledTextColor_; }
    void SetDisabledTextColor(TColor c);

    const TBitmap& PictureChecked() const { return checkedPic_; }
    void SetPictureChecked(const TBitmap& b) { SetPicture(checkedPic_, b, true); }
    const TBitmap& PictureUnchecked() const { return uncheckedPic_; }
    void SetPictureUnchecked(const TBitmap& b) { SetPicture(uncheckedPic_, b, true); }
    const TBitmap& PictureCheckedDisabled() const { return checkedDisPic_; }
    void SetPictureCheckedDisabled(const TBitmap& b) { SetPicture(checkedDisPic_, b, false); }
    const TBitmap& PictureUncheckedDisabled() const { return uncheckedDisPic_; }
    void SetPictureUncheckedDisabled(const TBitmap& b) { SetPicture(uncheckedDisPic_, b, false); }

    // The largest width and the largest height among the four bitmaps.
    QSize GetMaxPicture() const;
    // Localises, sizes, then gives every still empty picture the library's own.
    void Loaded() override;

protected:
    void Paint(QPainter& p) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    // Width = widest bitmap + caption + TextMargin; height = max(caption, tallest bitmap) + 4.
    void AdjustBounds() override;

private:
    void SetPicture(TBitmap& target, const TBitmap& b, bool enabledPicture);

    bool checked_ = false;
    int textMargin_ = 0;
    TColor disabledTextColor_ = clBlack;
    TBitmap checkedPic_, uncheckedPic_, checkedDisPic_, uncheckedDisPic_;
};
