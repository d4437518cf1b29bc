#pragma once
// How the codec and the optimiser talk to whoever runs them: the main window, the
// command-line tool or a test. Everything is optional except the report line.

#include <cstdarg>
#include <cstdint>

class CodecHost {
public:
    virtual ~CodecHost() = default;

    // One finished line for the report pane (already formatted, at most 8191 characters).
    virtual void Report(const char* line) = 0;
    // A trace line: the program shows nothing; tests may record them.
    virtual void Trace(const char* /*line*/) {}
    // False for a host that drops every trace line: TraceLine then spares their formatting.
    virtual bool Traces() const { return true; }
    // The reader clears the report pane before a file (outside batch mode).
    virtual void ClearReport() {}
    // Text of a numbered message (printf format where the message takes arguments), from
    // the language file the host has loaded; "" when it has none for the id.
    virtual const char* Text(int /*id*/) { return ""; }

    // Busy cursor: started with the amount of work, moved on, closed.
    virtual void BusyStart(uint32_t /*total*/) {}
    virtual void BusyProgress(uint32_t /*done*/) {}
    virtual void BusyClose() {}

    // The source view's frames, whose PeerFrame values the writer sets.
    virtual int PeerFrameCount() { return 0; }
    virtual void SetPeerFrame(int /*frame*/, int /*peer*/) {}

    // The platform's default beep at the end of an interactive run.
    virtual void Beep() {}
};

// printf-style into an 8192-character buffer (longer output is cut), then host.Report.
void ReportLine(CodecHost& host, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void ReportLineV(CodecHost& host, const char* fmt, va_list args);
// Same arguments as ReportLine; goes to host.Trace only.
void TraceLine(CodecHost& host, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Scoped busy cursor on a host: BusyStart on construction, BusyClose on every way out.
class HostBusy {
public:
    HostBusy(CodecHost& host, uint32_t total) : host_(host) { host_.BusyStart(total); }
    HostBusy(const HostBusy&) = delete;
    HostBusy& operator=(const HostBusy&) = delete;
    ~HostBusy() { Close(); }
    void Progress(uint32_t done) { if (open_) host_.BusyProgress(done); }
    void Close() { if (open_) { open_ = false; host_.BusyClose(); } }

private:
    CodecHost& host_;
    bool open_ = true;
};
