#include <cstdarg>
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
// damaged; the commands then refuse to run (CliTextsReady). It serves until the process
// ends, which frees it as a whole: taking its hundreds of texts apart one by one at exit
// would cost each run of the tool more than a small file's compression step.
const TLangRes* English()
{
    static const TLangRes* file = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string why, path = LangFilePath(9);
        std::unique_ptr<TLangRes> loaded = TLangRes::Load(path, &why);
        if (loaded && !(why = LangFormatFault(*loaded)).empty()) loaded.reset();
        if (!loaded) std::fprintf(stderr, "ombrelt-cli: cannot use %s: %s\n", path.c_str(), why.c_str());
        file = loaded.release();
    }
    return file;
}

}  // namespace

CliOutput& Output()
{
    static CliOutput output;
    return output;
}

void CliProblem(const char* fmt, ...)
{
    std::fflush(stdout);
    std::va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

CliHost::CliHost() : trace_(std::getenv("OMBRELT_TRACE") != nullptr) {}

bool CliHost::IsProblemText(int id)
{
    switch (id) {
    case 5021:  // nothing to compress
    case 5030:  // cannot open
    case 5049:  // not a GIF
    case 5063:  // cannot be opened or written
    case 5084:  // not a picture
    case 5097:  // cannot write
    case 5098:  // too large to load in full
    case 5100:  // too large for a GIF
    case 5101:  // too large to convert
    case 5110:  // bad margins
    case 5111:  // result is a copy of the source
    case 5112:  // no temporary folder
    case 5113:  // cannot copy the source
        return true;
    default:
        return id >= 5130 && id <= 5149;  // the reliability texts: all problems
    }
}

void CliHost::Emit(const std::string& line, bool problem)
{
    if (problem) {
        CliProblem("%s", line.c_str());
        return;
    }
    if (Output().quiet) return;
    std::FILE* to = Output().reportsToStderr ? stderr : stdout;
    std::fputs(line.c_str(), to);
    std::fputc('\n', to);
}

bool CliHost::TakeProblem()
{
    const bool problem = IsProblemText(lastText_);
    lastText_ = 0;
    return problem;
}

void CliHost::Report(const char* line) { Emit(line, TakeProblem()); }

void CliHost::Trace(const char* line)
{
    if (trace_) std::fprintf(stderr, "trace: %s\n", line);
}

const char* CliHost::Text(int id)
{
    lastText_ = id;
    // Kept for the life of the process, so the pointers handed out stay valid.
    static std::map<int, std::string>& texts = *new std::map<int, std::string>;  // kept to the end, as the file
    auto it = texts.find(id);
    if (it == texts.end()) {
        const std::string* text = English() && id >= 0 ? English()->Find(uint32_t(id)) : nullptr;
        it = texts.emplace(id, text ? Utf8Left(*text, kMaxText) : std::string()).first;
    }
    return it->second.c_str();
}

bool CliTextsReady() { return English() != nullptr; }
