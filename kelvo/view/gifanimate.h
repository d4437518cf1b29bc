#pragma once
// TGIFAnimate: shows a GIF file, a still picture or an animation played by a timer, at an
// integer zoom level or stretched into the control. It keeps the file's raw bytes so that
// it can write them out again. A leading view can drive a follower view frame by frame.
//
// Every frame is composed once, when the file is loaded, into a picture of the whole
// logical screen; playback only draws those pictures. The pictures share the tiles that
// frames leave unchanged (FramePicture). A view keeps at most 1 GiB of them
// (kMaxComposedBytes in gifloader.h): a file that needs more stops loading with a message
// and keeps the frames composed so far.

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "codec/containers.h"
#include "kelvo/view/framepicture.h"

class QBuffer;
class QPainter;
class QTimer;
class TGIFAnimate;

enum TShowType { stNormal = 0, stStretch = 1, stProportionalStretch = 2 };

// One frame of a view.
struct ImageItem {
    FramePicture Bitmap;  // the composed picture shown while this frame is on
    int Delay = 0;        // display time in milliseconds (the file's hundredths x 10)
    int PeerFrame = -1;   // matching frame of the follower; set by the views' owner
    uint8_t Disposal = 0; // the frame's disposal method, 0 to 7
};

// The view's raw GIF bytes as one storable property, "Data".
class ImageData {
public:
    explicit ImageData(TGIFAnimate* view) : view_(view) {}
    // Stored only when there is something to store.
    bool HasData() const;
    QByteArray Data() const;
    // Takes the stored bytes and loads them.
    void SetData(const QByteArray& bytes);

private:
    TGIFAnimate* view_;
};

// Passed to OnError when drawing at a zoom level failed.
struct TGIFErrorInfo {
    int Kind = 0;   // 0: drawing at a zoom level failed
    int Width = 0;  // size of the picture that was asked for
    int Height = 0;
};

class TGIFAnimate : public QWidget {
    Q_OBJECT
public:
    explicit TGIFAnimate(QWidget* owner = nullptr);
    ~TGIFAnimate() override;

    // Properties.
    bool Active() const { return active_; }
    bool ShowProgress = true;       // busy cursor while a file is decoded
    bool ShowSlideFrame = false;    // dotted frame around frames smaller than the picture
    int DefImageNum() const { return defImageNum_; }
    int ZoomLevel() const { return zoomLevel_; }
    TShowType ShowType() const { return showType_; }
    ImageData* Picture() const { return picture_; }
    uint32_t BackGroundColor = 0;   // colour value 0x00BBGGRR the pictures are composed on
    std::function<void(TGIFErrorInfo*)> OnError;

    QString FileName;
    QBuffer* GifData;               // the raw bytes of the GIF last loaded
    ivector<ImageItem> Images;
    TGIFAnimate* Follower = nullptr;  // not owned
    QTimer* PlayTimer;
    int LoopCount = 0;
    int CurImage = 0;
    bool Loading = false;

    bool LoadFromFile(const QString& name);
    bool Load();
    bool SaveToFile(const QString& name);
    // Copies the frames and settings of another view; anything else is ignored.
    void Assign(QObject* source);
    void Clear();
    void SetActive(bool a);
    void SetDefImageNum(int n);
    void SetShowType(TShowType t);
    void SetZoomLevel(int z);
    void AdjustBounds();
    void DrawPicture(int i);
    void OnTickTimer();
    void OnRepaint();
    // After the view has been set up from stored properties.
    void Loaded();

    int FrameCount() const { return int(Images.size()); }
    // The frame drawn last, -1 before any.
    int ShownImage() const { return shown_; }
    // Where DrawPicture puts frame i in the current show type and client size.
    QRect PictureRect(int i) const;
    // Proportional stretch of a w x h picture into a cw x ch client area, at the top left.
    static QRect ProportionalRect(int w, int h, int cw, int ch);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Paint(QPainter& painter, int i);

    bool active_ = false;
    int defImageNum_ = 0;
    int zoomLevel_ = 1;
    TShowType showType_ = stNormal;
    ImageData* picture_;
    int shown_ = -1;
    int pending_ = -1;            // frame a timer tick asked to draw, painted on the next paint
    QPainter* painter_ = nullptr; // set while a paint event runs
    bool ticking_ = false;        // inside OnTickTimer
    bool selecting_ = false;      // inside SetDefImageNum
    int assembled_ = -1;          // the frame whose whole picture `picture` holds
    QImage assembledImage_;
};
