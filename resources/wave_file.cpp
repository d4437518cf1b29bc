/*
 * Walks the chunks of a RIFF WAVE file held in memory and copies out the format fields and the
 * samples. Early returns hand back a result still marked invalid, since valid is set only after
 * the walk.
 */
#include "resources/wave_file.h"

namespace {

// Little-endian, with no bounds check: the caller makes sure four bytes are there.
quint32 Read32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

quint16 Read16(const QByteArray& b, qsizetype at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

} // namespace

WaveFile WaveFile::Parse(const QByteArray& bytes)
{
    WaveFile w;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return w;
    // The RIFF size may claim more than is there; only what is there is read.
    const qsizetype end = std::min<qsizetype>(bytes.size(), qsizetype(Read32(bytes, 4)) + 8);
    bool haveFormat = false, haveData = false;
    qsizetype at = 12;
    while (at + 8 <= end) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = Read32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (qsizetype(size) > end - body) return w;
        if (id == "fmt ") {
            if (size < 16) return w;
            w.format = Read16(bytes, body);
            w.channels = Read16(bytes, body + 2);
            w.sampleRate = int(Read32(bytes, body + 4));
            w.bitsPerSample = Read16(bytes, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            w.samples = bytes.mid(body, size);
            haveData = true;
        }
        // Chunks start at even offsets, and the padding byte is not counted in size: a 5-byte body
        // at 20 puts the next chunk at 26.
        at = body + qsizetype(size) + (size & 1);
    }
    w.valid = haveFormat && haveData && w.channels > 0 && w.sampleRate > 0 &&
              (w.bitsPerSample == 8 || w.bitsPerSample == 16);
    return w;
}
