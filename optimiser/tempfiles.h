#pragma once
// Temporary files of the run and of the picture import live in a folder of this user's
// own (mode 0700), so that nobody else can plant a link at a name we are about to write.

#include <string>

// The private temporary folder, without a trailing '/': $TMPDIR (or /tmp) + "/ombrelt-UID",
// made on first use. Empty when no such folder can be had.
std::string PrivateTempDir();

// PrivateTempDir() + '/' + the source's file name without folder and extension + '.' + ext.
std::string TempName(const std::string& source, const std::string& ext);
