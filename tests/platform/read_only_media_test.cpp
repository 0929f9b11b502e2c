// A locked memory card shows up as a read-only file system, a full one as a
// file system without space. These tests mount a small tmpfs, fill it, make
// it read-only where asked, and check the Windows codes the operations give
// (19 write-protected, 112 disk full). The mount happens in a forked child
// inside its own mount namespace, so nothing outlives the child.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/win_error.h"
#include "support/private_tmpfs.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

using namespace platform;

// The size string is passed to tmpfs as its size option.
struct Card {
    const char* size;  // tmpfs size option
    bool locked;       // remounted read-only once filled
};

// Runs in the child: a tmpfs on `mountPoint` holding Maps\ABC.hdr and an
// empty folder, read-only when the card is locked.
uint32_t MakeCard(const std::string& mountPoint, const Card& card) {
    // The fill callback builds the layout while the file system can still be written, and it
    // returns true only if both folders and the file were made; the returned code is compared
    // against kReady by the caller.
    return MountPrivateTmpfs(mountPoint, card.size, card.locked, [&] {
        return mkdir((mountPoint + "/Maps").c_str(), 0755) == 0 &&
               mkdir((mountPoint + "/Empty").c_str(), 0755) == 0 &&
               WriteText(mountPoint + "/Maps/ABC.hdr", "header");
    });
}

// The operation runs in the child and returns a Windows error code, which is compared with
// expected.
struct MediaCase {
    const char* name;
    std::function<uint32_t()> operation;
    uint32_t expected;
};

uint32_t OpenFile(const char* path, File::Mode mode) {
    // The File goes out of scope on return, so only the code from Open is reported.
    File file;
    return file.Open(path, mode);
}

// Forks, makes the card in the child and runs every operation there; the
// answers come back through a pipe: the set-up result, then one code per case.
std::vector<uint32_t> RunOnCard(const std::string& mountPoint, const Card& card,
                                const std::vector<MediaCase>& cases) {
    // The pipe is made before the fork so that both processes hold its ends.
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "no fork";
        return {};
    }
    if (child == 0) {
        close(channel[0]);
        // The first value is the set-up code; the operations run only on a ready card, so a failed
        // set-up sends a single value.
        std::vector<uint32_t> answers{MakeCard(mountPoint, card)};
        if (answers[0] == kReady) {
            for (const MediaCase& c : cases) {
                answers.push_back(c.operation());
            }
        }
        const size_t bytes = answers.size() * sizeof(uint32_t);
        const bool sent = write(channel[1], answers.data(), bytes) == static_cast<ssize_t>(bytes);
        // _exit skips atexit handlers and static destructors, so the child does not run any
        // cleanup it inherited through the fork; a short write gives exit status 1.
        _exit(sent ? 0 : 1);
    }
    // The parent closes its write end so that read sees end-of-file once the child exits;
    // otherwise the loop would block forever.
    close(channel[1]);
    std::vector<uint32_t> answers;
    uint32_t value = 0;
    // Codes are read one uint32_t at a time until end-of-file or a short read.
    while (read(channel[0], &value, sizeof value) == sizeof value) {
        answers.push_back(value);
    }
    close(channel[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // A normal exit with status 0 means the child sent every code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return answers;
}

TEST(ReadOnlyMedia, WritingOperationsReportWriteProtect) {
    TestFolder folder;
    const std::string mountPoint = folder.MakeFolder("locked");
    folder.WriteFile("source.bin", "source");
    // E is the mounted card and F is the test folder outside it; the drives are set before the
    // fork, and the lambdas run in the child.
    const ScopedDrive card('E', mountPoint);
    const ScopedDrive outside('F', folder.path());

    using Mode = File::Mode;
    // Creating a folder that already exists gives already-exists rather than write-protect;
    // OpenExisting is refused while Read with other casing succeeds, so OpenExisting mode must ask
    // for write access.
    const std::vector<MediaCase> cases = {
        {"WriteTestFolder", [] { return CreateFolder("E:\\.qvaTestDir"); }, kErrorWriteProtect},
        {"CreateExistingFolder", [] { return CreateFolder("E:\\Maps"); }, kErrorAlreadyExists},
        {"RemoveFolder", [] { return RemoveFolder("E:\\Empty"); }, kErrorWriteProtect},
        {"DeleteFile", [] { return DeleteFile("E:\\Maps\\ABC.hdr"); }, kErrorWriteProtect},
        {"CopyNew", [] { return CopyFile("F:\\source.bin", "E:\\copy.bin", false); },
         kErrorWriteProtect},
        {"CopyNewFailIfExists", [] { return CopyFile("F:\\source.bin", "E:\\copy.bin", true); },
         kErrorWriteProtect},
        {"CopyReplace", [] { return CopyFile("F:\\source.bin", "E:\\Maps\\ABC.hdr", false); },
         kErrorWriteProtect},
        {"Rename", [] { return MoveFile("E:\\Maps\\ABC.hdr", "E:\\Maps\\New.hdr"); },
         kErrorWriteProtect},
        {"MoveOntoCard", [] { return MoveFile("F:\\source.bin", "E:\\source.bin"); },
         kErrorWriteProtect},
        {"SetReadOnly", [] { return SetFileAttributes("E:\\Maps\\ABC.hdr", kAttributeReadOnly); },
         kErrorWriteProtect},
        {"CreateAlways", [] { return OpenFile("E:\\new.txt", Mode::CreateAlways); },
         kErrorWriteProtect},
        {"OpenAlways", [] { return OpenFile("E:\\new.txt", Mode::OpenAlways); },
         kErrorWriteProtect},
        {"OpenExisting", [] { return OpenFile("E:\\Maps\\ABC.hdr", Mode::OpenExisting); },
         kErrorWriteProtect},
        {"Read", [] { return OpenFile("E:\\maps\\abc.hdr", Mode::Read); }, kErrorSuccess},
        {"List",
         [] {
             std::vector<FindData> entries;
             const uint32_t error = FindFiles("E:\\Maps\\*.hdr", entries);
             // The two checks are folded into one code: FindFiles's error if any, otherwise 0 for
             // exactly one match, and invalid-function as the mismatch marker.
             return error != 0 ? error : (entries.size() == 1 ? 0u : kErrorInvalidFunction);
         },
         kErrorSuccess},
    };

    const std::vector<uint32_t> answers = RunOnCard(mountPoint, Card{"1m", true}, cases);
    ASSERT_FALSE(answers.empty()) << "the child sent nothing";
    if (answers[0] != kReady) {
        // If the child cannot mount the file system, the test is skipped rather than failed;
        // SetupText renders the set-up code.
        GTEST_SKIP() << "cannot make a read-only file system: " << SetupText(answers[0]);
    }
    // One set-up value comes first, then one value per case.
    ASSERT_EQ(answers.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(answers[i + 1], cases[i].expected) << cases[i].name;
    }
    // After the child exits, the parent still sees source.bin, so the refused move onto the card
    // kept its source.
    EXPECT_EQ(folder.ReadFile("source.bin"), "source") << "a failed move keeps its source";
}

TEST(FullMedia, WritesFailWithDiskFullAndLeaveNoPartialCopy) {
    TestFolder folder;
    const std::string mountPoint = folder.MakeFolder("full");
    // big.bin is 1 << 20 = 1048576 bytes, far more than the 64k card, while small.bin fits.
    folder.WriteFile("big.bin", std::string(1 << 20, 'b'));
    folder.WriteFile("small.bin", "small");
    const ScopedDrive card('E', mountPoint);
    const ScopedDrive outside('F', folder.path());

    // The cases run in order: the small copy uses some space first, and the attribute check runs
    // after the oversized copy, to show it left no file behind.
    const std::vector<MediaCase> cases = {
        {"SmallCopyFits", [] { return CopyFile("F:\\small.bin", "E:\\small.bin", false); },
         kErrorSuccess},
        {"CopyTooBig", [] { return CopyFile("F:\\big.bin", "E:\\Maps\\big.bin", false); },
         kErrorDiskFull},
        {"NoPartialCopyLeft",
         [] {
             uint32_t error = 0;
             // Only the error code matters here, so the returned attributes are ignored.
             GetFileAttributes("E:\\Maps\\big.bin", &error);
             return error;
         },
         kErrorFileNotFound},
        {"MoveTooBig", [] { return MoveFile("F:\\big.bin", "E:\\moved.bin"); }, kErrorDiskFull},
        {"WriteTooBig",
         [] {
             File file;
             const uint32_t opened = file.Open("E:\\written.bin", File::Mode::CreateAlways);
             const std::string bytes(1 << 20, 'w');
             return opened != 0 ? opened : file.Write(bytes.data(), bytes.size());
         },
         kErrorDiskFull},
        {"TotalSizeInBytes",
         [] {
             DiskSpace space;
             const uint32_t error = GetDiskFreeSpace("E:\\", space);
             // 64u << 10 is 65536 bytes, the "64k" tmpfs size, so totalBytes must report the full
             // capacity rather than the free space.
             return error != 0 ? error
                               : (space.totalBytes == (64u << 10) ? 0u : kErrorInvalidFunction);
         },
         kErrorSuccess},
    };

    const std::vector<uint32_t> answers = RunOnCard(mountPoint, Card{"64k", false}, cases);
    ASSERT_FALSE(answers.empty()) << "the child sent nothing";
    if (answers[0] != kReady) {
        GTEST_SKIP() << "cannot make a small file system: " << SetupText(answers[0]);
    }
    ASSERT_EQ(answers.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(answers[i + 1], cases[i].expected) << cases[i].name;
    }
    // big.bin is still in the test folder after the move onto the full card failed.
    EXPECT_TRUE(folder.Exists("big.bin")) << "a failed move keeps its source";
}

}  // namespace
