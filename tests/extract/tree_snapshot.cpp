/*
 * Builds folder trees for tests and reads them back as sorted lists of relative names. A test can
 * then compare what is on disk against an expected list written in the same form MakeTree takes.
 */
#include "tree_snapshot.h"

#include <algorithm>
#include <filesystem>

#include "extract_test_support.h"

namespace extracttest {

namespace fs = std::filesystem;

void MakeTree(const std::string& root, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        if (!entry.empty() && entry.back() == '/') {
            fs::create_directories(root + "/" + entry);
        } else {
            WriteAll(root + "/" + entry, entry);
        }
    }
}

std::vector<std::string> TreeOf(const std::string& root) {
    std::vector<std::string> entries;
    std::error_code error;
    // With the error_code constructor, a missing root gives the end iterator and so an empty list
    // instead of an exception.
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path relative = fs::relative(it->path(), root);
        // Links are tested first so a link to a folder is listed by name and not taken as a
        // folder.
        if (it->is_symlink()) {
            entries.push_back(relative.string());
        } else if (it->is_directory()) {
            // Non-empty folders are implied by their contents, so only empty ones get an entry
            // with a final '/'.
            if (fs::is_empty(it->path())) {
                entries.push_back(relative.string() + "/");
            }
        } else {
            entries.push_back(relative.string());
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace extracttest
