// One palette for all frames: collected during the run's frame loop, then applied.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "optimiser/hashtable.h"
#include "optimiser/optimiser.h"
#include "raster/colour.h"

namespace {

uint32_t ColourAt(const uint8_t* palette, int index)
{
    return MakeColor(palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]);
}

bool FrameTransparent(const BMPItem& f) { return f.OutTransparent(); }

// The entries of a palette by colour, each colour at the first entry that has it: what
// FindColor finds, without walking the palette for every colour of every frame.
class ColourIndex {
public:
    // Entries [first, count) of palette.
    ColourIndex(const uint8_t* palette, int first, int count)
    {
        for (int k = std::max(first, 0); k < count && k < 256; ++k) Add(ColourAt(palette, k), k);
    }
    // Keeps the entry found first when the colour is there already.
    void Add(uint32_t rgb, int entry)
    {
        uint32_t s = Slot(rgb);
        while (key_[s] && key_[s] != (rgb | kUsed)) s = (s + 1) & (kSlots - 1);
        if (!key_[s]) {
            key_[s] = rgb | kUsed;
            entry_[s] = int16_t(entry);
        }
    }
    // The entry, or -1.
    int Find(uint32_t rgb) const
    {
        for (uint32_t s = Slot(rgb); key_[s]; s = (s + 1) & (kSlots - 1))
            if (key_[s] == (rgb | kUsed)) return entry_[s];
        return -1;
    }

private:
    static constexpr uint32_t kSlots = 512, kUsed = 1u << 24;
    static uint32_t Slot(uint32_t rgb) { return (rgb * 0x9E3779B1u) >> 23; }
    uint32_t key_[kSlots] = {};
    int16_t entry_[kSlots];
};

size_t OutCount(const BMPItem& f) { return size_t(f.OutWidth()) * f.OutHeight(); }

void SetSizeField(BMPItem& f, int bits)
{
    f.OutDescriptor[DescPacked] = uint8_t((f.OutDescriptor[DescPacked] & ~0x07) | ((bits - 1) & 7));
}

// Remaps every frame onto the global palette; lookup(frame palette, index) gives the new
// index. Each distinct index of a frame is looked up once.
template <class Lookup>
void RemapFrames(GifDocument& doc, Lookup lookup)
{
    for (BMPItem* f : doc.FFrames) {
        f->OutDescriptor[DescPacked] &= uint8_t(~0x80);
        const bool t = FrameTransparent(*f);
        int16_t mapped[256];
        std::fill(std::begin(mapped), std::end(mapped), int16_t(-1));
        if (t) mapped[0] = 0;  // the transparent index stays
        int highest = 1;
        uint8_t* px = f->OutPixels.get();
        const size_t n = OutCount(*f);
        for (size_t k = 0; k < n; ++k) {
            const uint8_t p = px[k];
            if (mapped[p] < 0) {
                mapped[p] = int16_t(lookup(f->OutPalette, p));
                highest = std::max<int>(highest, mapped[p]);
            }
            px[k] = uint8_t(mapped[p]);
        }
        SetSizeField(*f, BitsFor(uint32_t(highest)));
    }
}

// The manual correction: the editor sees the palette; when it accepts, frames are mapped
// onto the kept colours by nearest colour. False when it cancelled (nothing changed).
bool EditGlobalPalette(GifDocument& doc, PaletteEditor* editor)
{
    PaletteEditor cancels;
    if (!editor) editor = &cancels;

    // Usage counts per frame palette index, summed over all frames.
    uint32_t usage[256] = {};
    for (BMPItem* f : doc.FFrames) {
        const uint8_t* px = f->OutPixels.get();
        const size_t n = OutCount(*f);
        for (size_t k = 0; k < n; ++k) ++usage[px[k]];
    }
    std::vector<uint32_t> kept;
    const int before = doc.FGlobalUsed;
    if (!editor->Execute(doc.FOutGlobalPalette, before, usage, doc.GlobalTransparentSlot, kept)) return false;
    const int n = int(kept.size());
    if (n < 1 || n > 256) return false;  // nothing usable came back: as if cancelled

    std::memset(doc.FOutGlobalPalette, 0, sizeof doc.FOutGlobalPalette);
    for (int k = 0; k < n; ++k) {
        doc.FOutGlobalPalette[3 * k] = uint8_t(ColorR(kept[k]));
        doc.FOutGlobalPalette[3 * k + 1] = uint8_t(ColorG(kept[k]));
        doc.FOutGlobalPalette[3 * k + 2] = uint8_t(ColorB(kept[k]));
    }
    doc.FPaletteEdited = n != before;
    SetGlobalHeader(doc, n);
    editor->ShowWaitMessage("PALETTE");

    // Each distinct colour of a frame is searched once: the frame's indices are looked up
    // once each, and their colours through a cache emptied after every frame.
    const int first = (doc.GlobalTransparentSlot && n > 1) ? 1 : 0;
    const uint8_t* global = doc.FOutGlobalPalette;
    CrazyHashTable<unsigned char> cache(128, true);
    const uint8_t* frame = nullptr;
    RemapFrames(doc, [&](const uint8_t* pal, int p) {
        if (pal != frame) {
            cache.ClearAll();
            frame = pal;
        }
        const uint32_t rgb = ColourAt(pal, p);
        char key[16];
        std::snprintf(key, sizeof key, "%08X", unsigned(rgb));
        if (const unsigned char* known = cache.FindKey(key)) return int(known[0]);
        const int k = first + NearestColor(rgb, global + 3 * first, n - first);
        unsigned char* entry = new unsigned char[10];
        entry[0] = uint8_t(k);
        std::memcpy(entry + 1, key, 9);
        cache.InsertKey(reinterpret_cast<const char*>(entry + 1), entry);
        return k;
    });
    editor->CloseWaitMessage();
    return true;
}

}  // namespace

bool PaletteEditor::Execute(const uint8_t*, int, const uint32_t*, bool, std::vector<uint32_t>&)
{
    return false;
}

int FindColor(int start, const uint8_t* palette, int count, uint32_t rgb)
{
    const uint8_t r = uint8_t(ColorR(rgb)), g = uint8_t(ColorG(rgb)), b = uint8_t(ColorB(rgb));
    for (int k = std::max(start, 0); k < count && k < 256; ++k)
        if (palette[3 * k] == r && palette[3 * k + 1] == g && palette[3 * k + 2] == b) return k;
    return -1;
}

void CollectGlobalPalette(GifDocument& doc, CodecHost& host, const uint8_t* pixels, size_t count,
                          size_t frame, const uint8_t* framePalette)
{
    if (frame == 0) {
        std::memset(doc.FOutGlobalPalette, 0, sizeof doc.FOutGlobalPalette);
        doc.FGlobalUsed = 0;
        doc.GlobalTransparentSlot = false;
        if (FrameTransparent(*doc.FFrames[0])) {
            doc.GlobalTransparentSlot = true;
            std::memcpy(doc.FOutGlobalPalette, framePalette, 3);
            doc.FGlobalUsed = 1;
        } else {
            for (size_t j = 1; j < doc.FFrames.size(); ++j)
                if (doc.FFrames[j]->SrcTransparent()) {
                    doc.GlobalTransparentSlot = true;  // entry 0 stays black and reserved
                    doc.FGlobalUsed = 1;
                    break;
                }
        }
    }
    if (doc.FGlobalUsed == -1 || frame >= doc.FFrames.size()) return;

    const bool t = FrameTransparent(*doc.FFrames[frame]);
    const int first = doc.GlobalTransparentSlot ? 1 : 0;
    ColourIndex known(doc.FOutGlobalPalette, first, doc.FGlobalUsed);
    bool seen[256] = {};
    seen[0] = t;  // the transparent index has its slot already
    for (size_t k = 0; k < count; ++k) {
        const uint8_t p = pixels[k];
        if (seen[p]) continue;
        seen[p] = true;
        const uint32_t rgb = ColourAt(framePalette, p);
        if (known.Find(rgb) >= 0) continue;
        if (doc.FGlobalUsed == 256) {
            TraceLine(host, "Глобальная палитра не получится!!! (%d)", int(frame));
            doc.FGlobalUsed = -1;
            return;
        }
        std::memcpy(doc.FOutGlobalPalette + 3 * doc.FGlobalUsed, framePalette + 3 * p, 3);
        known.Add(rgb, doc.FGlobalUsed);
        ++doc.FGlobalUsed;
    }
}

void SetGlobalHeader(GifDocument& doc, int n)
{
    n = std::clamp(n, 1, 256);  // a palette of no colours is still written with 2 entries
    doc.FGlobalUsed = n - 1;
    doc.FGlobalBits = uint32_t(BitsFor(uint32_t(n - 1)));
    const uint8_t field = uint8_t(doc.FGlobalBits - 1);
    uint8_t& packed = doc.FOutHeader[HdrPacked];
    packed = uint8_t(0x80 | (packed & 0x08) | (field << 4) | field);
}

bool ApplyGlobalPalette(GifDocument& doc, CodecHost& host, bool manualEdit, PaletteEditor* editor)
{
    if (manualEdit && EditGlobalPalette(doc, editor)) return true;

    SetGlobalHeader(doc, doc.FGlobalUsed);
    const int first = doc.GlobalTransparentSlot ? 1 : 0;
    const int count = doc.FGlobalUsed + 1;
    const uint8_t* global = doc.FOutGlobalPalette;
    const ColourIndex known(global, first, count);
    RemapFrames(doc, [&](const uint8_t* pal, int p) {
        const uint32_t rgb = ColourAt(pal, p);
        const int k = known.Find(rgb);
        // Every colour is there, since the palette was built from these very frames.
        return k >= 0 ? k : first + NearestColor(rgb, global + 3 * first, std::max(count - first, 1));
    });
    TraceLine(host, "Новая глобальная палитра: цветов=%u, bpp=%u", unsigned(doc.FGlobalUsed),
              unsigned(doc.FGlobalBits));
    return false;
}
