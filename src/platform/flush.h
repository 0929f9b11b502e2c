#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Writes what the PC still holds in its cache for the file system of `path`
// (Windows form) to the device. Every point where the wizard tells the
// driver that data is safe (the card's new data, the driver's files put back,
// a card about to be ejected) comes after this. Answers a Windows error.
uint32_t FlushVolume(std::string_view path);

// Writes a folder tree (Windows form) to its device: every file and folder
// in it, and the folder's own entry in its parent. Answers the first error.
uint32_t FlushFolderTree(std::string_view folder);

// The same for one file or folder already in Linux form, and the folder that
// holds its name.
uint32_t FlushEntry(const std::string& nativePath);

}  // namespace platform
