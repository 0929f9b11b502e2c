/*
 * Pushes data the kernel still caches out to the storage device. FlushVolume maps a Windows-form
 * path and calls syncfs on its whole file system. FlushFolderTree and FlushEntry fsync single
 * entries through SyncOne, then fsync the parent folder that ParentOf finds, so the entry's name
 * in that folder is written too. SyncTree walks a folder depth first and syncs each folder after
 * its contents. Errors come back as Windows codes through ErrorFromErrno.
 */
#include "platform/flush.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/paths.h"
#include "platform/win_error.h"

namespace platform {

namespace {

// fsync of one entry, never through a link. EINVAL: the file system keeps
// nothing to write for this kind of entry.
uint32_t SyncOne(const std::string& nativePath) {
    // O_NOFOLLOW makes a symbolic link fail with ELOOP instead of opening its target, and
    // O_NONBLOCK keeps the open from waiting on a FIFO or device entry.
    const int fd = open(nativePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A link itself holds nothing of ours to write.
        return errno == ELOOP ? kErrorSuccess : ErrorFromErrno(errno);
    }
    uint32_t error = kErrorSuccess;
    if (fsync(fd) != 0 && errno != EINVAL) {
        error = ErrorFromErrno(errno);
    }
    close(fd);
    return error;
}

// Example: "/a/b/" loses its trailing slash and gives "/a", "/a" gives "/", and a name with no
// slash gives ".".
std::string ParentOf(const std::string& nativePath) {
    std::string path = nativePath;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// An error below does not stop the walk: the first one is kept and returned, and the folder itself
// is synced only after all its entries.
uint32_t SyncTree(const std::string& folder) {
    uint32_t first = kErrorSuccess;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return ErrorFromErrno(errno);
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat info {};
        // Entries that vanish before lstat are skipped, and so are links, so the walk never leaves
        // the tree through a link.
        if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
            continue;
        }
        const uint32_t error = S_ISDIR(info.st_mode) ? SyncTree(path) : SyncOne(path);
        if (first == kErrorSuccess) {
            first = error;
        }
    }
    closedir(dir);
    const uint32_t error = SyncOne(folder);
    return first != kErrorSuccess ? first : error;
}

}  // namespace

uint32_t FlushVolume(std::string_view path) {
    const NativePath native = ToNativePath(path);
    if (native.error != 0) {
        return native.error;
    }
    const int fd = open(native.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return ErrorFromErrno(errno);
    }
    uint32_t error = kErrorSuccess;
    if (syncfs(fd) != 0) {
        error = ErrorFromErrno(errno);
    }
    close(fd);
    return error;
}

uint32_t FlushFolderTree(std::string_view folder) {
    const NativePath native = ToNativePath(folder);
    if (native.error != 0) {
        return native.error;
    }
    const uint32_t error = SyncTree(native.path);
    if (error != kErrorSuccess) {
        return error;
    }
    return SyncOne(ParentOf(native.path));
}

uint32_t FlushEntry(const std::string& nativePath) {
    const uint32_t error = SyncOne(nativePath);
    if (error != kErrorSuccess) {
        return error;
    }
    return SyncOne(ParentOf(nativePath));
}

}  // namespace platform
