#include "kelvo/support/enumfiles.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include <QString>

namespace {

constexpr uint32_t kSpecialBits = faHidden | faSysFile | faVolumeID | faDirectory;

struct Found {
    TSearchRec rec;
    bool realDir = false;  // a directory of its own, not a link to one
};

// Splits "dir/name.ext" into the folder (with its '/') and the file part.
void SplitSpec(const std::string& spec, std::string& dir, std::string& file)
{
    size_t slash = spec.rfind('/');
    dir = slash == std::string::npos ? std::string() : spec.substr(0, slash + 1);
    file = slash == std::string::npos ? spec : spec.substr(slash + 1);
}

void MaskAndBase(const std::string& spec, std::string& mask, std::string& base)
{
    std::string file;
    SplitSpec(spec, base, file);
    mask = file.empty() ? std::string("*.*") : file;
}

char32_t Fold(char32_t c) { return QChar::toUpper(c); }

// Wildcard match as a directory search does it: '*' any run, '?' any one character,
// letters without regard to case; "*.*" matches every name.
bool MaskMatch(const std::u32string& name, const std::u32string& mask)
{
    if (mask == U"*.*" || mask == U"*") return true;
    size_t n = 0, m = 0, starM = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || Fold(mask[m]) == Fold(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            starM = m++;
            starN = n;
        } else if (starM != std::u32string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*') ++m;
    return m == mask.size();
}

std::u32string U32(const std::string& s) { return QString::fromStdString(s).toStdU32String(); }

// Every entry of dir (the current folder when empty) that matches mask, with its
// attributes; "." and ".." first, then by name. Reading all names before anything is
// visited keeps at most one directory open, however deep the walk goes.
std::vector<Found> ReadDir(const std::string& dir, const std::string& mask)
{
    std::vector<Found> out;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return out;
    std::u32string umask = U32(mask);
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (!MaskMatch(U32(name), umask)) continue;
        std::string full = dir + name;
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0) continue;
        Found f;
        bool isLink = S_ISLNK(st.st_mode);
        struct stat target;
        if (isLink && ::stat(full.c_str(), &target) == 0) st = target;
        f.rec.Name = name;
        f.rec.Time = st.st_mtime;
        if (S_ISDIR(st.st_mode)) {
            f.rec.Attr |= faDirectory;
            f.realDir = !isLink;
        } else if (S_ISREG(st.st_mode)) {
            f.rec.Attr |= faArchive;
            f.rec.Size = st.st_size;
        } else {
            f.rec.Attr |= faSysFile;
        }
        if (!(st.st_mode & S_IWUSR)) f.rec.Attr |= faReadOnly;
        if (name[0] == '.' && name != "." && name != "..") f.rec.Attr |= faHidden;
        out.push_back(std::move(f));
    }
    ::closedir(d);
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    std::sort(out.begin(), out.end(), [&](const Found& a, const Found& b) {
        int ra = rank(a.rec.Name), rb = rank(b.rec.Name);
        return ra != rb ? ra < rb : a.rec.Name < b.rec.Name;
    });
    return out;
}

// A directory search with an attribute set: normal files always, entries with special
// bits only when all of those bits are in the set.
bool Wanted(const TSearchRec& rec, uint32_t attrs)
{
    return (rec.Attr & kSpecialBits & ~attrs) == 0;
}

}  // namespace

TEnumFiles::TEnumFiles(const std::string& spec, bool recurse_) : recurse(recurse_)
{
    MaskAndBase(spec, mask, base);
}

int TEnumFiles::Execute(uint32_t exclude_)
{
    exclude = exclude_;
    Scan(base);
    return count;
}

void TEnumFiles::Scan(const std::string& name)
{
    count = 0;
    if (first) {
        path = name;
        first = false;
    } else {
        path += name;
        path += '/';
    }
    if (recurse) {
        for (const Found& f : ReadDir(path, "*.*")) {
            if (f.rec.Name[0] == '.' || !f.realDir) continue;
            size_t keep = path.size();
            if (!Visit(path, f.rec)) return;
            Scan(f.rec.Name);
            path.resize(keep);
        }
    }
    // The count is that of this directory alone, not of the subdirectories read above.
    count = 0;
    uint32_t attrs = (faReadOnly | faHidden | faSysFile | faDirectory | faArchive) & ~exclude;
    for (const Found& f : ReadDir(path, mask)) {
        if (f.rec.Name == "." || !Wanted(f.rec, attrs)) continue;
        if (!Visit(path, f.rec)) return;
        ++count;
    }
}

namespace {

struct Walk {
    std::string mask;
    TRecurseCallback callback;
    void* data;
    bool recurse;
    int total = 0;

    void Scan(const std::string& dir)
    {
        if (recurse) {
            for (const Found& f : ReadDir(dir, "*.*")) {
                if (f.rec.Name[0] == '.' || !f.realDir) continue;
                if (callback) callback(dir, f.rec, data);
                Scan(dir + f.rec.Name + '/');
            }
        }
        for (const Found& f : ReadDir(dir, mask)) {
            if (!Wanted(f.rec, 0x37)) continue;
            if (callback) callback(dir, f.rec, data);
            ++total;
        }
    }
};

}  // namespace

int RecurseSubDir(const std::string& spec, TRecurseCallback callback, bool recurse, void* data)
{
    Walk walk{{}, callback, data, recurse};
    std::string base;
    MaskAndBase(spec, walk.mask, base);
    walk.Scan(base);
    return walk.total;
}

namespace {

// Name and extension (from the last dot, with the dot), upper-cased.
void SplitName(const std::string& text, std::u32string& name, std::u32string& ext)
{
    std::string dir, file;
    SplitSpec(text, dir, file);
    std::u32string u = QString::fromStdString(file).toUpper().toStdU32String();
    size_t dot = u.rfind(U'.');
    name = dot == std::u32string::npos ? u : u.substr(0, dot);
    ext = dot == std::u32string::npos ? std::u32string() : u.substr(dot);
    if (ext.empty()) ext.push_back(U'.');
}

bool CharRule(const std::u32string& a, const std::u32string& b)
{
    for (size_t i = 0;; ++i) {
        char32_t ca = i < a.size() ? a[i] : 0, cb = i < b.size() ? b[i] : 0;
        if (ca == U'*' || cb == U'*') return true;
        if ((ca == U':' || ca == U'\\' || cb == U':' || cb == U'\\') && ca != cb) return false;
        if (ca != U'?' && cb != U'?' && ca != cb) return false;
        if (ca == 0 || cb == 0) return true;
    }
}

}  // namespace

bool RecMatch(const std::string& name, const std::string& pattern)
{
    std::u32string n1, e1, n2, e2;
    SplitName(name, n1, e1);
    SplitName(pattern, n2, e2);
    return CharRule(n1, n2) && CharRule(e1, e2);
}
