#pragma once
// The commands of ombrelt-cli. Each returns the process exit code:
// 0 success, 1 a file could not be read or processed, 2 a usage error.
// IN may be "-": the tool then reads standard input (see StdinInput).

#include <string>

#include "codec/host.h"

// --info FILE...
int RunInfo(int argc, char** argv);
// --frames IN DIR
int RunFrames(int argc, char** argv);
// [OPTIONS] IN -o OUT, and [OPTIONS] --batch DIR [--recurse] [--save]
int RunCompress(int argc, char** argv);
// The options of RunCompress, for --help.
void PrintCompressHelp();

// True when the English language file beside the tool can be used; says why on stderr
// (once) when it cannot. The messages of every command come from it.
bool CliTextsReady();

// Where the tool's lines go. Report lines (summaries, sizes, per-file lines of a batch)
// go to standard output, or to standard error while the result itself goes to standard
// output (-o -); errors and warnings always go to standard error; --quiet keeps only
// the errors and warnings.
struct CliOutput {
    bool quiet = false;
    bool reportsToStderr = false;
};
CliOutput& Output();

// Prints one line of the tool's own (an error or a warning) to standard error.
void CliProblem(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Report lines as Output() says; trace lines only with OMBRELT_TRACE set in the
// environment. Texts come from the English language file beside the executable
// (Res0009.dll). A line made from a numbered text that reports a failure or a warning
// counts as a problem.
class CliHost : public CodecHost {
public:
    CliHost();
    void Report(const char* line) override;
    void Trace(const char* line) override;
    bool Traces() const override { return trace_; }
    const char* Text(int id) override;

    // True for the numbered texts that say something went wrong or was not done in full.
    static bool IsProblemText(int id);
    // Prints a line as a report line (problem false) or as an error or warning.
    static void Emit(const std::string& line, bool problem);
    // An error or warning line of the tool's own, in its place among the report lines.
    virtual void ReportProblem(const std::string& line) { Emit(line, true); }

protected:
    // Whether the line being reported was made from a problem text (the text asked for
    // last since the previous report line); cleared by every report line.
    bool TakeProblem();
    // For a host that hands out texts of another: the id asked for.
    void NoteText(int id) { lastText_ = id; }

private:
    bool trace_;
    int lastText_ = 0;
};

#include <string>

// The file that the commands read for IN: IN itself for a GIF (or anything that is not a
// picture; the reader then says it is not a GIF), or a GIF converted from a BMP or JPEG
// picture into tempFolder (the private temporary folder when empty). False, with the
// message printed, when a picture could not be converted.
bool PrepareInput(const std::string& in, CliHost& host, std::string& gifPath, const std::string& tempFolder);
// The same into the command's own temporary folder, made only when a picture is converted
// (making and removing a folder costs a small file's run more than reading it).
class ScopedTempDir;
bool PrepareInput(const std::string& in, CliHost& host, std::string& gifPath, const ScopedTempDir& temp);

// For IN "-": standard input copied into a file of tempFolder, read at most up to
// kMaxStdinBytes. False with the message printed when it cannot be had.
bool StdinInput(const std::string& tempFolder, std::string& path);
constexpr long long kMaxStdinBytes = 256ll << 20;
