#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"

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
