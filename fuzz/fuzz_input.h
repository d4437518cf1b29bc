#pragma once
// What every fuzz target shares: the fuzzer's bytes as a file of this process's own (the
// readers under test open files by name), and a host that keeps quiet but hands out the
// real English texts, so that the messages' formats are exercised as the tool uses them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/commands.h"

// Writes data to one file of this process (rewritten for every input) and returns its name.
const std::string& FuzzFile(const uint8_t* data, size_t size, const char* extension);

// Report and trace lines are formatted (printf of the language file's texts) but thrown away.
class FuzzHost : public CliHost {
public:
    void Report(const char* line) override { lines += line[0] != 0; }
    void Trace(const char*) override {}
    bool Traces() const override { return true; }  // formatted all the same, like the reports
    int lines = 0;
};
