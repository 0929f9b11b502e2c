#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Total size in bytes of every file below the folder of `pattern`
// ("E:\Folder\*.*"), at any depth. An unlistable folder counts as empty.
uint64_t GetFolderSize(std::string_view pattern);

// Deletes a folder (with or without a final backslash) and everything in it,
// read-only files included, as far as the platform allows. Failures are ignored.
void DeleteFolderTree(std::string_view folder);

// Creates the missing folders on the path of a file (or of a folder, when the
// path ends with a backslash), outermost first. False when one cannot be created.
bool CreateParentFolders(std::string_view path);
// The same, answering the platform error of the first folder that cannot be
// created (0 when all exist afterwards).
uint32_t MakeParentFolders(std::string_view path);

// Removes the read-only attribute, keeping the others.
void ClearReadOnly(std::string_view path);
