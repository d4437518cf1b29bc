#pragma once
// Reads the format and the samples out of the bytes of a RIFF WAVE file, checking every
// chunk against the size of the data, so a damaged file is refused instead of played.

#include <QByteArray>

struct WaveFile {
    bool valid = false;
    int format = 0; // 1 for PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    QByteArray samples; // the data chunk

    static WaveFile Parse(const QByteArray& bytes);
};
