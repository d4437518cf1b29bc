#pragma once
// TWebRadio: the skinned radio group. An optional title and a list of items, each with a
// bitmap marking the selected one, top to bottom in up to Columns columns; a left press on an
// item selects it. Items follow the language through the "I" LangLocale entry (comma text).

#include <cstdint>
#include <vector>

#include <QStringList>

#include "kelvo/controls/bitmap.h"
#include "kelvo/controls/label.h"

class TWebRadio : public TLabelExt {
    Q_OBJECT
public:
    // Where an item was last drawn: its hit rectangle (right and bottom exclusive) and the
    // position of its bitmap.
    struct Cell {
        int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
        int32_t X = 0, Y = 0;
    };

    explicit TWebRadio(QWidget* parent = nullptr);

    bool PictureTransparent = false; // item bitmaps leave their transparent colour out

    int TextMargin() const { return textMargin_; }
    void SetTextMargin(int v);
    int Columns() const { return columns_; }
    void SetColumns(int v);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int v);
    const QStringList& Items() const { return items_; }
    void SetItems(const QStringList& items);
    TColor DisabledTextColor() const { return disabledTextColor_; }
    void SetDisabledTextColor(TColor c);

    const TBitmap& PictureChecked() const { return checkedPic_; }
    void SetPictureChecked(const TBitmap& b);
    const TBitmap& PictureUnchecked() const { return uncheckedPic_; }
    void SetPictureUnchecked(const TBitmap& b);
    const TBitmap& PictureDisabled() const { return disabledPic_; }
    void SetPictureDisabled(const TBitmap& b);

    // Geometry of the last paint, one cell per item (a cell never drawn hits nothing).
    const std::vector<Cell>& Cells() const { return cells_; }

    // Caption and hint as a label, then the items from the "I" entry.
    void Localize(bool repaint) override;

protected:
    void Paint(QPainter& p) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void AdjustBounds() override {}

private:
    int textMargin_ = 0, columns_ = 1, itemIndex_ = -1;
    QStringList items_;
    TColor disabledTextColor_ = clBlack;
    TBitmap checkedPic_, uncheckedPic_, disabledPic_;
    std::vector<Cell> cells_;
};
