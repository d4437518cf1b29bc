#pragma once
// The test corpus: file lists, reference pictures, and comparing picture sequences.

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "optimiser/compose.h"
#include "codec/tests/corpus_dir.h"

inline std::string CorpusPath(const std::string& rel) { return CorpusFile(rel); }

// Every *.gif under dir (with its subfolders), sorted.
inline void ListGifs(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name[0] == '.') continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            ListGifs(path, out);
        else if (name.size() > 4 && name.substr(name.size() - 4) == ".gif")
            out.push_back(path);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
}

// Reads a PNG as RGBA pixels; fully transparent pixels become 0, as the compositor has them.
inline bool ReadPng(const std::string& path, int& w, int& h, std::vector<Rgba>& pixels)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    w = int(image.width);
    h = int(image.height);
    pixels.assign(size_t(w) * h, 0);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    for (Rgba& p : pixels)
        if ((p >> 24) == 0) p = 0;
    return true;
}

// Runs of equal consecutive pictures with their summed times.
inline std::vector<ComposedPicture> Collapse(const std::vector<ComposedPicture>& seq)
{
    std::vector<ComposedPicture> runs;
    for (const ComposedPicture& p : seq) {
        if (!runs.empty() && runs.back().pixels == p.pixels)
            runs.back().delay += p.delay;
        else
            runs.push_back(p);
    }
    return runs;
}

// The reference pictures of a conformance file, each with the time its frame is shown.
inline bool ReferencePictures(const std::string& name, const GifDocument& source, std::vector<ComposedPicture>& out)
{
    const std::string frames = CorpusPath("conformance/gifs/frames/");
    for (size_t k = 0; k < source.FFrames.size(); ++k) {
        std::string path = frames + name + "-" + std::to_string(k) + ".png";
        if (source.FFrames.size() == 1) path = frames + name + ".png";
        ComposedPicture p;
        int w = 0, h = 0;
        if (!ReadPng(path, w, h, p.pixels) || w != source.ScreenWidth() || h != source.ScreenHeight()) return false;
        p.delay = GetLE16(source.FFrames[k]->SrcControl + CtlDelay);
        out.push_back(std::move(p));
    }
    return true;
}
