#include "raster/quantize.h"

#include <algorithm>
#include <cstring>

#include "raster/array.h"
#include "raster/colour.h"

namespace {

// Counts per 16 x 16 x 16 cell, indexed directly by the cell so that the pass costs no
// search per pixel; the records are then gathered in key order.
struct CellSums {
    uint32_t count[4096];
    uint64_t sumR[4096], sumG[4096], sumB[4096];
};

}  // namespace

void Quantize(uint8_t* pixels, int width, int height, int pad, QuantizedPicture& out)
{
    std::memset(out.Palette, 0, sizeof out.Palette);
    out.Count = 1;
    const size_t w = width > 0 ? size_t(width) : 0;
    const size_t h = height > 0 ? size_t(height) : 0;
    const size_t stride = w * 3 + size_t(pad);
    out.Indices.reset(new uint8_t[w * h > 0 ? w * h : 1]);
    if (w == 0 || h == 0) return;

    // Counting pass: blue, green, red become red, green, blue in place.
    auto sums = std::make_unique<CellSums>();
    std::memset(sums.get(), 0, sizeof(CellSums));
    for (size_t y = 0; y < h; ++y) {
        uint8_t* p = pixels + y * stride;
        for (size_t x = 0; x < w; ++x, p += 3) {
            std::swap(p[0], p[2]);
            const unsigned r = p[0], g = p[1], b = p[2];
            const unsigned cell = (r >> 4) | (g >> 4) << 4 | (b >> 4) << 8;
            sums->count[cell]++;
            sums->sumR[cell] += r;
            sums->sumG[cell] += g;
            sums->sumB[cell] += b;
        }
    }

    sarray<PxStat> stats(4096);
    for (unsigned cell = 0; cell < 4096; ++cell) {
        if (!sums->count[cell]) continue;
        PxStat probe;
        probe.Color = TruncateColor(MakeColor((cell & 15) << 4, ((cell >> 4) & 15) << 4, (cell >> 8) << 4), 16);
        PxStat& s = stats[stats.findOrInsert(probe)];
        s.Count += sums->count[cell];
        s.SumR += sums->sumR[cell];
        s.SumG += sums->sumG[cell];
        s.SumB += sums->sumB[cell];
    }
    sums.reset();

    for (PxStat& s : stats)
        s.Color = MakeColor(uint32_t(s.SumR / s.Count), uint32_t(s.SumG / s.Count), uint32_t(s.SumB / s.Count));
    // Most populated first; equal counts keep key order, so the result does not vary.
    std::stable_sort(stats.begin(), stats.end(), [](const PxStat& a, const PxStat& b) { return a.Count > b.Count; });

    const int n = int(std::min<size_t>(stats.count(), 256));
    for (int k = 0; k < n; ++k) {
        const uint32_t c = stats[size_t(k)].Color;
        out.Palette[3 * k] = uint8_t(ColorR(c));
        out.Palette[3 * k + 1] = uint8_t(ColorG(c));
        out.Palette[3 * k + 2] = uint8_t(ColorB(c));
    }
    out.Count = n;

    // Mapping pass: one nearest-colour search per occupied 8 x 8 x 8 cube.
    int16_t cache[32768];
    std::fill(std::begin(cache), std::end(cache), int16_t(-1));
    uint8_t* dst = out.Indices.get();
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* p = pixels + y * stride;
        for (size_t x = 0; x < w; ++x, p += 3) {
            const unsigned cell = (p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10;
            int16_t& slot = cache[cell];
            if (slot < 0) slot = int16_t(NearestColor(TruncateColor(MakeColor(p[0], p[1], p[2]), 8), out.Palette, n));
            *dst++ = uint8_t(slot);
        }
    }
}
