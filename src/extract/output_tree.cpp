/*
 * Maps stored archive paths to native folders under one destination and writes the files, refusing
 * to walk through a symbolic link it finds on the way. OutputTree caches folders by a lower-cased,
 * '/'-joined key, with the root under the empty key. Each Folder holds its native path and a map
 * from lower-cased name to the spelling on disk, so a stored name meets an existing entry whatever
 * its ASCII case. Open must come first: it creates and lists the destination. FolderAt then walks
 * components, listing existing folders on demand and creating missing ones, and Added records
 * files once created. OutputFile writes one file and Discard deletes a partial one.
 */
#include "extract/output_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "extract/ascii_text.h"
#include "install/file_utils.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

// For example, parent "" and name "Maps" give "maps", then "maps/TSTtab" under it gives
// "maps/tsttab".
std::string ChildKey(const std::string& parentKey, const std::string& name) {
    return parentKey.empty() ? LowerAscii(name) : parentKey + "/" + LowerAscii(name);
}

std::string BaseName(const std::string& nativePath) {
    const size_t slash = nativePath.find_last_of('/');
    return slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
}

}  // namespace

uint32_t OutputTree::Open(std::string_view destination) {
    // Clears the cache, so a second Open starts from the new destination alone.
    folders_.clear();
    std::string folder(destination);
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) {
        folder += '\\';
    }
    // When the parents cannot be made, creating the folder itself (without its separator) yields
    // the error code; if that creation succeeds, PathNotFound is still returned.
    if (!CreateParentFolders(folder)) {
        const uint32_t error = platform::CreateFolder(folder.substr(0, folder.size() - 1));
        return error != platform::kErrorSuccess ? error : platform::kErrorPathNotFound;
    }
    const platform::NativePath native = platform::ToNativePath(folder);
    if (native.error != platform::kErrorSuccess) {
        return native.error;
    }
    struct stat info {};
    if (stat(native.path.c_str(), &info) != 0) {
        return platform::ErrorFromErrno(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return platform::kErrorDirectory;
    }
    // Trailing slashes are trimmed, keeping a lone "/", so children join as root + "/" + name.
    std::string root = native.path;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    // FolderAt starts every walk from this empty key.
    Listed(std::string(), root);
    return platform::kErrorSuccess;
}

// Re-listing replaces the names; a folder that cannot be opened is left with no names, so nothing
// in it is matched.
OutputTree::Folder* OutputTree::Listed(const std::string& key, const std::string& nativePath) {
    Folder& folder = folders_[key];
    folder.nativePath = nativePath;
    folder.names.clear();
    if (DIR* dir = opendir(nativePath.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            // Several names in different cases: the smallest one, as the
            // platform's look-up chooses.
            auto [slot, inserted] = folder.names.emplace(LowerAscii(name), name);
            // For example, "B" and "b" both fold to "b"; "B" sorts first in byte order and is
            // kept.
            if (!inserted && name < slot->second) {
                slot->second = name;
            }
        }
        closedir(dir);
    }
    return &folder;
}

// Walks the first count components. It returns nullptr with place set to Failed or ThroughLink, or
// nullptr with place untouched when create is false and a folder is missing.
OutputTree::Folder* OutputTree::FolderAt(const std::vector<std::string>& components, size_t count,
                                         bool create, Place& place) {
    std::string key;
    auto found = folders_.find(key);
    // Without a successful Open there is no root entry, so every walk fails with PathNotFound.
    if (found == folders_.end()) {
        place.status = Status::Failed;
        place.error = platform::kErrorPathNotFound;
        return nullptr;
    }
    Folder* folder = &found->second;
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = components[i];
        const std::string childKey = ChildKey(key, name);
        // A cached folder is trusted without another lstat.
        if (auto known = folders_.find(childKey); known != folders_.end()) {
            folder = &known->second;
            key = childKey;
            continue;
        }
        auto existing = folder->names.find(LowerAscii(name));
        if (existing != folder->names.end()) {
            const std::string nativePath = folder->nativePath + "/" + existing->second;
            struct stat info {};
            // lstat, not stat, so a link is seen as a link and not as its target.
            if (lstat(nativePath.c_str(), &info) != 0) {
                place.status = Status::Failed;
                place.error = platform::ErrorFromErrno(errno);
                return nullptr;
            }
            if (S_ISLNK(info.st_mode)) {
                place.status = Status::ThroughLink;
                return nullptr;
            }
            // A file of that name stands where the folder must go.
            if (!S_ISDIR(info.st_mode)) {
                place.status = Status::Failed;
                place.error = platform::kErrorAlreadyExists;
                return nullptr;
            }
            folder = Listed(childKey, nativePath);
        } else {
            if (!create) {
                return nullptr;
            }
            // A new folder takes the stored spelling, is recorded in its parent's names and starts
            // with an empty name map, being freshly made.
            const std::string nativePath = folder->nativePath + "/" + name;
            if (mkdir(nativePath.c_str(), 0777) != 0) {
                place.status = Status::Failed;
                place.error = platform::ErrorFromErrno(errno);
                return nullptr;
            }
            folder->names[LowerAscii(name)] = name;
            Folder& fresh = folders_[childKey];
            fresh.nativePath = nativePath;
            folder = &fresh;
        }
        key = childKey;
    }
    return folder;
}

OutputTree::Place OutputTree::MakeFolders(const std::vector<std::string>& components) {
    Place place;
    if (Folder* folder = FolderAt(components, components.size(), true, place)) {
        place.nativePath = folder->nativePath;
    }
    return place;
}

// Creates the parent folders but not the file. The last name reuses the spelling already on disk,
// so an existing "README.TXT" is overwritten by a stored "readme.txt" instead of gaining a second
// file beside it.
OutputTree::Place OutputTree::PlaceEntry(const std::vector<std::string>& components) {
    Place place;
    if (components.empty()) {
        place.status = Status::Failed;
        place.error = platform::kErrorInvalidParameter;
        return place;
    }
    Folder* folder = FolderAt(components, components.size() - 1, true, place);
    if (folder == nullptr) {
        return place;
    }
    const std::string& name = components.back();
    auto existing = folder->names.find(LowerAscii(name));
    place.nativePath =
        folder->nativePath + "/" + (existing != folder->names.end() ? existing->second : name);
    return place;
}

// Creates no folders; records the on-disk name so a later entry differing only in case reaches the
// same file.
void OutputTree::Added(const std::vector<std::string>& components, const std::string& nativePath) {
    if (components.empty()) {
        return;
    }
    Place ignored;
    if (Folder* folder = FolderAt(components, components.size() - 1, false, ignored)) {
        folder->names[LowerAscii(components.back())] = BaseName(nativePath);
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

uint32_t OutputFile::Create(const std::string& nativePath) {
    // Kept so that Discard can remove the file.
    path_ = nativePath;
    struct stat info {};
    if (lstat(nativePath.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            // An existing folder of that name cannot become a file.
            return platform::kErrorAccessDenied;
        }
        if (S_ISLNK(info.st_mode)) {
            // Replace the link itself; writing through it could leave the tree.
            if (unlink(nativePath.c_str()) != 0) {
                return platform::ErrorFromErrno(errno);
            }
        } else if ((info.st_mode & S_IWUSR) == 0) {
            chmod(nativePath.c_str(), (info.st_mode & 07777) | S_IWUSR);
        }
    }
    // O_NOFOLLOW makes the open fail if a link appears at this path after the lstat, instead of
    // following it.
    fd_ = open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) {
        return platform::ErrorFromErrno(errno);
    }
    return platform::kErrorSuccess;
}

uint32_t OutputFile::Write(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = write(fd_, bytes, size);
        if (put < 0) {
            // An interrupted write is retried; short writes loop until every byte is out.
            if (errno == EINTR) {
                continue;
            }
            return platform::ErrorFromErrno(errno);
        }
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return platform::kErrorSuccess;
}

// Sets only the modification time, leaving the access time as it is; a futimens failure is
// ignored, and only close's result decides the outcome.
uint32_t OutputFile::Finish(bool hasTime, time_t seconds, long nanoseconds) {
    if (hasTime) {
        struct timespec times[2] = {};
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = seconds;
        times[1].tv_nsec = nanoseconds;
        futimens(fd_, times);
    }
    const int result = close(fd_);
    fd_ = -1;
    return result == 0 ? platform::kErrorSuccess : platform::ErrorFromErrno(errno);
}

// Closes without setting a time, then unlinks the path from Create.
void OutputFile::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
}
