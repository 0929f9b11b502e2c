#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

// A Windows-form path taken apart: "E:\KT_Way\..\Maps\" gives drive 'E' and
// the components {"Maps"}. Both separators count, doubled separators and "."
// vanish, and ".." never climbs above the drive's root.
struct WindowsPath {
    char drive = 'Z';
    std::vector<std::string> components;
    uint32_t error = 0;  // 0, or kErrorInvalidName (then no components)
};

// Splits a path. Every path the logic builds starts with a drive ("E:" or
// "E:\"); a path without one (relative, or rooted without a drive as in a
// lost drive letter ":\KT_Way") would name a place nobody meant, so it is
// refused with kErrorInvalidName, as is a ':' inside a name.
WindowsPath SplitWindowsPath(std::string_view path);

struct NativePath {
    // 0; kErrorInvalidName for a path SplitWindowsPath refuses;
    // kErrorPathNotFound when the drive is not mapped; kErrorNotReady when a
    // removable drive's folder does not exist (a reader without a card)
    uint32_t error = 0;
    std::string path;  // the Linux path
    bool isDriveRoot = false;
};

// Maps a Windows-form path onto the Linux file system. Each component that
// does not exist with its exact case is looked up ignoring ASCII case; the
// components after the first missing one are kept as given.
NativePath ToNativePath(std::string_view windowsPath);

// The entries of one folder for many look-ups: the folder is mapped once and
// listed at most once, so a walk that copies a folder's files does not list
// the target folder again for every file. Entries made by others after the
// listing are not seen; the walk reports the ones it makes with Remember().
class FolderLookup {
  public:
    explicit FolderLookup(std::string_view windowsFolder);

    const NativePath& Folder() const { return folder_; }

    // The Linux path of the entry `name` (a plain name) with the rules of ToNativePath: the
    // exact name when it exists, else the entry equal to it ignoring case
    // (the smallest in byte order), else the name as given. A name holding
    // ':' gives kErrorInvalidName.
    NativePath Entry(std::string_view name);

    // Tells that an entry of this exact name now exists in the folder.
    void Remember(std::string_view name);

  private:
    void List();

    NativePath folder_;
    bool listed_ = false;
    std::unordered_set<std::string> names_;
    std::unordered_map<std::string, std::string> smallestByFoldedName_;
};

// The Windows form of a Linux path: the drive whose folder is the longest
// prefix of the path, Z: when no other drive holds it.
std::string ToWindowsPath(std::string_view nativePath);

// True when the ASCII letters of both texts are equal ignoring case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Windows wildcard match ('*', '?'), ignoring ASCII case. "*.*" matches every
// name and "name.*" also matches "name" without an extension, as on Windows.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform
