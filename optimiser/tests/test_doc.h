#pragma once
// Small frame lists built in memory for the optimiser's tests.

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "codec/gif_model.h"
#include "codec/host.h"

// Records report and trace lines.
class RecordingHost : public CodecHost {
public:
    std::vector<std::string> reports, traces;
    int beeps = 0;
    void Report(const char* line) override { reports.push_back(line); }
    void Trace(const char* line) override { traces.push_back(line); }
    void Beep() override { ++beeps; }
    // The run's texts as the English language file has them.
    const char* Text(int id) override
    {
        switch (id) {
        case 5021: return "Nothing to compress: no file is loaded.";
        case 5023: return "Compression finished without loss.";
        case 5024: return "Compression finished with colour reduction.";
        case 5025: return "Source %u bytes, result %u bytes, saved %d bytes (%d%%)";
        case 5120: return "Source %llu bytes, result %llu bytes, saved %lld bytes (%d%%)";
        case 5026: return "The result is the same size as the source.";
        case 5027: return "The result is larger than the source.";
        case 5110: return "The margins to cut must be whole numbers of 0 or more (left \"%s\", top \"%s\", "
                          "right \"%s\", bottom \"%s\"); nothing was compressed.";
        case 5111: return "The compressed file would not look like the source, so the result is an unchanged copy of it.";
        case 5112: return "Cannot make a private temporary folder for the result of %s.";
        case 5113: return "Cannot keep a copy of the source as the result: %s";
        case 5150: return "Nothing was gained: the result is the source file itself.";
        default: return "";
        }
    }
    bool Traced(const std::string& part) const
    {
        for (const std::string& t : traces)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

struct TestFrame {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<uint8_t> pixels;    // w x h indices
    std::vector<uint32_t> colours;  // local table (r | g << 8 | b << 16); empty: none
    int transparent = -1;           // transparent index, -1 for none
    int disposal = 0;
    int delay = 0;
};

inline void PutColours(uint8_t* table, const std::vector<uint32_t>& colours)
{
    for (size_t k = 0; k < colours.size() && k < 256; ++k) {
        table[3 * k] = uint8_t(colours[k]);
        table[3 * k + 1] = uint8_t(colours[k] >> 8);
        table[3 * k + 2] = uint8_t(colours[k] >> 16);
    }
}

inline int SizeField(size_t entries)
{
    int s = 0;
    while ((size_t(2) << s) < entries && s < 7) ++s;
    return s;
}

// Appends a frame to the Src side of doc as the reader would have made it.
inline BMPItem& AddFrame(GifDocument& doc, const TestFrame& tf)
{
    uint8_t d[10] = {0x2C};
    PutLE16(d + DescLeft, uint16_t(tf.x));
    PutLE16(d + DescTop, uint16_t(tf.y));
    PutLE16(d + DescWidth, uint16_t(tf.w));
    PutLE16(d + DescHeight, uint16_t(tf.h));
    if (!tf.colours.empty()) d[DescPacked] = uint8_t(0x80 | SizeField(tf.colours.size()));
    BMPItem* f = new BMPItem(d);
    const size_t n = size_t(tf.w) * tf.h;
    f->SrcPixels.reset(new uint8_t[n + 1]());
    f->OutPixels.reset(new uint8_t[n + 1]());
    if (!tf.pixels.empty()) std::memcpy(f->SrcPixels.get(), tf.pixels.data(), std::min(n, tf.pixels.size()));
    PutColours(f->SrcPalette, tf.colours);
    f->SrcControl[CtlPacked] = uint8_t((tf.disposal << 2) | (tf.transparent >= 0 ? 1 : 0));
    PutLE16(f->SrcControl + CtlDelay, uint16_t(tf.delay));
    f->SrcControl[CtlTransparent] = uint8_t(tf.transparent >= 0 ? tf.transparent : 0);
    doc.FFrames.push_back(f);
    return *f;
}

// A document with a screen of w x h and, when given, a global table.
inline void SetScreen(GifDocument& doc, int w, int h, const std::vector<uint32_t>& global = {})
{
    std::memcpy(doc.FSrcHeader, "GIF89a", 6);
    PutLE16(doc.FSrcHeader + HdrWidth, uint16_t(w));
    PutLE16(doc.FSrcHeader + HdrHeight, uint16_t(h));
    doc.FSrcHeader[HdrPacked] = global.empty() ? 0 : uint8_t(0x80 | SizeField(global.size()));
    PutColours(doc.FSrcGlobalPalette, global);
}

// Copies the Out side of `from` into the Src side of a new document, as the writer writes
// it and the reader reads it back: frames of height 0 dropped, their time going to the
// frame shown before them.
inline void AsWritten(const GifDocument& from, GifDocument& to)
{
    std::memcpy(to.FSrcHeader, from.FOutHeader, 13);
    std::memcpy(to.FSrcGlobalPalette, from.FOutGlobalPalette, 768);
    BMPItem* last = nullptr;
    for (BMPItem* f : from.FFrames) {
        if (f->OutHeight() == 0) {
            if (last) PutLE16(last->SrcControl + CtlDelay, uint16_t(GetLE16(last->SrcControl + CtlDelay) + f->OutDelay()));
            continue;
        }
        BMPItem* g = new BMPItem(f->OutDescriptor);
        const size_t n = size_t(f->OutWidth()) * f->OutHeight();
        g->SrcPixels.reset(new uint8_t[n + 1]());
        g->OutPixels.reset(new uint8_t[n + 1]());
        std::memcpy(g->SrcPixels.get(), f->OutPixels.get(), n);
        std::memcpy(g->SrcPalette, f->OutPalette, 768);
        std::memcpy(g->SrcControl, f->OutControl, 4);
        to.FFrames.push_back(g);
        last = g;
    }
}
