#pragma once
// The commands of ombrelt-cli. Each returns the process exit code:
// 0 success, 1 a file could not be read or processed, 2 a usage error.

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

// Report lines to standard output; trace lines only with OMBRELT_TRACE set in the environment.
// Texts come from the English language file beside the executable (Res0009.dll).
class CliHost : public CodecHost {
public:
    CliHost();
    void Report(const char* line) override;
    void Trace(const char* line) override;
    const char* Text(int id) override;

private:
    bool trace_;
};

#include <string>

// The file that the commands read for IN: IN itself for a GIF (or anything that is not a
// picture; the reader then says it is not a GIF), or a GIF converted from a BMP or JPEG
// picture into tempFolder (the private temporary folder when empty). False, with the
// message printed, when a picture could not be converted.
bool PrepareInput(const std::string& in, CodecHost& host, std::string& gifPath, const std::string& tempFolder);
