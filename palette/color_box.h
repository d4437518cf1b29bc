#pragma once
// ColorBox: one cell of the palette editor's grid. It paints its entry's colour with an
// outline that tells the entry's state (a selected cell is crossed, the target gets a plus)
// and passes clicks, double-clicks and the pointer's arrival on to the editor.

#include <functional>

#include <QWidget>

struct PalEntry;

class ColorBox : public QWidget {
    Q_OBJECT
public:
    ColorBox(QWidget* parent, PalEntry* entry, int tag);

    int Tag() const { return tag_; }
    const PalEntry* Entry() const { return entry_; }

    std::function<void(int tag, Qt::KeyboardModifiers shift)> OnClick;
    std::function<void(int tag)> OnDblClick;
    std::function<void(int tag)> OnMouseEnter;

    static constexpr int kSize = 12;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;

private:
    PalEntry* entry_;
    int tag_;
    bool pressed_ = false;
};
