#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "kelvo/support/langfile.h"

namespace {

constexpr size_t kMaxText = 1023;  // as the program loads its strings

// The English language file, read once. Null (with one warning) when it is missing or
// damaged; the commands then refuse to run (CliTextsReady).
const TLangRes* English()
{
    static std::unique_ptr<TLangRes> file;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string why, path = LangFilePath(9);
        file = TLangRes::Load(path, &why);
        if (file && !(why = LangFormatFault(*file)).empty()) file.reset();
        if (!file) std::fprintf(stderr, "ombrelt-cli: cannot use %s: %s\n", path.c_str(), why.c_str());
    }
    return file.get();
}

}  // namespace

CliHost::CliHost() : trace_(std::getenv("OMBRELT_TRACE") != nullptr) {}

void CliHost::Report(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
}

void CliHost::Trace(const char* line)
{
    if (trace_) std::fprintf(stderr, "trace: %s\n", line);
}

const char* CliHost::Text(int id)
{
    // Kept for the life of the process, so the pointers handed out stay valid.
    static std::map<int, std::string> texts;
    auto it = texts.find(id);
    if (it == texts.end()) {
        const std::string* text = English() && id >= 0 ? English()->Find(uint32_t(id)) : nullptr;
        it = texts.emplace(id, text ? Utf8Left(*text, kMaxText) : std::string()).first;
    }
    return it->second.c_str();
}

bool CliTextsReady() { return English() != nullptr; }
