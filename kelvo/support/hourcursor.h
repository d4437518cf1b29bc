#pragma once
// THourCursor: the busy cursor of a long operation. Progress(done) moves a clock through
// twelve pictures as done goes from 0 to total and lets pending events run every time;
// Close (or the destructor) puts the previous screen cursor back.

class QCoreApplication;
class TScreen;

class THourCursor {
public:
    // screen and application: null for the process-wide ones. A total below 1 counts as 1.
    explicit THourCursor(long total, TScreen* screen = nullptr,
                         QCoreApplication* application = nullptr);
    ~THourCursor() { Close(); }
    THourCursor(const THourCursor&) = delete;
    THourCursor& operator=(const THourCursor&) = delete;

    void Progress(long done);
    void Close();

    // The clock shown now (0 ... 11), or -1 before the first Progress and after Close.
    int Step() const { return step_; }

private:
    long total_;
    QCoreApplication* application_;
    TScreen* screen_;
    int savedCursor_;
    int step_ = -1;
};
