#include "install/file_utils.h"

#include <vector>

#include "install/walk_rules.h"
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
        // A link is not part of the tree (a linked folder may even loop back
        // into it), and a name Windows cannot hold is never walked: neither
        // is copied, so neither counts.
        if (IsLinkEntry(entry) || !IsWindowsName(entry.name)) {
            continue;
        }
        if (entry.IsDirectory()) {
            if (entry.name == "." || entry.name == "..") {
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
        // A name Windows cannot hold would be read as a path elsewhere.
        if (!IsWindowsName(entry.name)) {
            continue;
        }
        const std::string path = base + "\\" + entry.name;
        if (IsLinkEntry(entry)) {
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
    return MakeParentFolders(path) == platform::kErrorSuccess;
}

uint32_t MakeParentFolders(std::string_view path) {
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
            return error;
        }
    }
    return platform::kErrorSuccess;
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
