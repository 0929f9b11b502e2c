/*
 * Builds a small tmpfs that only the calling process and its children see: it enters a new mount
 * namespace (inside a new user namespace mapped to the caller's ids when not root), makes every
 * mount private, mounts the tmpfs, lets the caller fill it and can make it read-only. Each failing
 * step answers its own Setup value, which SetupText turns into a reason to skip.
 */
#include "support/private_tmpfs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// Any other value, such as the ~0u a ChildReport keeps when nothing came back, reads as no report.
const char* SetupText(uint32_t setup) {
    switch (setup) {
        case kNoNamespace:
            return "no private mount namespace may be made here";
        case kNoMount:
            return "mounting a tmpfs is forbidden here";
        case kNoFiles:
            return "the tmpfs could not be filled";
        case kNoRemount:
            return "the tmpfs could not be made read-only";
        default:
            return "the child sent no report";
    }
}

bool WriteText(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // One write call: a short write counts as failure, and so does an error from close.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

uint32_t MountPrivateTmpfs(const std::string& mountPoint, const char* size, bool locked,
                           const std::function<bool()>& fill) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return kNoNamespace;
        }
        // An unprivileged process must deny setgroups before it may write gid_map; the result here
        // is not checked.
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return kNoNamespace;
        }
    } else if (unshare(CLONE_NEWNS) != 0) {
        return kNoNamespace;
    }
    // Recursively private, so the tmpfs mounted next does not propagate into the parent's
    // namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return kNoNamespace;
    }
    // For example size "64k" gives the option "size=64k".
    const std::string options = std::string("size=") + size;
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return kNoMount;
    }
    if (!fill()) {
        return kNoFiles;
    }
    if (locked &&
        mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options.c_str()) != 0) {
        return kNoRemount;
    }
    return kReady;
}
