/*
 * Connects picture conversion to the screen: a wait box that the observer owns, and error boxes.
 */
#include "app/picture_open.h"

#include <QCoreApplication>
#include <QString>

#include "app/wait_message.h"
#include "kelvo/support/msgbox.h"

WaitMessageObserver::WaitMessageObserver(QWidget* owner) : owner_(owner) {}
// Defined here because deleting the box needs the full TWaitMessage type, which the header only
// declares.
WaitMessageObserver::~WaitMessageObserver() = default;

void WaitMessageObserver::Show(const char* text)
{
    box_.reset(ShowWaitMessage(owner_, QString::fromUtf8(text)));
}

void WaitMessageObserver::Close() { box_.reset(); }

bool WaitMessageObserver::ClosedByUser() { return box_ && box_->ClosedByUser(); }

void WaitMessageObserver::ProcessEvents() { QCoreApplication::processEvents(); }

void MessageBoxes::Error(const char* text) { MsgBox(MB_ICONHAND, nullptr, "%s", text); }
