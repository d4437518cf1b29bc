#pragma once
// The view's ties to the support library: the busy cursor shown while a file is decoded
// and the message box for load failures. Tests replace the message box through
// SetViewMessageHook, since a modal box would wait for a click that never comes.

#include <QString>
#include <functional>
#include <memory>

class ViewBusy {
public:
    explicit ViewBusy(long total);
    ~ViewBusy();
    ViewBusy(const ViewBusy&) = delete;
    ViewBusy& operator=(const ViewBusy&) = delete;
    // Moves the clock on and lets pending events run.
    void Progress(long done);
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Shows an error message (error icon, no caption) or hands it to the hook when one is set.
void ViewErrorBox(const QString& text);
// A null hook restores the message box.
void SetViewMessageHook(std::function<void(const QString&)> hook);
