/*
 * Builds the entry list for a folder tree by walking it depth first. CollectTree checks the
 * folder, then CollectFolder lists one folder, sorts its children by file name and adds each in
 * turn. A subfolder's contents are added right after the subfolder itself. Files carry sourcePath
 * and no data, so the writer reads their bytes later.
 */
#include "source_tree.h"

#include <algorithm>
#include <filesystem>

namespace rarfixture {
namespace {

namespace fs = std::filesystem;

// Names are made relative to root with generic_string, so they use '/' whatever the platform
// separator. On failure it returns false with error set.
bool CollectFolder(const fs::path& root, const fs::path& folder, std::vector<Rar4Entry>& entries,
                   std::string& error) {
    std::error_code code;
    std::vector<fs::directory_entry> children;
    // The error code is checked on every step, so a listing failure ends the loop and is reported
    // below.
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        children.push_back(*it);
    }
    if (code) {
        error = "cannot list " + folder.string() + ": " + code.message();
        return false;
    }
    // Sorting makes the order independent of the order in which the file system lists entries.
    std::sort(children.begin(), children.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename() < b.path().filename();
              });
    for (const fs::directory_entry& child : children) {
        Rar4Entry entry;
        entry.name = child.path().lexically_relative(root).generic_string();
        // symlink_status does not follow links. A symbolic link, any other special file or an
        // unreadable status ends the walk with an error.
        const fs::file_status status = child.symlink_status(code);
        if (!code && fs::is_directory(status)) {
            entry.isDirectory = true;
            entries.push_back(entry);
            if (!CollectFolder(root, child.path(), entries, error)) {
                return false;
            }
        } else if (!code && fs::is_regular_file(status)) {
            entry.sourcePath = child.path().string();
            entries.push_back(entry);
        } else {
            error = "neither a file nor a folder: " + child.path().string();
            return false;
        }
    }
    return true;
}

}  // namespace

// The list is cleared first, so after a failure it holds only the entries collected before the
// error.
bool CollectTree(const std::string& folder, std::vector<Rar4Entry>& entries, std::string& error) {
    entries.clear();
    if (!fs::is_directory(folder)) {
        error = "not a folder: " + folder;
        return false;
    }
    return CollectFolder(fs::path(folder), fs::path(folder), entries, error);
}

}  // namespace rarfixture
