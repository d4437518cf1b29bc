#pragma once
// The screen's cursor table: cursor ids as the program uses them, each mapped to a
// QCursor, and the current screen-wide cursor (an override cursor while not 0).
// The program puts its own pictures into the table with SetCursorShape.
// QCursor objects need a QGuiApplication: without one only Cursor/SetCursor may be used
// (they then just keep the id).

#include <QCursor>
#include <QImage>
#include <QString>
#include <map>

enum : int {
    crDefault = 0,       // no screen-wide cursor: every widget shows its own
    crArrow = -2,
    crIBeam = -4,
    crDrag = -12,
    crHandPoint = -21,
    crHandPressed = 2,   // the program's pressed hand
    crClock1 = 64,       // busy clock, first of twelve (64 ... 75)
};

class TScreen {
public:
    // The cursor of an id: the picture put into the table, else the standard shape of the
    // id, else the arrow.
    QCursor CursorOf(int id) const;
    bool HasCursor(int id) const;
    void SetCursorShape(int id, const QCursor& cursor);

    // The screen-wide cursor id. Setting a non-zero id shows that cursor over every window
    // (a no-op without a QGuiApplication); setting 0 gives every widget its own back.
    int Cursor() const { return current_; }
    void SetCursor(int id);

private:
    std::map<int, QCursor> table_;
    int current_ = crDefault;
    bool overridden_ = false;
};

// The process-wide screen object.
TScreen& Screen();

// A cursor of Kelvo's own by resource name: "IDC_CLOCK1" ... "IDC_CLOCK12", or a picture
// ":/cursors/NAME.png" of the Qt resources (hot spot in the middle). ok tells whether the
// name was known; unknown names give the arrow. Needs a QGuiApplication.
QCursor LoadResCursor(const QString& name, bool* ok = nullptr);

// The drawing of clock cursor n (1 ... 12): a 32x32 clock face, the hand at n o'clock.
QImage ClockCursorImage(int n);
