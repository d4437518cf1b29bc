#pragma once
// The batch walk over a folder, without Qt: every GIF name (".gif" in any case), with
// subfolders walked depth first before the files of their parent when recursing.

#include <functional>
#include <string>
#include <vector>

// Calls visit(path) for each plain file of dir (and, with recurse, of its subfolders) whose
// name ends in ".gif", in name order within a folder; a link to a plain file counts as one,
// while FIFOs, devices, sockets and dangling links are passed over. With recurse, each subfolder is
// offered to visit itself (a folder named "x.gif" is passed on like a file) and then
// walked, before the files of its parent. Folders whose names begin with "." and links
// to folders are not entered. False when dir cannot be read.
bool WalkGifFiles(const std::string& dir, bool recurse, const std::function<void(const std::string&)>& visit);

// The names in dir, without "." and "..", in the order the folder gives them; empty when
// dir cannot be read.
std::vector<std::string> FolderEntries(const std::string& dir);

// Whether a file name ends in ".gif", in any case.
bool IsGifName(const std::string& name);
