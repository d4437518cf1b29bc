#pragma once
// Synthesised sounds as RIFF WAVE bytes: PCM, mono, 8 bits, 22050 Hz.

#include <QByteArray>

QByteArray TickSound();
QByteArray BeepSound();
