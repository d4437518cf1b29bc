#include "raster/colour.h"

#include <cmath>

uint32_t TruncateColor(uint32_t rgb, uint32_t step)
{
    uint32_t r = ColorR(rgb) / step * step;
    uint32_t g = ColorG(rgb) / step * step;
    uint32_t b = ColorB(rgb) / step * step;
    return MakeColor(r, g, b);
}

namespace {

inline uint32_t SquaredDistance(int r, int g, int b, const uint8_t* entry)
{
    int dr = r - entry[0], dg = g - entry[1], db = b - entry[2];
    return uint32_t(dr * dr + dg * dg + db * db);
}

// floor(sqrt(s)); exact for every sum of three squared byte differences (s < 2^18),
// where a double square root is far more precise than the gap to the next integer.
inline int TruncatedRoot(uint32_t s) { return int(std::sqrt(double(s))); }

}  // namespace

int ColorDistance(uint32_t rgb, uint32_t other)
{
    const uint8_t entry[3] = {uint8_t(ColorR(other)), uint8_t(ColorG(other)), uint8_t(ColorB(other))};
    return TruncatedRoot(SquaredDistance(int(ColorR(rgb)), int(ColorG(rgb)), int(ColorB(rgb)), entry));
}

int NearestColor(uint32_t rgb, const uint8_t* palette, int n)
{
    const int r = int(ColorR(rgb)), g = int(ColorG(rgb)), b = int(ColorB(rgb));
    // Distances compare truncated: a later entry wins only when its truncated distance is
    // smaller than the best one d, i.e. when its squared distance is below d * d. So the
    // root is taken only for entries that replace the best.
    int best = 0;
    int bestDist = TruncatedRoot(SquaredDistance(r, g, b, palette));
    uint32_t limit = uint32_t(bestDist) * uint32_t(bestDist);
    for (int i = 1; i < n && bestDist > 0; ++i) {
        uint32_t s = SquaredDistance(r, g, b, palette + 3 * i);
        if (s < limit) {
            best = i;
            bestDist = TruncatedRoot(s);
            limit = uint32_t(bestDist) * uint32_t(bestDist);
        }
    }
    return best;
}
