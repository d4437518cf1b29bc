// Per-frame reductions: colour depth, noise smoothing, and the small numeric helpers.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "optimiser/optimiser.h"

uint32_t Percent(uint32_t whole, uint32_t part)
{
    // 64-bit arithmetic: the same figures as the 32-bit rule wherever that does not overflow.
    uint64_t w = whole, p = part;
    if (w > 16777215u) {
        w = (w + 128) >> 8;
        p = (p + 128) >> 8;
    }
    if (w == 0) return 0;
    uint64_t r = (p * 200 / w + 1) >> 1;
    return r > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(r);
}

uint32_t PercentOfTotal(uint64_t whole, uint64_t part)
{
    while (whole > 0xFFFFFFFFu) {
        whole >>= 1;
        part >>= 1;
    }
    if (part > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    return Percent(uint32_t(whole), uint32_t(part));
}

int BitsFor(uint32_t n)
{
    int bits = 1;
    for (int b = 31; b >= 0; --b)
        if (n & (uint32_t(1) << b)) {
            bits = b + 1;
            break;
        }
    return bits;
}

bool ParseMargin(const std::string& text, int& value)
{
    size_t i = 0, n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < n && text[i] == '+') ++i;
    size_t digits = 0;
    long v = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        v = v * 10 + (text[i] - '0');
        if (v > 65535) return false;  // no picture is that large
        ++i;
        ++digits;
    }
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (digits == 0 || i != n) return false;
    value = int(v);
    return true;
}

void SmoothNoise(uint8_t* pixels, const uint8_t* palette, int height, int width)
{
    if (width < 3 || height <= 0) return;
    int bright[256];
    for (int k = 0; k < 256; ++k)
        bright[k] = (palette[3 * k] + palette[3 * k + 1] + palette[3 * k + 2]) / 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(y) * width;
        for (int j = 0; j + 2 < width; ++j) {
            const int a = bright[row[j]], b = bright[row[j + 1]], c = bright[row[j + 2]];
            uint8_t chosen;
            if ((a >= b && c >= a) || (a >= c && b >= a))
                chosen = row[j];
            else if ((c >= a && b >= c) || (c >= b && a >= c))
                chosen = row[j + 2];
            else
                chosen = row[j + 1];
            row[j + 1] = chosen;
        }
    }
}

int ReduceColors(CodecHost& host, uint32_t level, int bits, uint8_t* pixels, uint8_t* palette,
                 size_t count, bool transparent, uint8_t t)
{
    const uint8_t mask = uint8_t((1u << std::min<uint32_t>(level, 7)) - 1);
    uint8_t fresh[768] = {};
    int used = 0;
    if (transparent) {
        std::memcpy(fresh, palette + 3 * t, 3);
        used = 1;
    }
    const int first = transparent ? 1 : 0;

    // How often each old index is used counts only where entries are merged; the
    // transparent index is not counted.
    uint32_t uses[256] = {};
    if (mask != 0) {
        for (size_t k = 0; k < count; ++k) ++uses[pixels[k]];
        if (transparent) uses[t] = 0;
    }
    // The new colour of a pixel depends only on its old index, so each old index is
    // searched once, when it first turns up (entries are made in that order); later
    // pixels reuse that answer. The transparent index becomes entry 0.
    int16_t mapped[256];
    std::fill(std::begin(mapped), std::end(mapped), int16_t(-1));
    if (transparent) mapped[t] = 0;
    uint8_t low[256] = {};  // mapped[] as bytes, where it is set
    auto one = [&](size_t k) {
        const uint8_t p = pixels[k];
        if (mapped[p] < 0) {
            const uint8_t r = palette[3 * p] | mask, g = palette[3 * p + 1] | mask, b = palette[3 * p + 2] | mask;
            int e = first;
            while (e < used && !(fresh[3 * e] == r && fresh[3 * e + 1] == g && fresh[3 * e + 2] == b)) ++e;
            if (e == used) {
                fresh[3 * e] = r;
                fresh[3 * e + 1] = g;
                fresh[3 * e + 2] = b;
                ++used;
            }
            mapped[p] = int16_t(e);
            low[p] = uint8_t(e);
        }
        pixels[k] = uint8_t(mapped[p]);
    };
    // Eight pixels at a time while all their indices have been met before (most of a
    // picture): a look-up each and no branch.
    size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        uint8_t* const at = pixels + k;
        int unseen = 0;
        for (int j = 0; j < 8; ++j) unseen |= mapped[at[j]];
        if (unseen < 0) {
            for (size_t j = k; j < k + 8; ++j) one(j);
            continue;
        }
        for (int j = 0; j < 8; ++j) at[j] = low[at[j]];
    }
    for (; k < count; ++k) one(k);
    // An empty frame still gets a 2-entry table.
    const int highest = std::max(used - 1, 0);

    if (mask != 0) {
        // A merged entry takes the exact colour of its most used old index (lowest on a tie).
        for (int e = first; e <= highest; ++e) {
            int best = -1;
            for (int old = 0; old < 256; ++old)
                if (mapped[old] == e && uses[old] > 0 && (best < 0 || uses[old] > uses[best])) best = old;
            if (best >= 0) std::memcpy(fresh + 3 * e, palette + 3 * best, 3);
        }
    }
    std::memcpy(palette, fresh, sizeof fresh);

    const int newBits = BitsFor(uint32_t(highest));
    if (newBits != bits) TraceLine(host, "Уменьшаю бит-на-пиксел: %d->%d (%d)", bits, newBits, highest);
    return newBits;
}
