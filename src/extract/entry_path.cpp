/*
 * Turns a path stored in an archive entry into folder components that stay below the extraction
 * folder, and joins components with backslashes for Windows.
 */
#include "extract/entry_path.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Applies the components of `path` to `stack`; false when ".." would climb
// above the bottom of the stack.
bool Walk(std::string_view path, std::vector<std::string>& stack) {
    size_t start = 0;
    // Using <= means the part after a trailing separator is visited too. Empty parts and "." are
    // dropped, so a//./b gives a, b.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) {
            ++end;
        }
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (stack.empty()) {
                return false;
            }
            stack.pop_back();
        } else if (!part.empty() && part != ".") {
            stack.emplace_back(part);
        }
        start = end + 1;
    }
    return true;
}

bool HasRootOrDrive(std::string_view path) {
    // An empty path, a leading slash or backslash, or a colon anywhere (such as a drive letter) is
    // refused.
    return path.empty() || IsSeparator(path.front()) || path.find(':') != std::string_view::npos;
}

}  // namespace

std::optional<std::vector<std::string>> SafeEntryComponents(std::string_view storedPath) {
    if (HasRootOrDrive(storedPath)) {
        return std::nullopt;
    }
    std::vector<std::string> components;
    // a/.. walks cleanly but leaves nothing, and ../x climbs out; both give nullopt.
    if (!Walk(storedPath, components) || components.empty()) {
        return std::nullopt;
    }
    return components;
}

std::string JoinWindowsComponents(const std::vector<std::string>& components) {
    std::string joined;
    for (const std::string& component : components) {
        if (!joined.empty()) {
            joined += '\\';
        }
        joined += component;
    }
    return joined;
}
