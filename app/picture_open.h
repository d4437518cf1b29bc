#pragma once
// What opening a BMP or JPEG picture shows in the program: the wait message while the
// picture is converted (its close button abandons the conversion) and a message box
// with the hand icon for every failure.

#include <memory>

#include "raster/import.h"

class QWidget;
class TWaitMessage;

class WaitMessageObserver : public ConvertObserver {
public:
    explicit WaitMessageObserver(QWidget* owner);
    ~WaitMessageObserver() override;

    void Show(const char* text) override;
    void Close() override;
    bool ClosedByUser() override;
    void ProcessEvents() override;

    // The box while a conversion runs; null otherwise.
    TWaitMessage* Box() const { return box_.get(); }

private:
    QWidget* owner_;
    std::unique_ptr<TWaitMessage> box_;
};

class MessageBoxes : public ConvertMessages {
public:
    void Error(const char* text) override;
};
