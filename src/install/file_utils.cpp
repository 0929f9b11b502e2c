#include "install/file_utils.h"

#include <vector>

#include "platform/file_system.h"
#include "platform/win_error.h"

uint64_t GetFolderSize(std::string_view pattern) {
    std::vector<platform::FindData> entries;
    if (platform::FindFiles(pattern, entries) != platform::kErrorSuccess) {
        return 0;
    }
    // The folder part: the pattern without its last three characters ("*.*").
    const std::string_view folder =
        pattern.size() >= 3 ? pattern.substr(0, pattern.size() - 3) : std::string_view();
    uint64_t total = 0;
    for (const platform::FindData& entry : entries) {
        if (entry.IsDirectory()) {
            // A linked folder is not part of the tree, and may loop back into it.
            if (entry.name == "." || entry.name == ".." ||
                (entry.attributes & platform::kAttributeReparsePoint) != 0) {
                continue;
            }
            total += GetFolderSize(std::string(folder) + entry.name + "\\*.*");
        } else {
            // The listing already read each file's full 64-bit length.
            total += entry.size;
        }
    }
    return total;
}

void DeleteFolderTree(std::string_view folder) {
    const std::string base(folder);
    // A folder without write permission would keep its entries on Linux,
    // where Windows only protects the folder itself.
    ClearReadOnly(base);
    std::vector<platform::FindData> entries;
    platform::FindFiles(base + "\\*.*", entries);
    for (const platform::FindData& entry : entries) {
        const std::string path = base + "\\" + entry.name;
        if ((entry.attributes & platform::kAttributeReparsePoint) != 0) {
            // Only the link goes; what it points at is outside the tree.
            platform::DeleteFile(path);
            continue;
        }
        if (entry.IsDirectory()) {
            if (entry.name == "." || entry.name == "..") {
                continue;
            }
            DeleteFolderTree(path);
        } else {
            ClearReadOnly(path);
            platform::DeleteFile(path);
        }
    }
    ClearReadOnly(base);
    platform::RemoveFolder(base);
}

bool CreateParentFolders(std::string_view path) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '\\') {
            continue;
        }
        const std::string_view prefix = path.substr(0, i);
        if (prefix.empty() || prefix.back() == ':') {
            continue;  // a drive (or the root) is never created
        }
        const uint32_t error = platform::CreateFolder(prefix);
        if (error != platform::kErrorSuccess && error != platform::kErrorAlreadyExists) {
            return false;
        }
    }
    return true;
}

void ClearReadOnly(std::string_view path) {
    uint32_t error = 0;
    const uint32_t attributes = platform::GetFileAttributes(path, &error);
    if (attributes == platform::kInvalidFileAttributes) {
        return;
    }
    if ((attributes & platform::kAttributeReadOnly) != 0) {
        platform::SetFileAttributes(path, attributes & ~platform::kAttributeReadOnly);
    }
}
