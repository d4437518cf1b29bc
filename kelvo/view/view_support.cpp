/*
 * Shows a wait cursor from the first progress report until closing or destruction, and sends error
 * texts to one process-wide hook or else to a modal box.
 */
#include "kelvo/view/view_support.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

namespace {
std::function<void(const QString&)>& Hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}
}  // namespace

struct ViewBusy::Impl {
    long total = 1;
    bool shown = false;
};

ViewBusy::ViewBusy(long total) : impl_(new Impl) { impl_->total = total > 0 ? total : 1; }

ViewBusy::~ViewBusy() { Close(); }

void ViewBusy::Progress(long)
{
    // Override cursors stack, so repeated calls must push just one for Close() to pop.
    if (!impl_->shown && qGuiApp) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        impl_->shown = true;
    }
    QCoreApplication::processEvents();
}

void ViewBusy::Close()
{
    // The destructor comes here again after an explicit Close(); the flag prevents a second pop.
    if (impl_->shown) {
        QGuiApplication::restoreOverrideCursor();
        impl_->shown = false;
    }
}

void ViewErrorBox(const QString& text)
{
    if (Hook()) {
        Hook()(text);
        return;
    }
    // A message box needs a QApplication; without one the text is dropped.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok);
    box.exec();
}

void SetViewMessageHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }
