/*
 * Formats printf-style messages into a stack buffer and passes them to the host's report or trace
 * callback.
 */
#include "codec/host.h"

#include <cstdio>

namespace {
constexpr int kReportBuffer = 8192;
}

void ReportLineV(CodecHost& host, const char* fmt, va_list args)
{
    // The buffer dies on return, so a host that keeps the line must copy it.
    char buf[kReportBuffer];
    std::vsnprintf(buf, sizeof buf, fmt, args);
    host.Report(buf);
}

void ReportLine(CodecHost& host, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ReportLineV(host, fmt, args);
    va_end(args);
}

void TraceLine(CodecHost& host, const char* fmt, ...)
{
    // Asked before va_start, so this early return needs no va_end.
    if (!host.Traces()) return;
    char buf[kReportBuffer];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    host.Trace(buf);
}
