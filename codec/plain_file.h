#pragma once
// Opening an input file for reading without waiting, so that a FIFO or a device cannot hold
// the open up: only a plain file (or a link to one) is opened, and then read in blocking
// mode again.

#include <cstdio>
#include <string>
#include <sys/stat.h>

// The open file, or null (errno says why; EINVAL for something that is no plain file).
// st, when given, receives the file's status.
std::FILE* OpenPlainFile(const std::string& path, struct stat* st = nullptr);
