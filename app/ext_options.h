#pragma once
// TExtOptions: the advanced options dialog behind the main window's webAdvanced button.
// It holds the compression options, the batch options and the preview background colour.
// Its check boxes, radio group and edits are the live store of those options: the
// compression run, batch mode and the options store read and set them directly, so there
// is nothing to apply or cancel and every closing button only closes it.
//
// Created once by the main window (its owner) and kept until the program ends.

#include <functional>

#include <QDialog>
#include <QPoint>

#include "kelvo/controls/colors.h"

class QLineEdit;
class TBackGround;
class TLabelExt;
class TWebBtn;
class TWebCbx;
class TWebRadio;

class TExtOptions : public QDialog {
    Q_OBJECT
public:
    explicit TExtOptions(QWidget* owner = nullptr);
    ~TExtOptions() override;

    // Design size: 230 wide, and tall enough for the two run options below the noise
    // smoothing (keep comments, exact run).
    static constexpr int kWidth = 230;
    static constexpr int kHeight = 278;

    // --- the form's controls ---
    TBackGround* BackGround1;        // fills the client area and carries everything else
    TWebBtn* WebBtn2;                // picture bar at the top edge; closes
    TLabelExt* LabelExt3;            // "OPTIONS" heading
    TWebCbx* webShowSlideFrame;      // result view draws the frame of trimmed frames
    TWebCbx* cbxManualEditPalette;   // palette editor opens when a global palette is built
    TWebCbx* cbxSmoothingNoise;      // noise smoothing in the run
    TWebCbx* cbxKeepComments;        // the result keeps the source's comments
    TWebCbx* cbxExactRun;            // only the local-palette version and the global trial
    TWebCbx* useGlobPal;             // try a global palette; invisible, set by the stored option
    TWebRadio* webInterlace;         // 0 leave, 1 remove, 2 set
    TWebCbx* cbxCut;                 // cut the four margins
    QLineEdit* CLeft;
    QLineEdit* CRight;
    QLineEdit* CTop;
    QLineEdit* CBottom;
    TLabelExt* txtLeft;
    TLabelExt* txtRight;
    TLabelExt* txtTop;
    TLabelExt* txtBottom;
    TLabelExt* LabelExt1;            // "BATCH MODE" heading
    TWebCbx* webRecurseSubDir;       // batch also walks subdirectories
    TWebCbx* webSaveResult;          // batch saves each result over its source
    TBackGround* BackGrColor;        // swatch of the preview background colour
    TLabelExt* LabelExt2;            // the swatch's label
    TWebBtn* webExit;
    TWebBtn* webCancel;

    // --- state of one opening ---
    bool FColorChanged = false;      // the background colour was changed
    bool FOptionsClicked = false;    // webShowSlideFrame, webRecurseSubDir or webSaveResult was clicked
    bool Dragging() const { return dragging_; }

    // The preview background colour: the swatch, the owner's views "Src" and "Target"
    // (BackGroundColor) and its panes "paneSrc" and "paneTarget" (their colour) take it.
    // Used by the colour dialog and by whoever restores the stored colour.
    void ApplyBackgroundColor(TColor c);
    TColor BackgroundColor() const;

    // Centres the dialog over its owner and shows it modally (the margin edits enabled as
    // cbxCut says); returns when it is closed, the owner active again.
    int ShowModal();

    // --- handlers ---
    void cbxCutClick(QObject* sender);
    void ClickCbxSlideFrame(QObject* sender);
    void ChangeBkColor(QObject* sender);
    void CloseForm(QObject* sender);

    // Asks the user for a colour, starting from the given one; false when cancelled.
    // The platform's colour dialog unless replaced (the tests replace it).
    std::function<bool(TColor& color)> PickColor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormMouseDown(QPoint at);
    void FormMouseMove(QPoint at);
    void FormMouseUp();

    bool dragging_ = false;
    QPoint grab_; // where the drag began, in the pressed control's coordinates
};

// The dialog of the running program (set by the first dialog created, cleared with it).
extern TExtOptions* ExtOptions;
