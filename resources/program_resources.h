#pragma once
// The program's own pictures, cursors, sounds and icon, embedded in the program and looked up
// by name.

#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QString>

// A bitmap by name ("BMP_MIN", "PICTEXT_E_BTNOPEN_NORMAL", ...); a null image when unknown.
QImage ProgramBitmap(const QString& name);
// A cursor by name ("IDC_HANDARROW", "IDC_HANDPOINT", "IDC_HANDPOINTDOWN", "IDC_HANDDRAG",
// "IDC_HANDVIEW"); the plain arrow, with a null pixmap, when unknown.
QCursor ProgramCursor(const QString& name);
// A sound by name ("TICK", "BEEP") as the bytes of a RIFF WAVE file; empty when unknown.
QByteArray ProgramSound(const QString& name);
// Plays a sound without waiting for it; nothing at all when the name is unknown or there is no
// audio output.
void PlayProgramSound(const QString& name);
// The application icon, in every size it is drawn at.
QIcon ProgramIcon();
