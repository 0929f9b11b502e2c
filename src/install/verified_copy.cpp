/*
 * Copies one file so that its target is either replaced whole or left as it was, then proves the
 * copy by reading it back. operator() checks the card and makes the folders. It then streams the
 * source into a temporary file beside the target while hashing it with SHA-1, syncs and closes the
 * temporary, and renames it over the target. After that it sets the mode, flushes the entry and
 * calls `placed`. Last, it rereads the target past the page cache and compares the two digests.
 * Descriptor closes whatever is still open on each early return.
 */
#include "install/verified_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "download/sha1.h"
#include "install/file_utils.h"
#include "platform/flush.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

constexpr const char* kTemporarySuffix = ".qvtmp";
// Read and write block of 65536 bytes, held on the stack in Stream.
constexpr size_t kBlock = 1 << 16;

// Owns one descriptor and closes it on destruction unless Close already did; copying is forbidden,
// so the descriptor is closed only once.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, answering the error a delayed write may only report here.
    int Close() {
        const int result = close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// Reads a whole regular file, never through a link, feeding the digest and
// (when given) a second descriptor.
uint32_t Stream(int in, Sha1& digest, int out) {
    // Loops until read returns 0 at end of file. An interrupted read or write is retried; any
    // other error ends the stream with its translated code.
    std::array<char, kBlock> buffer{};
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return platform::ErrorFromErrno(errno);
        }
        if (got == 0) {
            return platform::kErrorSuccess;
        }
        digest.Update(buffer.data(), static_cast<size_t>(got));
        // A short write is continued from where it stopped. With out below zero nothing is written
        // and only the digest is fed, as in the read-back pass.
        for (ssize_t written = 0; out >= 0 && written < got;) {
            const ssize_t put =
                write(out, buffer.data() + written, static_cast<size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return platform::ErrorFromErrno(errno);
            }
            written += put;
        }
    }
}

uint32_t OpenRegularForReading(const std::string& nativePath, int& fd) {
    // O_NOFOLLOW makes open fail with ELOOP when the last name is a link; that is reported as
    // access denied, like any file that is not regular. On failure fd is left at -1.
    fd = open(nativePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno == ELOOP ? platform::kErrorAccessDenied : platform::ErrorFromErrno(errno);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        fd = -1;
        return platform::kErrorAccessDenied;
    }
    return platform::kErrorSuccess;
}

// The part before the last slash: /media/card/a/b.dat gives /media/card/a. A name without a slash
// gives the current folder.
std::string FolderOf(const std::string& nativePath) {
    const size_t slash = nativePath.rfind('/');
    return slash == std::string::npos ? std::string(".") : nativePath.substr(0, slash);
}

}  // namespace

std::optional<FileFailure> VerifiedCopy::operator()(const std::string& from,
                                                    const std::string& to) const {
    FileFailure failure;
    // The failure names the target by default; only a source that cannot be opened names `from`
    // instead.
    failure.file = to;
    auto fail = [&](uint32_t error) {
        failure.error = error;
        return failure;
    };
    if (card != nullptr && card->Check() != platform::kErrorSuccess) {
        return fail(platform::kErrorMediaChanged);
    }
    if (makeFolders) {
        if (const uint32_t error = MakeParentFolders(to); error != platform::kErrorSuccess) {
            return fail(error);
        }
    }
    const platform::NativePath source = platform::ToNativePath(from);
    const platform::NativePath target = platform::ToNativePath(to);
    if (source.error != 0) {
        return fail(source.error);
    }
    if (target.error != 0) {
        return fail(target.error);
    }
    const std::string folder = FolderOf(target.path);
    // The folder the file goes into must be the card's, not the bare mount
    // point a pulled card leaves behind.
    if (card != nullptr && !card->Holds(folder)) {
        return fail(platform::kErrorMediaChanged);
    }
    // lstat does not follow links, so a folder at the target is refused, while a link at the
    // target is replaced by the rename, not followed.
    struct stat present {};
    if (lstat(target.path.c_str(), &present) == 0 && S_ISDIR(present.st_mode)) {
        return fail(platform::kErrorAccessDenied);
    }

    int inFd = -1;
    if (const uint32_t error = OpenRegularForReading(source.path, inFd);
        error != platform::kErrorSuccess) {
        failure.file = from;
        return fail(error);
    }
    Descriptor in(inFd);
    struct stat sourceInfo {};
    fstat(in.get(), &sourceInfo);

    // A temporary left by an interrupted run is ours: it goes.
    const std::string temporary = target.path + kTemporarySuffix;
    unlink(temporary.c_str());
    // O_EXCL together with O_NOFOLLOW refuses anything still at the temporary name, so the copy
    // never writes through a link or into an existing file.
    Descriptor out(
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        return fail(platform::ErrorFromErrno(errno));
    }
    Sha1 originalDigest;
    uint32_t error = Stream(in.get(), originalDigest, out.get());
    if (error == platform::kErrorSuccess) {
        // The copy keeps the source's access and modification times.
        const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
        futimens(out.get(), times);
        if (fsync(out.get()) != 0) {
            error = platform::ErrorFromErrno(errno);
        }
    }
    // Close is called even after an earlier error, but only the first error is kept.
    if (out.Close() != 0 && error == platform::kErrorSuccess) {
        error = platform::ErrorFromErrno(errno);
    }
    // The temporary lies in the target's folder, so rename replaces the target in one step: the
    // target is either the old file or the new one, never a partial one.
    if (error == platform::kErrorSuccess && rename(temporary.c_str(), target.path.c_str()) != 0) {
        error = platform::ErrorFromErrno(errno);
    }
    // On any failure up to here, the target is as it was and the temporary is removed.
    if (error != platform::kErrorSuccess) {
        unlink(temporary.c_str());
        return fail(error);
    }
    // The mode goes last: a read-only original would have refused the writes.
    chmod(target.path.c_str(), sourceInfo.st_mode & 07777);
    // From here on the target already holds the new bytes; a later failure reports an error but
    // leaves them in place.
    if (const uint32_t flushed = platform::FlushEntry(target.path);
        flushed != platform::kErrorSuccess) {
        return fail(flushed);
    }
    if (placed) {
        placed(to);
    }

    int backFd = -1;
    if (const uint32_t opened = OpenRegularForReading(target.path, backFd);
        opened != platform::kErrorSuccess) {
        return fail(opened);
    }
    Descriptor back(backFd);
    // Read from the device, not from what the PC still caches of the writes.
    posix_fadvise(back.get(), 0, 0, POSIX_FADV_DONTNEED);
    Sha1 copyDigest;
    if (const uint32_t read = Stream(back.get(), copyDigest, -1); read != platform::kErrorSuccess) {
        return fail(read);
    }
    // Equal digests end with no failure. Differing ones give a failure whose error stays zero and
    // whose contentDiffers is set.
    if (copyDigest.Final() != originalDigest.Final()) {
        failure.contentDiffers = true;
        return failure;
    }
    return std::nullopt;
}
