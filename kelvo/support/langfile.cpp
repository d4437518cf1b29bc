/*
 * Turns the text source of a language file into two maps, the maps into a binary container, and a
 * checked container into a TLangRes that answers look-ups by id or name. Load reads the bytes and
 * hands them to Parse, which settles header, size and checksum before it follows an offset. Parse
 * does not look at printf conversions; LangFormatFault is a separate call on the finished object,
 * to be made before its texts are used as formats. Functions taking why report failure by null or
 * false and put the reason there. The rest counts and cuts UTF-8 and finds the path of a file from
 * its id.
 */
#include "kelvo/support/langfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'K', 'L', 'N', 'G'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 32;
constexpr size_t kStringEntry = 12;
constexpr size_t kRawEntry = 16;

// Building the number byte by byte gives the same result on every host byte order and needs no
// alignment. The top byte is cast first, because shifting an int of 0x80 or more by 24 would reach
// the sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Overwrites four bytes that must already be in out, whereas Append32 makes the vector longer.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
void Append32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The result is false in every case, so that a caller can report and leave in one statement; why
// may be null.
bool Fail(std::string* why, const std::string& text)
{
    if (why) *why = text;
    return false;
}

// A text of the file: offset and length inside it, valid UTF-8, no zero byte.
bool TakeText(const uint8_t* data, size_t size, uint32_t off, uint32_t len, std::string& out)
{
    // The sum is made in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 with length 0x20
    // would come out as 0x10 and pass.
    if (uint64_t(off) + len > size || off < kHeaderSize) return false;
    std::string_view text(reinterpret_cast<const char*>(data) + off, len);
    if (text.find('\0') != std::string_view::npos || !IsValidUtf8(text)) return false;
    out.assign(text);
    return true;
}

// The argument kinds of a printf format: i int, l long long, s string, f double, p pointer;
// "!" for a conversion no caller can safely feed.
std::string ArgKinds(std::string_view fmt)
{
    std::string kinds;
    // Each conversion adds one letter, in argument order: "%5.1f%% %lld" gives "fl".
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') continue;
        // The second percent sign is consumed here, or the loop would take it for the start of a
        // new conversion. A percent sign that ends the text goes on with c as zero and becomes
        // "!".
        if (++i < fmt.size() && fmt[i] == '%') continue;
        while (i < fmt.size() && std::string_view("-+ #0").find(fmt[i]) != std::string_view::npos) ++i;
        while (i < fmt.size() && ((fmt[i] >= '0' && fmt[i] <= '9') || fmt[i] == '.')) ++i;
        // For the integer conversions h and hh still count as int, since such arguments are
        // promoted. A single l gives "!", because a plain long is not among the kinds.
        std::string length;
        while (i < fmt.size() && std::string_view("hlLqjzt").find(fmt[i]) != std::string_view::npos)
            length += fmt[i++];
        char c = i < fmt.size() ? fmt[i] : '\0';
        if (std::string_view("diouxXc").find(c) != std::string_view::npos && c != '\0')
            kinds += length == "ll" || length == "q" || length == "j" ? 'l'
                     : length.empty() || length == "h" || length == "hh" ? 'i' : '!';
        else if (c == 's' && length.empty()) kinds += 's';
        else if (std::string_view("feEgGaA").find(c) != std::string_view::npos && c != '\0' && length.empty())
            kinds += 'f';
        else if (c == 'p' && length.empty()) kinds += 'p';
        else kinds += '!';  // %n, '*', '$', a cut-off or unknown conversion
    }
    return kinds;
}

// Texts the program hands to printf, with the arguments it passes; every other string
// of the table is printed as it stands.
struct FormatText {
    int id;
    const char* kinds;
};
// One letter stands for one argument, so "ll" means two long long values and "siiiii" a string and
// five ints. An empty entry still matters: a conversion in that text would read an argument nobody
// passed.
constexpr FormatText kFormats[] = {
    {5021, ""}, {5023, ""}, {5024, ""}, {5025, "iiii"}, {5026, ""}, {5027, ""},
    {5030, "s"}, {5048, ""}, {5049, "s"}, {5063, ""}, {5064, ""}, {5065, "s"},
    {5067, ""}, {5068, ""}, {5069, ""}, {5080, "siiiii"}, {5082, "ii"}, {5084, ""},
    {5097, "ss"}, {5098, "si"}, {5100, "ll"}, {5101, "ll"}, {5110, "ssss"}, {5111, ""}, {5112, "s"}, {5113, "s"},
    {5120, "llli"},
    {5130, "ss"}, {5131, ""}, {5132, ""}, {5133, ""}, {5134, ""}, {5135, "sll"},
    {5200, "iis"}, {5201, "ii"}, {5202, "ss"}, {5203, "ss"},
};

}  // namespace

namespace {

// Eight tables, so that eight bytes take eight independent look-ups (every start of the
// command-line tool checks the whole file); made by the compiler, not at each start.
struct Crc32Tables {
    // Entry 256 * k + b holds the contribution of byte b when k more bytes follow it in the same
    // group of eight.
    uint32_t t[8 * 256] = {};
    constexpr Crc32Tables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // One step for each bit of the byte, lowest bit first, with the bit-reversed CRC-32
            // polynomial.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        // Table k is table k - 1 carried on over one more zero byte, so the tables must be filled
        // in ascending order.
        for (int k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i) t[256 * k + i] = t[t[256 * (k - 1) + i] & 0xFF] ^ (t[256 * (k - 1) + i] >> 8);
    }
};
constexpr Crc32Tables kCrc32;

}  // namespace

// Starts from all ones and inverts at the end, as CRC-32 is defined; empty data gives 0.
uint32_t LangCrc32(const uint8_t* data, size_t size)
{
    const uint32_t* t = kCrc32.t;
    uint32_t crc = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint8_t* b = data + i;
        // The running value is 32 bits wide and so mixes only with the first four bytes; the other
        // four index their tables directly. Byte 0 has seven bytes after it and takes table 7,
        // byte 7 takes table 0.
        const uint32_t lo = crc ^ (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        crc = t[7 * 256 + (lo & 0xFF)] ^ t[6 * 256 + ((lo >> 8) & 0xFF)] ^ t[5 * 256 + ((lo >> 16) & 0xFF)] ^
              t[4 * 256 + (lo >> 24)] ^ t[3 * 256 + b[4]] ^ t[2 * 256 + b[5]] ^ t[256 + b[6]] ^ t[b[7]];
    }
    // The last zero to seven bytes go one at a time through table 0, so the result equals a purely
    // bytewise run.
    for (; i < size; ++i) crc = t[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool IsValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        // Most of it is ASCII: eight such bytes at a time.
        uint64_t eight;
        // The copy avoids a misaligned read, and as the mask tests the top bit of all eight bytes,
        // their order in the number does not matter.
        if (n - i >= 8 && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        unsigned c = p[i];
        if (c < 0x80) { ++i; continue; }
        size_t extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        // n - i counts the lead byte too, so extra has to be smaller: with two bytes left, a
        // three-byte sequence (extra 2) is cut off. This also keeps the loop below inside the
        // text.
        if (extra >= n - i) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // The length is compared with the smallest value that needs it: bytes C0 80 decode to 0,
        // which is below 0x80 for two bytes, and are refused.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), which is one for each character
// only if the text is valid UTF-8.
size_t Utf8Length(std::string_view text)
{
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string Utf8Left(std::string_view text, size_t n)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut falls on the first byte of character n + 1, so no character is split: for
            // "aéb" and n = 2 it comes at byte 3, after both bytes of the é.
            if (chars == n) return std::string(text.substr(0, i));
            ++chars;
        }
    }
    return std::string(text);
}

std::unique_ptr<TLangRes> TLangRes::Parse(const uint8_t* data, size_t size, std::string* why)
{
    auto fail = [why](const char* text) {
        Fail(why, text);
        return std::unique_ptr<TLangRes>();
    };
    // Has to come first, since the checks below read header fields up to byte 31.
    if (size < kHeaderSize) return fail("file too short");
    if (size > kMaxFileSize) return fail("file too large");
    if (std::memcmp(data, kMagic, 4) != 0) return fail("not a language file");
    if (Get16(data + 4) != kVersion) return fail("unknown version");
    if (Get16(data + 6) != kHeaderSize || Get32(data + 8) != 0 || Get32(data + 28) != 0)
        return fail("bad header");
    if (Get32(data + 24) != size) return fail("file size does not match");
    // The checksum leaves the header out, so a damaged count is not noticed here and needs the
    // range check that follows.
    if (Get32(data + 20) != LangCrc32(data + kHeaderSize, size - kHeaderSize))
        return fail("checksum does not match");

    uint64_t strings = Get32(data + 12), raws = Get32(data + 16);
    // Worked out in 64 bits so that huge counts cannot wrap. Two strings and one raw text give 32
    // + 24 + 16 = 72; once this is within size, every entry read below lies inside data.
    uint64_t tables = kHeaderSize + strings * kStringEntry + raws * kRawEntry;
    if (tables > size) return fail("counts out of range");

    auto res = std::make_unique<TLangRes>();
    const uint8_t* e = data + kHeaderSize;
    uint32_t lastId = 0;
    for (uint64_t i = 0; i < strings; ++i, e += kStringEntry) {
        uint32_t id = Get32(e);
        // Strictly ascending order rules out duplicates as well, and lets each string be added at
        // the end of the map without a search. The test on i allows 0 as the first id.
        if (i > 0 && id <= lastId) return fail("string ids out of order");
        lastId = id;
        std::string text;
        // TakeText only keeps a text out of the header; the second test also keeps it out of the
        // entry tables. An empty text must meet both, but may start right at the end of the file.
        if (!TakeText(data, size, Get32(e + 4), Get32(e + 8), text) || Get32(e + 4) < tables)
            return fail("bad string entry");
        res->strings_.emplace_hint(res->strings_.end(), id, std::move(text));
    }
    for (uint64_t i = 0; i < raws; ++i, e += kRawEntry) {
        std::string name, text;
        if (!TakeText(data, size, Get32(e), Get32(e + 4), name) || name.empty() ||
            Get32(e) < tables || !TakeText(data, size, Get32(e + 8), Get32(e + 12), text) ||
            Get32(e + 8) < tables)
            return fail("bad raw text entry");
        // Raw names need not be sorted, so a duplicate shows only when the map refuses it.
        if (!res->raw_.emplace(std::move(name), std::move(text)).second)
            return fail("raw text named twice");
    }
    return res;
}

std::unique_ptr<TLangRes> TLangRes::Load(const std::string& path, std::string* why)
{
    // Non-blocking open, so that a pipe or device given as the file cannot hang us.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Fail(why, std::strerror(errno));
        return nullptr;
    }
    struct stat st;
    std::vector<uint8_t> bytes;
    // A folder can be opened for reading too, so the kind of file is checked on the open
    // descriptor, which cannot change to another file in between.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) Fail(why, "not a regular file");
    else if (uint64_t(st.st_size) > kMaxFileSize) ok = Fail(why, "file too large");
    if (ok) {
        // The size was limited to 8 MiB above, so a huge file is turned down before memory is
        // taken for it.
        bytes.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // A read may deliver less than asked, hence the loop. Zero here means the file has
            // become shorter since fstat, and is reported as a failed read.
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got != bytes.size()) ok = Fail(why, "read failed");
    }
    ::close(fd);
    if (!ok) return nullptr;
    return Parse(bytes.data(), bytes.size(), why);
}

// The pointer leads into the map of this object, so it must not outlive the object.
const std::string* TLangRes::Find(uint32_t id) const
{
    auto it = strings_.find(id);
    return it == strings_.end() ? nullptr : &it->second;
}

const std::string* TLangRes::FindRaw(std::string_view name) const
{
    auto it = raw_.find(name);
    return it == raw_.end() ? nullptr : &it->second;
}

std::vector<uint8_t> BuildLangContainer(const std::map<uint32_t, std::string>& strings,
                                        const std::map<std::string, std::string>& raw)
{
    // Zero filling already sets the reserved fields and the high bytes of version and header size.
    std::vector<uint8_t> out(kHeaderSize, 0);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kVersion & 0xFF;
    out[6] = kHeaderSize;
    Put32(out, 12, uint32_t(strings.size()));
    Put32(out, 16, uint32_t(raw.size()));
    // Offsets count from the start of the file, so the table sizes must be known before the first
    // entry is written. One string "Hi" with id 5 gives dataAt 44, the entry 5, 44, 2 and a file
    // of 46 bytes.
    size_t dataAt = kHeaderSize + strings.size() * kStringEntry + raw.size() * kRawEntry;
    std::string blob;
    auto place = [&](const std::string& text) {
        Append32(out, uint32_t(dataAt + blob.size()));
        Append32(out, uint32_t(text.size()));
        blob += text;
    };
    // The map yields its ids in ascending order, which Parse insists on.
    for (const auto& [id, text] : strings) {
        Append32(out, id);
        place(text);
    }
    for (const auto& [name, text] : raw) {
        place(name);
        place(text);
    }
    out.insert(out.end(), blob.begin(), blob.end());
    // Size and checksum can be filled in only after the texts have been joined on.
    Put32(out, 24, uint32_t(out.size()));
    Put32(out, 20, LangCrc32(out.data() + kHeaderSize, out.size() - kHeaderSize));
    return out;
}

// Adds to the maps as they are, without clearing them; after a fault they keep the entries read
// before it.
bool ParseLangSource(std::string_view source, std::map<uint32_t, std::string>& strings,
                     std::map<std::string, std::string>& raw, std::string* why)
{
    if (!IsValidUtf8(source)) return Fail(why, "the source is not UTF-8");
    if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
    std::string rawName, rawText;
    bool inRaw = false, rawFirst = true;
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        bool last = end == source.size();
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto at = [&](const std::string& text) {
            return Fail(why, "line " + std::to_string(lineNo) + ": " + text);
        };
        if (line.find('\0') != std::string_view::npos) return at("zero byte");
        if (inRaw) {
            // Only this exact line ends a raw text; until then lines beginning with "#" or "@" are
            // content.
            if (line == "@END") {
                if (!raw.emplace(rawName, rawText).second) return at("raw text " + rawName + " twice");
                inRaw = false;
            } else {
                // The line end goes before each line but the first, so the text has none at its
                // end. A flag is used because an empty rawText may also mean a blank first line:
                // "" and "x" must give "\nx".
                if (!rawFirst) rawText += '\n';
                rawFirst = false;
                rawText += line;
            }
        } else if (line.empty() || line[0] == '#') {
        } else if (line[0] == '@') {
            rawName.assign(line.substr(1));
            if (rawName.empty() || rawName == "END") return at("raw text without a name");
            rawText.clear();
            rawFirst = true;
            inRaw = true;
        } else {
            size_t digits = 0;
            while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
            // Nine digits reach at most 999999999, which fits in 32 bits, so the conversion below
            // cannot overflow.
            if (digits == 0 || digits > 9) return at("expected an id");
            if (digits < line.size() && line[digits] != ' ' && line[digits] != '\t')
                return at("expected a blank after the id");
            uint32_t id = uint32_t(std::stoul(std::string(line.substr(0, digits))));
            // Blanks after the id are dropped, so a text that begins with a space needs the escape
            // \s: "7 \sOK" gives " OK". An id alone on its line gives an empty text.
            std::string_view rest = line.substr(digits);
            while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
            std::string text;
            for (size_t i = 0; i < rest.size(); ++i) {
                if (rest[i] != '\\') { text += rest[i]; continue; }
                if (++i == rest.size()) return at("lone backslash at the end");
                switch (rest[i]) {
                case 'n': text += '\n'; break;
                case 't': text += '\t'; break;
                case '\\': text += '\\'; break;
                case 's': text += ' '; break;
                default: return at(std::string("unknown escape \\") + rest[i]);
                }
            }
            if (!strings.emplace(id, std::move(text)).second)
                return at("id " + std::to_string(id) + " twice");
        }
        if (last) break;
    }
    if (inRaw) return Fail(why, "raw text " + rawName + " has no @END");
    return true;
}

std::string LangFormatFault(const TLangRes& file)
{
    // A text missing from the file is no fault, and the first mismatch ends the search. For 5082
    // "%d of %d" gives "ii" and fits, while "%s of %d" gives "si" and does not.
    for (const FormatText& f : kFormats) {
        const std::string* text = file.Find(uint32_t(f.id));
        if (text && ArgKinds(*text) != f.kinds)
            return "text " + std::to_string(f.id) + ": other printf arguments than the program passes";
    }
    const std::string* about = file.FindRaw("ABOUTDIAL");
    if (about && ArgKinds(*about) != "iiis")
        return "raw text ABOUTDIAL: other printf arguments than the program passes";
    return {};
}

// ---------------------------------------------------------------------------------------------
// Where the language files are

#ifndef KELVO_DATA_DIR
#define KELVO_DATA_DIR "/usr/local/share/ombrelt"
#endif

std::string ProgramDir()
{
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // readlink cuts a long path without notice and adds no zero byte, so a completely filled
        // buffer counts as cut and is doubled, 256 to 512 and so on.
        if (size_t(n) < buf.size()) {
            buf.resize(size_t(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    size_t slash = buf.rfind('/');
    // A program directly in the root folder gives an empty string, to which LangFilePath adds "/"
    // and so still gets the right path.
    return slash == std::string::npos ? std::string() : buf.substr(0, slash);
}

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string LangFileName(int32_t id)
{
    char name[32];
    // Four is the least number of digits, not the most: a negative id takes eight, as in
    // ResFFFFFFFF.dll, which still fits the buffer.
    std::snprintf(name, sizeof name, "Res%04X.dll", unsigned(id));
    return name;
}

std::string LangFilePath(int32_t id)
{
    std::string name = LangFileName(id);
    std::string beside = ProgramDir() + "/" + name;
    if (Exists(beside)) return beside;
    std::string installed = std::string(KELVO_DATA_DIR) + "/" + name;
    // When neither file exists, the path returned leads nowhere and the failure appears on opening
    // it.
    return Exists(installed) ? installed : beside;
}

