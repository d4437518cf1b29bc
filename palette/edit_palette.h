#pragma once
// TEditPalette: the palette editor. It shows up to 256 colours as a 16 x 16 grid; the user
// merges colours by hand (Ctrl-click to select, the last one clicked is the target) or within
// a tolerance, changes a colour with a double-click, sorts by brightness, undoes the merges,
// and loads or saves RIFF palette files. Made once with the main window and reused by every
// run; a pop-up without a title bar, dragged by its background.

#include <cstdint>
#include <functional>

#include <QDialog>
#include <QPoint>
#include <QString>

#include "palette/palette_model.h"

class QFrame;
class QLineEdit;
class TBackGround;
class TLabelExt;
class TWebBtn;
class TWebCbx;
class TWebUpDn;

class TEditPalette : public QDialog, public PaletteModel {
    Q_OBJECT
public:
    explicit TEditPalette(QWidget* mainWindow = nullptr);
    ~TEditPalette() override;

    // Shows the palette (count triples of red, green, blue; usage pixels per entry; entry 0
    // locked when lockFirst) modally over the main window and returns the modal result
    // (QDialog::Accepted is 1). OK with cbxShowNextTime cleared calls OnShowNextTimeCleared.
    int Execute(const uint8_t* palette, int count, const uint32_t* usage, bool lockFirst);

    // The form's handlers.
    void ClickOk();
    void ClickCancel();
    void MergeSelectedColors();
    void Unselect();
    void UndoPalette();
    void AutoMergeColors();
    void ClickSort();
    void SpinUpClick();
    void SpinDownClick();
    void LoadFromFile();
    void SaveToFile();
    void SortByColor();

    // Lays the cells out (sorted when cbxSortByColor is ticked); removed colours leave no gaps.
    void Arrange();
    // The number of surviving colours and text 5062 in the Name label.
    void ShowCount();
    // The entry's red, green and blue values in the three component labels.
    void ShowComponents(int entry);

    // A cell's events.
    void CellClick(int entry, Qt::KeyboardModifiers shift);
    void CellDoubleClick(int entry);

    // The tolerance in Bound (1 to 100).
    int Tolerance() const;
    // Where the cell in grid position (column, row) sits on the background panel.
    static QPoint CellPosition(int column, int row) { return QPoint(8 + 13 * column, 26 + 13 * row); }

    // The form's controls.
    TBackGround* BackGr;
    QFrame* Frame;
    TWebBtn* btnLoadPalette;
    TWebBtn* btnSavePalette;
    TWebBtn* btnMergeColors;
    TWebBtn* btnUnselect;
    TWebBtn* btnUndo;
    TWebBtn* btnAutoMerge;
    TLabelExt* LabelExt1;
    QLineEdit* Bound;
    TWebUpDn* WebUpDn1;
    TWebCbx* cbxSortByColor;
    TLabelExt* Red;
    TLabelExt* Green;
    TLabelExt* Blue;
    TLabelExt* Name;
    TWebCbx* cbxShowNextTime;
    TWebBtn* webExit;
    TWebBtn* webCancel;
    TWebBtn* WebBtn2;

    // What the form asks of the program around it; each has a working default.
    // The picture open in the main window: the palette files' dialogs start beside it.
    std::function<QString()> SourceName;
    // OK with "show this dialog next time" cleared: manual correction is switched off.
    std::function<void()> OnShowNextTimeCleared;
    // The colour dialog (true and the colour chosen, false when cancelled).
    std::function<bool(QColor& colour)> ChooseColor;
    // The file dialogs: an empty name when cancelled.
    std::function<QString(bool save, const QString& folder, const QString& name, const QString& filter)> AskFileName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void RepaintCells();
    QString StartFolder(QString* name) const;
    // Shows a screen-wide cursor of the form's own (crDefault: gives it back).
    void HoldCursor(int id);

    bool dragging_ = false;
    bool cursorHeld_ = false;
    QPoint grab_;
};

// Text 5066 ("Palette files (*.pal)|*.pal|All files (*.*)|*.*") as a file dialog filter.
QString PalDialogFilter(const QString& text);
