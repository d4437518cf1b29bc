#include "wave_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 22050;

void Put32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

void Put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// Samples in -1..1 to an 8-bit unsigned PCM wave file.
QByteArray Wave(const std::vector<double>& samples)
{
    QByteArray out;
    const quint32 n = quint32(samples.size());
    out.append("RIFF");
    Put32(out, 36 + n + (n & 1));
    out.append("WAVE");
    out.append("fmt ");
    Put32(out, 16);
    Put16(out, 1);     // PCM
    Put16(out, 1);     // mono
    Put32(out, kRate); // samples per second
    Put32(out, kRate); // bytes per second
    Put16(out, 1);     // block align
    Put16(out, 8);     // bits per sample
    out.append("data");
    Put32(out, n);
    for (double s : samples) out.append(char(std::clamp(int(std::lround(128 + 127 * s)), 0, 255)));
    if (n & 1) out.append(char(128)); // chunks are word aligned
    return out;
}

} // namespace

QByteArray TickSound()
{
    // A short mechanical click: a fast-decaying 2.2 kHz burst with a little noise at its start.
    const int n = kRate * 25 / 1000;
    std::vector<double> s(n);
    unsigned noise = 12345;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        noise = noise * 1103515245u + 12345u;
        double hiss = (double((noise >> 16) & 0x7FFF) / 16384.0 - 1.0) * std::exp(-t * 900);
        s[i] = 0.8 * std::exp(-t * 260) * std::sin(2 * M_PI * 2200 * t) + 0.3 * hiss;
    }
    return Wave(s);
}

QByteArray BeepSound()
{
    // 150 ms at 880 Hz with 10 ms fades, so it starts and stops without a click.
    const int n = kRate * 150 / 1000, fade = kRate / 100;
    std::vector<double> s(n);
    for (int i = 0; i < n; ++i) {
        double env = std::min({1.0, double(i) / fade, double(n - 1 - i) / fade});
        s[i] = 0.6 * env * std::sin(2 * M_PI * 880 * double(i) / kRate);
    }
    return Wave(s);
}
