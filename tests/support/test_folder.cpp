/*
 * Creates a uniquely named temporary folder with mkdtemp and removes its whole tree on
 * destruction; files and folders are addressed relative to it.
 */
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TestFolder::TestFolder() {
    std::string pattern = (fs::temp_directory_path() / "quorva-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
    path_ = pattern;
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    // Read-only entries must not keep the folder alive.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Adds owner read, write and search rights to every entry so remove_all can delete files
        // inside read-only folders; errors are ignored.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

// Missing parent folders are made first; returns the full path.
std::string TestFolder::WriteFile(const std::string& relative, const std::string& contents) const {
    const fs::path full = fs::path(path_) / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << contents;
    return full.string();
}

std::string TestFolder::MakeFolder(const std::string& relative) const {
    const fs::path full = fs::path(path_) / relative;
    fs::create_directories(full);
    return full.string();
}

std::string TestFolder::ReadFile(const std::string& relative) const {
    // A missing file yields an empty string.
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

bool TestFolder::Exists(const std::string& relative) const {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(fs::path(path_) / relative, ignored));
}
