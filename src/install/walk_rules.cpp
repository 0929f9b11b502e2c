/*
 * Small predicates that decide which folders a copy-engine walk enters, which files it acts on
 * and, in delete walks, which files and folders it removes. All of them work on Windows-form paths
 * with backslashes and compare names with exact case.
 */
#include "install/walk_rules.h"

#include "install/copy_script.h"
#include "install/copy_script_names.h"
#include "install/update_journal.h"

// Adds a backslash only when it is missing: ("E:", "a") and ("E:\", "a") both give E:\a, and an
// empty folder gives \a.
std::string JoinWalkPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    path += name;
    return path;
}

bool IsProtectedSoundsFolder(std::string_view name) {
    return name == "Sounds" || name == "sounds";
}

bool WalkEntersFolder(const CXCopyUtility& engine, std::string_view name, bool deleteMode) {
    if (name == "." || name == "..") {
        return false;
    }
    if (deleteMode && IsProtectedSoundsFolder(name)) {
        return false;
    }
    // Exclusion is checked first by the exact name list, then by pattern; a match in either keeps
    // the walk out.
    return !MatchesNameList(engine.ExcludedFolderNames, name) &&
           !MatchesAnyPattern(engine.ExcludedFolderPatterns, name);
}

bool WalkChoosesFile(const CXCopyUtility& engine, std::string_view name, bool includeMode) {
    if (includeMode) {
        return MatchesNameList(engine.IncludedFileNames, name) ||
               MatchesAnyPattern(engine.IncludedFilePatterns, name);
    }
    return !MatchesNameList(engine.ExcludedFileNames, name) &&
           !MatchesAnyPattern(engine.ExcludedFilePatterns, name);
}

bool IsWindowsName(std::string_view name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes are compared unsigned, so characters above 0x7F pass. Only 0x00 to 0x1F and the
        // listed signs are refused.
        if (byte < 0x20 || std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

void ListWalkEntries(std::string_view folder, std::vector<platform::FindData>& entries) {
    // Only the filtering is done here; the entries that remain keep their listing order.
    platform::FindFiles(JoinWalkPath(folder, "*.*"), entries);
    std::erase_if(entries,
                  [](const platform::FindData& entry) { return !IsWindowsName(entry.name); });
}

bool IsLinkEntry(const platform::FindData& entry) {
    return (entry.attributes & platform::kAttributeReparsePoint) != 0;
}

namespace {

// The navigation folder as it stands in a path: "\KT_Way\" for "\KT_Way"
// (or "KT_Way\"); a lone backslash, held by every path, for an empty one.
std::string NaviFolderInPath(std::string_view naviFolder) {
    while (!naviFolder.empty() && naviFolder.back() == '\\') {
        naviFolder.remove_suffix(1);
    }
    std::string marker;
    if (naviFolder.empty() || naviFolder.front() != '\\') {
        marker += '\\';
    }
    marker += naviFolder;
    if (!naviFolder.empty()) {
        marker += '\\';
    }
    return marker;
}

bool HasApkExtension(std::string_view path) {
    // Only the last name counts: in E:\x.apk\map.dat the file is not an apk. X.APK is not one
    // either, because the test is case-sensitive.
    const size_t slash = path.find_last_of('\\');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.ends_with(".apk");
}

}  // namespace

bool DeleteWalkDeletesFile(std::string_view path, std::string_view naviFolder) {
    // The mark of a running update outlives its own delete line.
    if (IsUpdateMarkerPath(path)) {
        return false;
    }
    // With the navigation folder KT_Way the marker is \KT_Way\. E:\KT_Way\map.dat is deleted, but
    // E:\KT_Way2\map.dat is not unless it ends in .apk.
    return path.find(NaviFolderInPath(naviFolder)) != std::string_view::npos ||
           HasApkExtension(path);
}

bool DeleteWalkRemovesFolder(std::string_view path, std::string_view naviFolder) {
    std::string folder(path);
    // The added backslash lets the navigation folder itself match: E:\KT_Way becomes E:\KT_Way\,
    // which holds \KT_Way\.
    folder += '\\';
    return folder.find(NaviFolderInPath(naviFolder)) != std::string::npos;
}
