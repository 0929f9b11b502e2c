/*
 * Carries out Windows-style file operations on Linux. Each public function maps its Windows path
 * with ToNativePath and returns that mapping's error if it has one; otherwise it calls POSIX and
 * turns errno into a Windows code through ErrorFromErrno or ErrorFor. Windows rules are laid on
 * top: a file without write bits refuses deletion, replacement and opening for writing, and a
 * drive root can't be removed or moved. The NativePath overloads let a caller that has already
 * mapped a path skip mapping it again. MoveFile falls back to CopyFile plus unlink across file
 * systems. File owns one descriptor, which Close, the destructor and move assignment release.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/paths.h"
#include "platform/win_error.h"

namespace platform {
namespace {

// A file counts as read-only only when the user, group and other write bits are all clear.
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// "/a/b" gives "/a", while "/a" and a name with no slash both give "/".
std::string ParentOf(const std::string& nativePath) {
    const size_t slash = nativePath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return nativePath.substr(0, slash);
}

bool IsFolder(const std::string& nativePath) {
    struct stat info {};
    return stat(nativePath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ENOENT means "file not found" when the folder exists and "path not found"
// when the folder itself is missing, as Windows tells them apart.
uint32_t ErrorFor(int err, const std::string& nativePath) {
    if (err == ENOENT && !IsFolder(ParentOf(nativePath))) {
        return kErrorPathNotFound;
    }
    return ErrorFromErrno(err);
}

// Every non-folder is marked archive. Hidden comes only from a leading dot, so ".config" is hidden
// but "." and ".." are not.
uint32_t AttributesOf(const struct stat& info, std::string_view name) {
    uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode)) {
        attributes |= kAttributeDirectory;
    } else {
        attributes |= kAttributeArchive;
    }
    if ((info.st_mode & kWriteBits) == 0) {
        attributes |= kAttributeReadOnly;
    }
    if (!name.empty() && name.front() == '.' && name != "." && name != "..") {
        attributes |= kAttributeHidden;
    }
    return attributes;
}

std::string BaseName(const std::string& nativePath) {
    const size_t slash = nativePath.find_last_of('/');
    return slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
}

// Only a–z are folded, so bytes of multibyte names compare by their raw value.
unsigned char UpperAscii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & kWriteBits) == 0;
}

// Copies the bytes of one open file to another, with the kernel's copy where
// the file systems allow it.
uint32_t CopyContents(int from, int to) {
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            // Asks for up to 1 GiB per call with null offsets, so both file positions advance. A
            // positive count loops for more, and 0 means the source is exhausted.
            const ssize_t done = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (done > 0) {
                continue;
            }
            if (done == 0) {
                return kErrorSuccess;
            }
            if (errno == EINTR) {
                continue;
            }
            // These errors mean the kernel can't copy between this pair. Because the positions
            // already advanced, the read/write loop carries on from wherever the kernel copy
            // stopped.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF) {
                kernelCopy = false;
                continue;
            }
            return ErrorFromErrno(errno);
        }
        static constexpr size_t kBlock = 1 << 20;
        std::vector<char> buffer(kBlock);
        for (;;) {
            const ssize_t got = read(from, buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return ErrorFromErrno(errno);
            }
            if (got == 0) {
                return kErrorSuccess;
            }
            ssize_t written = 0;
            // write may take only part of the chunk, so it is repeated until the whole chunk is
            // out.
            while (written < got) {
                const ssize_t put =
                    write(to, buffer.data() + written, static_cast<size_t>(got - written));
                if (put < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    return ErrorFromErrno(errno);
                }
                written += put;
            }
        }
    }
}

}  // namespace

uint32_t CreateFolder(std::string_view path) {
    const NativePath native = ToNativePath(path);
    if (native.error != 0) {
        return native.error;
    }
    if (mkdir(native.path.c_str(), 0777) != 0) {
        const int err = errno;
        // From mkdir, ENOENT means a parent folder is missing, so the answer is path-not-found.
        if (err == ENOENT) {
            return kErrorPathNotFound;
        }
        return ErrorFromErrno(err);
    }
    return kErrorSuccess;
}

uint32_t RemoveFolder(std::string_view path) {
    const NativePath native = ToNativePath(path);
    if (native.error != 0) {
        return native.error;
    }
    // A drive's root is never removed, as on Windows; on Linux it would take
    // the folder that the drive stands for.
    if (native.isDriveRoot) {
        return kErrorAccessDenied;
    }
    struct stat info {};
    // lstat keeps a link to a folder from being followed: the link is not S_ISDIR and gets
    // kErrorDirectory instead.
    if (lstat(native.path.c_str(), &info) != 0) {
        return ErrorFor(errno, native.path);
    }
    if (!S_ISDIR(info.st_mode)) {
        return kErrorDirectory;
    }
    if (IsReadOnly(info)) {
        return kErrorAccessDenied;
    }
    if (rmdir(native.path.c_str()) != 0) {
        return ErrorFromErrno(errno);
    }
    return kErrorSuccess;
}

uint32_t DeleteFile(std::string_view path) {
    return DeleteFile(ToNativePath(path));
}

uint32_t DeleteFile(const NativePath& path) {
    if (path.error != 0) {
        return path.error;
    }
    struct stat info {};
    if (lstat(path.path.c_str(), &info) != 0) {
        return ErrorFor(errno, path.path);
    }
    // Folders are refused outright. A link's own mode is not checked, so the link is removed even
    // when its target is read-only.
    if (S_ISDIR(info.st_mode) || (!S_ISLNK(info.st_mode) && IsReadOnly(info))) {
        return kErrorAccessDenied;
    }
    if (unlink(path.path.c_str()) != 0) {
        return ErrorFromErrno(errno);
    }
    return kErrorSuccess;
}

uint32_t CopyFile(std::string_view source, std::string_view target, bool failIfExists) {
    return CopyFile(ToNativePath(source), ToNativePath(target), failIfExists);
}

uint32_t CopyFile(const NativePath& from, const NativePath& to, bool failIfExists) {
    if (from.error != 0) {
        return from.error;
    }
    if (to.error != 0) {
        return to.error;
    }
    // The source is opened before it is examined, so fstat describes exactly the file that will be
    // read.
    const int in = open(from.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return ErrorFor(errno, from.path);
    }
    struct stat sourceInfo {};
    // A folder as the source gives access denied, and so does a failed fstat.
    if (fstat(in, &sourceInfo) != 0 || S_ISDIR(sourceInfo.st_mode)) {
        close(in);
        return kErrorAccessDenied;
    }
    // Most copies make a new file: try that first, and look at what is in
    // the way only when something is. Created writable so the copy can be
    // written; the source's mode follows.
    int out = open(to.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    int err = out < 0 ? errno : 0;
    if (out < 0 && err == EEXIST) {
        if (failIfExists) {
            close(in);
            return kErrorFileExists;
        }
        struct stat targetInfo {};
        // If stat fails here, the checks are skipped and the truncating open below decides the
        // outcome.
        if (stat(to.path.c_str(), &targetInfo) == 0) {
            if (S_ISDIR(targetInfo.st_mode) || IsReadOnly(targetInfo)) {
                close(in);
                return kErrorAccessDenied;
            }
            // Same device and inode means the target is the source under another name. Truncating
            // it would wipe the data before it is read, so the copy is refused.
            if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) {
                close(in);
                return kErrorSharingViolation;
            }
        }
        // Without O_EXCL this open truncates the existing file; O_CREAT still covers a target that
        // vanished since the first open.
        out = open(to.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        err = out < 0 ? errno : 0;
    }
    if (out < 0) {
        close(in);
        if (err == EEXIST) {
            return kErrorFileExists;
        }
        return ErrorFor(err, to.path);
    }
    uint32_t error = CopyContents(in, out);
    if (error == kErrorSuccess) {
        // Times and mode are applied only after the contents, so the writes don't move the
        // modification time. The 0666 creation mode let the copy be written even when the source
        // is read-only.
        const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
        futimens(out, times);
        fchmod(out, sourceInfo.st_mode & 07777);
    }
    // A close failure counts only when the copy had succeeded, so the first error is the one
    // reported.
    if (close(out) != 0 && error == kErrorSuccess) {
        error = ErrorFromErrno(errno);
    }
    close(in);
    if (error != kErrorSuccess) {
        // A half-written copy must not pass for the file.
        unlink(to.path.c_str());
    }
    return error;
}

uint32_t MoveFile(std::string_view source, std::string_view target) {
    const NativePath from = ToNativePath(source);
    const NativePath to = ToNativePath(target);
    if (from.error != 0) {
        return from.error;
    }
    if (to.error != 0) {
        return to.error;
    }
    // A drive root can't be renamed, for the same reason RemoveFolder refuses it.
    if (from.isDriveRoot) {
        return kErrorAccessDenied;
    }
    struct stat info {};
    if (lstat(from.path.c_str(), &info) != 0) {
        return ErrorFor(errno, from.path);
    }
    std::string targetPath = to.path;
    struct stat existing {};
    if (lstat(targetPath.c_str(), &existing) == 0) {
        // The target may be the source itself in another case (found by the
        // case-insensitive look-up, or by a case-insensitive file system). A
        // second hard link of the file is another name that exists: rename()
        // would do nothing with it and still report success.
        const bool sameEntry =
            existing.st_dev == info.st_dev && existing.st_ino == info.st_ino &&
            EqualsIgnoreCase(from.path, to.path) &&
            (from.path == to.path || S_ISDIR(info.st_mode) || info.st_nlink == 1);
        if (!sameEntry) {
            return kErrorAlreadyExists;
        }
        // Renaming a name to another case of itself: take the new spelling.
        const WindowsPath split = SplitWindowsPath(target);
        if (!split.components.empty()) {
            targetPath = ParentOf(targetPath) + "/" + split.components.back();
        }
    }
    if (rename(from.path.c_str(), targetPath.c_str()) == 0) {
        return kErrorSuccess;
    }
    const int err = errno;
    // Across file systems a file is copied with failIfExists true, then the source is deleted. A
    // folder gets the rename error instead.
    if (err == EXDEV && !S_ISDIR(info.st_mode)) {
        const uint32_t copied = CopyFile(source, target, true);
        if (copied != kErrorSuccess) {
            return copied;
        }
        // If unlink fails, the finished copy stays at the target and the source remains as well.
        if (unlink(from.path.c_str()) != 0) {
            return ErrorFromErrno(errno);
        }
        return kErrorSuccess;
    }
    // The error is judged on the target path, so a missing target folder gives path-not-found.
    return ErrorFor(err, to.path);
}

uint32_t GetFileAttributes(std::string_view path, uint32_t* error) {
    const NativePath native = ToNativePath(path);
    if (native.error != 0) {
        if (error != nullptr) {
            *error = native.error;
        }
        return kInvalidFileAttributes;
    }
    struct stat info {};
    // stat follows links, so the attributes describe the target; unlike FindFiles, no
    // reparse-point bit is added.
    if (stat(native.path.c_str(), &info) != 0) {
        if (error != nullptr) {
            *error = ErrorFor(errno, native.path);
        }
        return kInvalidFileAttributes;
    }
    if (error != nullptr) {
        *error = kErrorSuccess;
    }
    return AttributesOf(info, BaseName(native.path));
}

uint32_t SetFileAttributes(std::string_view path, uint32_t attributes) {
    const NativePath native = ToNativePath(path);
    if (native.error != 0) {
        return native.error;
    }
    struct stat info {};
    if (stat(native.path.c_str(), &info) != 0) {
        return ErrorFor(errno, native.path);
    }
    // Only the permission, setuid, setgid and sticky bits are kept; the file type bits are left
    // out of the chmod.
    mode_t mode = info.st_mode & 07777;
    // Only the read-only bit is checked; every other bit in attributes is ignored.
    if ((attributes & kAttributeReadOnly) != 0) {
        mode &= ~kWriteBits;
    } else if ((mode & kWriteBits) == 0) {
        // Give back write permission where reading is allowed.
        mode |= S_IWUSR;
        if ((mode & S_IRGRP) != 0) {
            mode |= S_IWGRP;
        }
    }
    // chmod runs only when the mode would actually change.
    if (mode != (info.st_mode & 07777) && chmod(native.path.c_str(), mode) != 0) {
        return ErrorFromErrno(errno);
    }
    return kErrorSuccess;
}

uint32_t GetFileSize(std::string_view path, uint64_t& size) {
    size = 0;
    const NativePath native = ToNativePath(path);
    if (native.error != 0) {
        return native.error;
    }
    struct stat info {};
    if (stat(native.path.c_str(), &info) != 0) {
        return ErrorFor(errno, native.path);
    }
    // A folder reports size 0, as FindFiles does.
    size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
    return kErrorSuccess;
}

uint32_t GetDiskFreeSpace(std::string_view path, DiskSpace& space) {
    space = DiskSpace{};
    const NativePath native = ToNativePath(path);
    if (native.error != 0) {
        return native.error;
    }
    struct statvfs info {};
    if (statvfs(native.path.c_str(), &info) != 0) {
        return ErrorFor(errno, native.path);
    }
    // f_bavail, f_blocks and f_bfree are counted in f_frsize units, with f_bsize used when that is
    // 0. Available bytes leave out the reserve that only privileged users may use; total free
    // bytes include it.
    const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    space.freeBytesAvailable = static_cast<uint64_t>(info.f_bavail) * unit;
    space.totalBytes = static_cast<uint64_t>(info.f_blocks) * unit;
    space.totalFreeBytes = static_cast<uint64_t>(info.f_bfree) * unit;
    return kErrorSuccess;
}

uint32_t GetVolumeId(std::string_view path, uint64_t& id) {
    return GetVolumeId(ToNativePath(path), id);
}

uint32_t GetVolumeId(const NativePath& path, uint64_t& id) {
    id = 0;
    if (path.error != 0) {
        return path.error;
    }
    struct stat info {};
    if (stat(path.path.c_str(), &info) != 0) {
        return ErrorFor(errno, path.path);
    }
    // st_dev identifies the mounted file system, so a bare mount folder carries its parent's
    // device, and mounting a card there changes the id.
    id = static_cast<uint64_t>(info.st_dev);
    return kErrorSuccess;
}

std::string ModuleFileName() {
    std::string buffer(4096, '\0');
    // readlink adds no terminator; the string is cut to the returned length, and a failure gives
    // an empty name.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return std::string();
    }
    buffer.resize(static_cast<size_t>(length));
    return ToWindowsPath(buffer);
}

uint32_t FindFiles(std::string_view pattern, std::vector<FindData>& entries) {
    entries.clear();
    // "E:\Maps\*.hdr" splits into "E:\Maps\" and "*.hdr", and "E:*.hdr" into "E:" and "*.hdr". A
    // bare "*.hdr" searches ".".
    const size_t lastSeparator = pattern.find_last_of("\\/");
    std::string_view folderPart;
    std::string_view namePattern = pattern;
    if (lastSeparator != std::string_view::npos) {
        folderPart = pattern.substr(0, lastSeparator + 1);
        namePattern = pattern.substr(lastSeparator + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        folderPart = pattern.substr(0, 2);
        namePattern = pattern.substr(2);
    }
    // A pattern that ends in a separator has no name to match and gives file-not-found.
    if (namePattern.empty()) {
        return kErrorFileNotFound;
    }
    const NativePath folder = ToNativePath(folderPart.empty() ? std::string_view(".") : folderPart);
    if (folder.error != 0) {
        return folder.error;
    }
    DIR* dir = opendir(folder.path.c_str());
    if (dir == nullptr) {
        const int err = errno;
        // A path that exists but is not a folder also counts as path-not-found.
        return (err == ENOENT || err == ENOTDIR) ? kErrorPathNotFound : ErrorFromErrno(err);
    }
    std::vector<FindData> found;
    while (dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (!MatchesWildcard(namePattern, name)) {
            continue;
        }
        // At the root no extra '/' is put in front, so the result is "/name" rather than "//name".
        const std::string full =
            (folder.path == "/" ? std::string() : folder.path) + "/" + std::string(name);
        struct stat info {};
        // An entry that disappears between readdir and lstat is left out.
        if (lstat(full.c_str(), &info) != 0) {
            continue;
        }
        const bool isLink = S_ISLNK(info.st_mode);
        if (isLink) {
            // A link reports its target's kind; a dangling one stays a file.
            struct stat target {};
            if (stat(full.c_str(), &target) == 0) {
                info = target;
            }
        }
        FindData data;
        data.name = name;
        // The kind and size come from a working link's target, hidden comes from the link's own
        // name, and the reparse bit marks the link.
        data.attributes = AttributesOf(info, name) | (isLink ? kAttributeReparsePoint : 0u);
        data.size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
        found.push_back(std::move(data));
    }
    closedir(dir);
    // NTFS order: names compared in upper case (so '_' follows the letters),
    // ASCII letters only, whatever the process locale.
    std::sort(found.begin(), found.end(), [](const FindData& a, const FindData& b) {
        const size_t common = std::min(a.name.size(), b.name.size());
        for (size_t i = 0; i < common; ++i) {
            const unsigned char ca = UpperAscii(a.name[i]);
            const unsigned char cb = UpperAscii(b.name[i]);
            if (ca != cb) {
                return ca < cb;
            }
        }
        if (a.name.size() != b.name.size()) {
            return a.name.size() < b.name.size();
        }
        return a.name < b.name;
    });
    // "." and ".." head the list, ahead of the sorted entries, and each is added only when the
    // pattern matches it.
    if (!folder.isDriveRoot) {
        for (const char* dots : {".", ".."}) {
            if (MatchesWildcard(namePattern, dots)) {
                FindData data;
                data.name = dots;
                data.attributes = kAttributeDirectory;
                entries.push_back(std::move(data));
            }
        }
    }
    entries.insert(entries.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
    return entries.empty() ? kErrorFileNotFound : kErrorSuccess;
}

// The destructor closes the descriptor and discards any close error.
File::~File() {
    Close();
}

// The moved-from object gets -1, so its destructor closes nothing.
File::File(File&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The current descriptor is closed before the other one is taken over, so it can't leak.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

uint32_t File::Open(std::string_view path, Mode mode) {
    // Any earlier descriptor is closed first, so a failed Open leaves the object closed.
    Close();
    const NativePath native = ToNativePath(path);
    if (native.error != 0) {
        return native.error;
    }
    struct stat info {};
    const bool exists = stat(native.path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        return kErrorAccessDenied;
    }
    // Every writing mode is refused for a file without write bits, even for a user whom Linux
    // would allow.
    if (exists && mode != Mode::Read && IsReadOnly(info)) {
        return kErrorAccessDenied;
    }
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read:
            flags |= O_RDONLY;
            break;
        case Mode::CreateAlways:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case Mode::OpenExisting:
            flags |= O_RDWR;
            break;
        case Mode::OpenAlways:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    // 0666 matters only when O_CREAT makes a new file, and the umask still trims it.
    fd_ = open(native.path.c_str(), flags, 0666);
    if (fd_ < 0) {
        return ErrorFor(errno, native.path);
    }
    return kErrorSuccess;
}

uint32_t File::Read(void* buffer, size_t size, size_t& done) {
    done = 0;
    if (fd_ < 0) {
        return kErrorInvalidHandle;
    }
    // Short reads are repeated, so done falls below size only at the end of the file or on an
    // error.
    while (done < size) {
        const ssize_t got = read(fd_, static_cast<char*>(buffer) + done, size - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ErrorFromErrno(errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return kErrorSuccess;
}

uint32_t File::Write(const void* buffer, size_t size) {
    if (fd_ < 0) {
        return kErrorInvalidHandle;
    }
    size_t written = 0;
    while (written < size) {
        // Partial writes are resumed where they stopped, so success means every byte was written.
        const ssize_t put = write(fd_, static_cast<const char*>(buffer) + written, size - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ErrorFromErrno(errno);
        }
        written += static_cast<size_t>(put);
    }
    return kErrorSuccess;
}

uint32_t File::Seek(uint64_t offset) {
    if (fd_ < 0) {
        return kErrorInvalidHandle;
    }
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return ErrorFromErrno(errno);
    }
    return kErrorSuccess;
}

uint32_t File::Size(uint64_t& size) const {
    // size is zeroed first, so a caller sees 0 after any failure.
    size = 0;
    struct stat info {};
    if (fd_ < 0) {
        return kErrorInvalidHandle;
    }
    if (fstat(fd_, &info) != 0) {
        return ErrorFromErrno(errno);
    }
    size = static_cast<uint64_t>(info.st_size);
    return kErrorSuccess;
}

uint32_t File::Close() {
    if (fd_ < 0) {
        return kErrorSuccess;
    }
    const int result = close(fd_);
    // The descriptor is forgotten even when close fails, because Linux releases it either way.
    fd_ = -1;
    return result == 0 ? kErrorSuccess : ErrorFromErrno(errno);
}

}  // namespace platform
