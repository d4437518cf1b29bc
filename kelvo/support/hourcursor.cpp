#include "kelvo/support/hourcursor.h"

#include <QGuiApplication>

#include "kelvo/support/cursors.h"

THourCursor::THourCursor(long total, TScreen* screen, QCoreApplication* application)
    : total_(total > 0 ? total : 1),
      application_(application ? application : QCoreApplication::instance()),
      screen_(screen ? screen : &Screen())
{
    // Cursors exist only with a GUI; without one the clock just counts its steps.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (int i = 1; i <= 12; ++i)
            screen_->SetCursorShape(63 + i, LoadResCursor(QStringLiteral("IDC_CLOCK%1").arg(i)));
    savedCursor_ = screen_->Cursor();
}

void THourCursor::Progress(long done)
{
    // In 128 bits: done * 12 cannot overflow whatever the caller counts.
    __int128 s = __int128(done) * 12 / total_ - 1;
    int step = s < 0 ? 0 : s > 11 ? 11 : int(s);
    if (step != step_) {
        step_ = step;
        screen_->SetCursor(crClock1 + step);
    }
    if (application_) application_->processEvents();
}

void THourCursor::Close()
{
    if (step_ == -1) return;
    screen_->SetCursor(savedCursor_);
    step_ = -1;
}
