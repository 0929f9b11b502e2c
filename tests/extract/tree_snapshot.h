#pragma once

#include <string>
#include <vector>

namespace extracttest {

// Creates files (and, for names ending in '/', empty folders) below `root`;
// a file's contents are its own relative name.
void MakeTree(const std::string& root, const std::vector<std::string>& entries);

// Every file and link below `root`, and every empty folder with a final '/',
// relative to `root` with '/', sorted.
std::vector<std::string> TreeOf(const std::string& root);

}  // namespace extracttest
