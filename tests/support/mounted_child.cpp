/*
 * Runs test code in a forked child and carries its outcome back over a pipe, and gives the child
 * helpers for its small file systems. The child sends one message: the four-byte setup answer of
 * `prepare`, then each of `body`'s lines ended by a newline. The parent reads to end of file,
 * splits the rest into lines and turns every exception line into a test failure. MountMoreTmpfs,
 * FillUp and TakeAway run inside the child, after `prepare` has given it a mount namespace of its
 * own.
 */
#include "support/mounted_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <sstream>

#include "support/private_tmpfs.h"

namespace {

constexpr const char* kChildException = "child-exception=";

}  // namespace

// A prefix test: rfind from position 0 can match only at the start. With key "child-exception=",
// the line "child-exception=boom" yields "boom", and a line that holds the key further in is not
// taken.
std::vector<std::string> ChildReport::Values(const std::string& key) const {
    std::vector<std::string> values;
    for (const std::string& line : lines) {
        if (line.rfind(key, 0) == 0) {
            values.push_back(line.substr(key.size()));
        }
    }
    return values;
}

ChildReport RunInChild(const std::function<uint32_t()>& prepare,
                       const std::function<std::vector<std::string>()>& body) {
    ChildReport report;
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return report;
    }
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "no fork";
        return report;
    }
    if (child == 0) {
        close(channel[0]);
        // Stays kNoFiles when `prepare` throws, so the parent never sees kReady for a child that
        // failed to prepare.
        uint32_t setup = kNoFiles;
        std::string lines;
        // Nothing may leave the child but its report: an exception would run
        // the rest of the tests a second time in it.
        try {
            setup = prepare();
            if (setup == kReady) {
                for (const std::string& line : body()) {
                    lines += line + "\n";
                }
            }
        } catch (const std::exception& error) {
            lines += std::string(kChildException) + error.what() + "\n";
        }
        // The setup value goes first as raw bytes in this machine's byte order, and the parent
        // copies exactly sizeof(uint32_t) bytes back.
        std::string message(reinterpret_cast<const char*>(&setup), sizeof setup);
        message += lines;
        const bool sent = write(channel[1], message.data(), message.size()) ==
                          static_cast<ssize_t>(message.size());
        // _exit skips the atexit handlers and static destructors that the child shares with the
        // parent's copy of the test program.
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    std::string received;
    char buffer[4096];
    ssize_t got = 0;
    // Read to end of file before waitpid: a report larger than the pipe's buffer would otherwise
    // leave the child blocked in write and the parent blocked waiting for it.
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) {
        received.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    // A child that sent nothing leaves setup at ~0u, which SetupText reports as a child that sent
    // no report.
    if (received.size() >= sizeof report.setup) {
        std::memcpy(&report.setup, received.data(), sizeof report.setup);
        std::istringstream lines(received.substr(sizeof report.setup));
        for (std::string line; std::getline(lines, line);) {
            report.lines.push_back(line);
        }
    }
    for (const std::string& error : report.Values(kChildException)) {
        ADD_FAILURE() << "the child ended with an exception: " << error;
    }
    return report;
}

uint32_t MountMoreTmpfs(const std::string& mountPoint, const std::string& options, bool readOnly) {
    const unsigned long flags = readOnly ? MS_RDONLY : 0;
    return mount("tmpfs", mountPoint.c_str(), "tmpfs", flags, options.c_str()) == 0 ? kReady
                                                                                    : kNoMount;
}

bool FillUp(const std::string& folder) {
    const std::string path = folder + "/filler.bin";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A file system with no room or no inodes left for the file is already full.
        return errno == ENOSPC;
    }
    static const std::string block(4096, 'f');
    bool full = false;
    while (!full) {
        const ssize_t put = write(fd, block.data(), block.size());
        if (put < 0) {
            // Any error other than ENOSPC ends the loop with false.
            full = errno == ENOSPC;
            break;
        }
        if (put < static_cast<ssize_t>(block.size())) {
            // A short write means the last pages are gone; the next one fails.
            continue;
        }
    }
    close(fd);
    return full;
}

bool TakeAway(const std::string& mountPoint) {
    // MNT_DETACH detaches the mount at once even while files on it are open; those stay usable
    // until closed.
    return umount2(mountPoint.c_str(), MNT_DETACH) == 0;
}
