// Build-time tool: turns a language text source into a language file.
//   kelvo-mklang SOURCE.txt OUTPUT
// The output is written beside OUTPUT and renamed over it only when complete (the program's
// one way of putting a file in place), so a failed run leaves no file and an earlier one as
// it was.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "codec/pending_file.h"
#include "kelvo/support/langfile.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelvo-mklang SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kelvo-mklang: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<uint32_t, std::string> strings;
    std::map<std::string, std::string> raw;
    std::string why;
    if (!ParseLangSource(source, strings, raw, &why)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = BuildLangContainer(strings, raw);
    auto file = TLangRes::Parse(bytes.data(), bytes.size(), &why);
    if (!file) {
        std::fprintf(stderr, "%s: the container does not read back: %s\n", argv[1], why.c_str());
        return 1;
    }
    // The program would refuse the file at run time; refuse to build it.
    if (!(why = LangFormatFault(*file)).empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
        return 1;
    }
    PendingFile out(argv[2]);
    out.Put(bytes.data(), bytes.size());
    if (!out.Commit()) {
        std::fprintf(stderr, "kelvo-mklang: cannot write %s: %s\n", argv[2], std::strerror(out.Error()));
        return 1;
    }
    return 0;
}
