/*
 * Translates between Windows-form paths and the Linux file system using the drive map.
 * SplitWindowsPath normalizes the text into a drive letter and components. ToNativePath joins
 * these onto the drive's folder and repairs the case of components that do not exist as written by
 * listing their folder. FolderLookup does the same for many names in one folder from a single
 * cached listing, and ToWindowsPath goes the other way by the longest matching drive folder. Case
 * is folded for ASCII letters only.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/drive_map.h"
#include "platform/win_error.h"

namespace platform {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// lstat, so a link whose target is missing still counts as existing; IsFolder uses stat and
// follows links.
bool Exists(const std::string& nativePath) {
    struct stat info {};
    return lstat(nativePath.c_str(), &info) == 0;
}

bool IsFolder(const std::string& nativePath) {
    struct stat info {};
    return stat(nativePath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Finds the entry of `folder` whose name equals `name` ignoring ASCII case.
// Several candidates: the smallest name in byte order, so the choice is stable.
bool FindCaseInsensitive(const std::string& folder, const std::string& name, std::string& found) {
    // An empty folder text means the root folder.
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool any = false;
    while (dirent* entry = readdir(dir)) {
        std::string_view candidate = entry->d_name;
        // The first match sets found; later ones replace it only when smaller in byte order, e.g.
        // "MAPS" beats "Maps" because 'A' sorts before 'a'.
        if (EqualsIgnoreCase(candidate, name) && (!any || candidate < found)) {
            found = candidate;
            any = true;
        }
    }
    closedir(dir);
    return any;
}

std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = FoldAscii(c);
    }
    return folded;
}

std::string CurrentFolder() {
    std::string buffer(4096, '\0');
    // On failure the root is used; otherwise the buffer is cut back to the text before its first
    // NUL.
    if (getcwd(buffer.data(), buffer.size()) == nullptr) {
        return "/";
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

// Trace of "a*c" against "abbc": 'a' matches, and the star records p=1 and n=1. 'c' then fails on
// 'b' twice, each time restarting after the star with one more name character given to it, until
// 'c' meets 'c' and both ends are reached.
bool MatchFrom(std::string_view pattern, std::string_view name) {
    // Iterative match with single-star backtracking.
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        // A star in the pattern is always a wildcard, even against a '*' in a Linux name.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The last star takes one more character of the name, and matching resumes right after
            // it.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    // These match every name, even one without a dot, so no scan is needed.
    if (pattern == "*.*" || pattern == "*") {
        return true;
    }
    if (MatchFrom(pattern, name)) {
        return true;
    }
    // "name.*" also matches a name without any extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        // Example: "KT.*" fails on "KT" because its '.' has nothing to match, so the pattern is
        // retried as "KT".
        return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

WindowsPath SplitWindowsPath(std::string_view path) {
    WindowsPath result;
    std::string_view rest = path;
    // The first character must be a letter of either case and the second a colon; the letter is
    // stored upper case.
    if (rest.size() < 2 || FoldAscii(rest[0]) < 'a' || FoldAscii(rest[0]) > 'z' || rest[1] != ':') {
        result.error = kErrorInvalidName;
        return result;
    }
    result.drive = static_cast<char>(FoldAscii(rest[0]) - 'a' + 'A');
    rest.remove_prefix(2);
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSeparator(rest[i])) {
            ++i;
        }
        size_t end = i;
        while (end < rest.size() && !IsSeparator(rest[end])) {
            ++end;
        }
        std::string_view component = rest.substr(i, end - i);
        // A ':' anywhere after the drive refuses the whole path, so no partial component list
        // survives.
        if (component.find(':') != std::string_view::npos) {
            result.components.clear();
            result.error = kErrorInvalidName;
            return result;
        }
        if (component.empty() || component == ".") {
            // nothing
        } else if (component == "..") {
            // Example: "E:\..\Maps" gives {"Maps"}, since ".." at the root is dropped.
            if (!result.components.empty()) {
                result.components.pop_back();
            }
        } else {
            result.components.emplace_back(component);
        }
        i = end;
    }
    return result;
}

NativePath ToNativePath(std::string_view windowsPath) {
    NativePath result;
    const WindowsPath split = SplitWindowsPath(windowsPath);
    if (split.error != 0) {
        result.error = split.error;
        return result;
    }
    const auto drive = FindDrive(split.drive);
    if (!drive) {
        result.error = kErrorPathNotFound;
        return result;
    }
    result.isDriveRoot = split.components.empty();
    // Most paths exist with their exact case, or all but their last part
    // does: one look-up each, instead of one per component.
    std::string exact = drive->folder;
    for (const std::string& component : split.components) {
        exact += "/" + component;
    }
    // The drive root skips this exact test and always reaches the removable check below.
    if (!result.isDriveRoot && Exists(exact)) {
        result.path = exact;
        return result;
    }
    // A removable drive whose folder is missing is a reader without a card:
    // its letter stays, but nothing on it can be reached yet.
    if (drive->kind == DriveKind::Removable && !drive->folder.empty() && !IsFolder(drive->folder)) {
        result.error = kErrorNotReady;
        return result;
    }
    size_t firstToResolve = 0;
    std::string native = drive->folder;
    if (split.components.size() > 1) {
        // Example: exact "/mnt/card/KT_Way/Maps" gives parent "/mnt/card/KT_Way"; when that
        // exists, only "Maps" needs a case-insensitive look-up.
        const std::string parent =
            exact.substr(0, exact.size() - split.components.back().size() - 1);
        if (Exists(parent)) {
            native = parent;
            firstToResolve = split.components.size() - 1;
        }
    }
    bool searching = true;
    for (size_t index = firstToResolve; index < split.components.size(); ++index) {
        const std::string& component = split.components[index];
        std::string candidate = native + "/" + component;
        // Once a component is found nowhere, the ones after it cannot exist either, so they are
        // appended as given without listing.
        if (searching && !Exists(candidate)) {
            std::string found;
            if (FindCaseInsensitive(native, component, found)) {
                candidate = native + "/" + found;
            } else {
                searching = false;
            }
        }
        native = std::move(candidate);
    }
    // An empty drive folder with no components would otherwise give an empty path.
    result.path = native.empty() ? "/" : native;
    return result;
}

FolderLookup::FolderLookup(std::string_view windowsFolder) : folder_(ToNativePath(windowsFolder)) {}

void FolderLookup::List() {
    // Set first, so a failed listing is not retried on later calls.
    listed_ = true;
    if (folder_.error != 0) {
        return;
    }
    // A folder that cannot be listed resolves every name as given.
    DIR* dir = opendir(folder_.path.c_str());
    if (dir == nullptr) {
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            Remember(name);
        }
    }
    closedir(dir);
}

// Both containers are kept in step: the exact set answers exact hits, and the folded map keeps the
// byte-smallest spelling for each lower-cased name, the same choice FindCaseInsensitive makes.
void FolderLookup::Remember(std::string_view name) {
    names_.emplace(name);
    auto [smallest, added] = smallestByFoldedName_.try_emplace(FoldedName(name), name);
    if (!added && name < smallest->second) {
        smallest->second = name;
    }
}

NativePath FolderLookup::Entry(std::string_view name) {
    if (!listed_) {
        List();
    }
    NativePath result;
    result.error = folder_.error;
    if (result.error == 0 && name.find(':') != std::string_view::npos) {
        result.error = kErrorInvalidName;
    }
    if (result.error != 0) {
        return result;
    }
    std::string_view chosen = name;
    // With neither an exact entry nor a case-insensitive one, the name is used as given.
    if (names_.count(std::string(name)) == 0) {
        const auto found = smallestByFoldedName_.find(FoldedName(name));
        if (found != smallestByFoldedName_.end()) {
            chosen = found->second;
        }
    }
    // A root folder contributes no text, so the result is "/name", not "//name".
    result.path = (folder_.path == "/" ? std::string() : folder_.path) + "/" + std::string(chosen);
    return result;
}

std::string ToWindowsPath(std::string_view nativePath) {
    std::string absolute(nativePath);
    if (absolute.empty() || absolute.front() != '/') {
        absolute = CurrentFolder() + "/" + absolute;
    }
    char bestLetter = 'Z';
    size_t bestLength = 0;
    bool found = false;
    for (const DriveMapping& mapping : MappedDrives()) {
        const std::string& folder = mapping.folder;
        // A drive matches when its folder is a whole-component prefix: "/mnt/card" matches
        // "/mnt/card/x" but not "/mnt/card2". An empty folder matches every path with length 0.
        const bool matches = folder.empty() ||
                             (absolute.compare(0, folder.size(), folder) == 0 &&
                              (absolute.size() == folder.size() || absolute[folder.size()] == '/'));
        // Longer folders win; on equal length a letter other than Z replaces a best of Z. With no
        // match the letter stays Z and the whole path follows it.
        if (matches &&
            (!found || folder.size() > bestLength ||
             (folder.size() == bestLength && mapping.letter != 'Z' && bestLetter == 'Z'))) {
            bestLetter = mapping.letter;
            bestLength = folder.size();
            found = true;
        }
    }
    // Example: a folder "/mnt/card" mapped to E turns "/mnt/card/KT_Way/x" into "E:\KT_Way\x", and
    // the folder itself into "E:", then "E:\".
    std::string rest = absolute.substr(bestLength);
    std::string result;
    result += bestLetter;
    result += ':';
    for (char c : rest) {
        result += (c == '/') ? '\\' : c;
    }
    if (result.size() == 2) {
        result += '\\';
    }
    // Collapse doubled separators the Linux path may carry.
    std::string collapsed;
    for (char c : result) {
        if (c == '\\' && !collapsed.empty() && collapsed.back() == '\\') {
            continue;
        }
        collapsed += c;
    }
    return collapsed;
}

}  // namespace platform
