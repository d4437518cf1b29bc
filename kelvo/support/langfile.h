#pragma once
// The language file container, read and written as plain data (no Qt, no code of the file
// ever runs). Layout, all numbers little-endian:
//
//   0  magic "KLNG"            12  string count S      24  size of the whole file
//   4  version (u16) = 1       16  raw text count R    28  reserved, 0
//   6  header size (u16) = 32  20  CRC-32 of every byte after the header
//   8  reserved, 0
//   32 S string entries:  id (u32), offset (u32), length in bytes (u32); ids ascending
//   .. R raw entries:     name offset, name length, data offset, data length (u32 each)
//   .. the texts: UTF-8, no zero bytes, each lying wholly inside the file
//
// Anything else (short file, other magic or version, counts or offsets out of range, ids
// out of order, bad UTF-8, a wrong checksum) makes the whole file unusable.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TLangRes {
public:
    // A file's contents, or null with *why set.
    static std::unique_ptr<TLangRes> Parse(const uint8_t* data, size_t size, std::string* why);
    // Reads a regular file of at most kMaxFileSize bytes and parses it.
    static std::unique_ptr<TLangRes> Load(const std::string& path, std::string* why);

    // Null when the id is not in the file.
    const std::string* Find(uint32_t id) const;
    const std::string* FindRaw(std::string_view name) const;
    const std::map<uint32_t, std::string>& Strings() const { return strings_; }
    const std::map<std::string, std::string, std::less<>>& Raw() const { return raw_; }

    static constexpr size_t kMaxFileSize = 8u << 20;

private:
    std::map<uint32_t, std::string> strings_;
    std::map<std::string, std::string, std::less<>> raw_;
};

// Empty when every text of the file that the program formats with printf (the messages
// with arguments or printed as formats, and "ABOUTDIAL") takes exactly the kinds of
// arguments the program passes (integer, long long, string), else what is wrong, e.g.
// "text 5025: ...". "%n", "*", "$" and unknown conversions never fit.
std::string LangFormatFault(const TLangRes& file);

// The container of the given texts (ids and raw names must be valid UTF-8 texts).
std::vector<uint8_t> BuildLangContainer(const std::map<uint32_t, std::string>& strings,
                                        const std::map<std::string, std::string>& raw);
uint32_t LangCrc32(const uint8_t* data, size_t size);
bool IsValidUtf8(std::string_view text);
// Number of characters (code points) of valid UTF-8, and the first n of them.
size_t Utf8Length(std::string_view text);
std::string Utf8Left(std::string_view text, size_t n);

// Reads the text source of a language file: lines "ID text" (escapes \n \t \\ in text),
// "#" comments, blank lines, and raw texts between "@NAME" and "@END" taken verbatim
// (lines joined with "\n"). False with *why = "line N: ..." on any fault.
bool ParseLangSource(std::string_view source, std::map<uint32_t, std::string>& strings,
                     std::map<std::string, std::string>& raw, std::string* why);

// The folder of the running program, without a trailing '/'.
std::string ProgramDir();
// "Res%04X.dll" of the id, without a folder: 9 -> "Res0009.dll", 25 -> "Res0019.dll".
std::string LangFileName(int32_t id);
// Where the file of that id is looked for: beside the running program first, then in the
// installed data folder. Returns the first path that exists, or the one beside the program.
std::string LangFilePath(int32_t id);
