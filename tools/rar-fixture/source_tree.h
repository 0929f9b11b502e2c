#pragma once

#include <string>
#include <vector>

#include "rar4_writer.h"

namespace rarfixture {

// The entries that store a folder's tree: every folder and file below it, names
// relative to it with '/', a folder before what it holds, names sorted. File
// contents are read from disk when the archive is written.
// False (with `error` set) when the folder cannot be read or holds something
// other than files and folders.
bool CollectTree(const std::string& folder, std::vector<Rar4Entry>& entries, std::string& error);

}  // namespace rarfixture
