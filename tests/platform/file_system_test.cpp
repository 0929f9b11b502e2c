/*
 * Tests the platform file layer, which maps drive-letter paths onto host folders and reports
 * failures as Windows error codes. The FileSystem fixture fills a temporary folder, binds drive E
 * to its card subfolder, and gives drive Q no folder. Each test calls the platform functions with
 * backslash or slash paths in any letter case. It then checks both the returned code and the host
 * files, using the fixture's folder helpers and raw stat calls. A table of failing calls pins the
 * code each refusal gives. The remaining tests cover case-insensitive names, copies that keep mode
 * and time, moves across devices, read-only and hidden attributes, File open modes and disk space.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win_error.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

using platform::File;

// Returns the permission and special bits of a host path, or 0 when stat fails.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Returns the modification time including nanoseconds; if stat fails, the zero-initialised struct
// yields an all-zero time.
struct timespec ModifiedOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtim;
}

// Drive E is a card folder with a little content; a read-only file among it.
class FileSystem : public testing::Test {
  protected:
    void SetUp() override {
        folder_.WriteFile("card/Maps/ABC.hdr", "header");
        folder_.WriteFile("card/Maps/old.key", "old key");
        folder_.WriteFile("card/Save/QVAPOI17.dat", "poi");
        folder_.WriteFile("card/locked.dat", "locked");
        folder_.MakeFolder("card/Empty");
        // The read-only mode is applied after all content is written; locked.dat at 0444 is the
        // file that the access-denied cases rely on.
        ASSERT_EQ(chmod(Native("locked.dat").c_str(), 0444), 0);
    }

    // Maps a card-relative path onto the host, for direct POSIX calls that bypass the drive
    // mapping.
    std::string Native(const std::string& relative) const {
        return folder_.path() + "/card/" + relative;
    }

    // Members initialise in declaration order, so folder_ exists before card_ binds drive E to it,
    // and both drives are torn down before the folder.
    TestFolder folder_;
    ScopedDrive card_{'E', folder_.path() + "/card"};
    // Drive Q is given no folder, so every path on it resolves nowhere.
    ScopedDrive unknown_{'Q', std::nullopt};
};

// One row of the error table: operation runs a single call and returns its code, and expected is
// the code that call must give.
struct ErrorCase : NamedCase {
    std::function<uint32_t()> operation;
    uint32_t expected;
};

// Opens through a local File that goes out of scope on return, so only the Open code survives.
uint32_t OpenFile(const char* path, File::Mode mode) {
    File file;
    return file.Open(path, mode);
}

// Turns the attribute query into an error code: 0 when attributes came back, otherwise the code it
// stored in error.
uint32_t AttributesError(const char* path) {
    uint32_t error = 0;
    const uint32_t attributes = platform::GetFileAttributes(path, &error);
    return attributes == platform::kInvalidFileAttributes ? error : 0;
}

// GetFileSize already returns a code; size only receives the result.
uint32_t SizeError(const char* path) {
    uint64_t size = 0;
    return platform::GetFileSize(path, size);
}

// Inherits the fixture, so each table row runs against a freshly built card.
class ErrorCodes : public FileSystem, public testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorCodes, FailuresGiveWindowsCodes) {
    EXPECT_EQ(GetParam().operation(), GetParam().expected);
}

using namespace platform;
using Mode = File::Mode;

INSTANTIATE_TEST_SUITE_P(
    Operations, ErrorCodes,
    testing::Values(
        ErrorCase{"DeleteMissingFile", [] { return DeleteFile("E:\\Maps\\none.hdr"); },
                  kErrorFileNotFound},
        ErrorCase{"DeleteInMissingFolder", [] { return DeleteFile("E:\\None\\a.hdr"); },
                  kErrorPathNotFound},
        ErrorCase{"DeleteFolder", [] { return DeleteFile("E:\\Maps"); }, kErrorAccessDenied},
        ErrorCase{"DeleteReadOnly", [] { return DeleteFile("E:\\locked.dat"); },
                  kErrorAccessDenied},
        ErrorCase{"DeleteOnUnknownDrive", [] { return DeleteFile("Q:\\a"); }, kErrorPathNotFound},
        ErrorCase{"CreateExistingFolder", [] { return CreateFolder("E:\\Maps"); },
                  kErrorAlreadyExists},
        ErrorCase{"CreateExistingFolderOtherCase", [] { return CreateFolder("E:\\MAPS\\"); },
                  kErrorAlreadyExists},
        ErrorCase{"CreateOverFile", [] { return CreateFolder("E:\\Maps\\ABC.hdr"); },
                  kErrorAlreadyExists},
        ErrorCase{"CreateDriveRoot", [] { return CreateFolder("E:\\"); }, kErrorAlreadyExists},
        ErrorCase{"CreateWithoutParent", [] { return CreateFolder("E:\\A\\B"); },
                  kErrorPathNotFound},
        ErrorCase{"CreateOnUnknownDrive", [] { return CreateFolder("Q:\\A"); }, kErrorPathNotFound},
        ErrorCase{"RemoveNonEmptyFolder", [] { return RemoveFolder("E:\\Maps"); },
                  kErrorDirNotEmpty},
        ErrorCase{"RemoveMissingFolder", [] { return RemoveFolder("E:\\None"); },
                  kErrorFileNotFound},
        ErrorCase{"RemoveInMissingFolder", [] { return RemoveFolder("E:\\None\\Deeper"); },
                  kErrorPathNotFound},
        ErrorCase{"RemoveFile", [] { return RemoveFolder("E:\\Maps\\ABC.hdr"); }, kErrorDirectory},
        ErrorCase{"RemoveDriveRoot", [] { return RemoveFolder("E:\\"); }, kErrorAccessDenied},
        ErrorCase{"CopyMissingSource", [] { return CopyFile("E:\\none", "E:\\x", false); },
                  kErrorFileNotFound},
        ErrorCase{"CopyFolder", [] { return CopyFile("E:\\Maps", "E:\\x", false); },
                  kErrorAccessDenied},
        ErrorCase{"CopyOntoExistingFailIfExists",
                  [] { return CopyFile("E:\\Maps\\ABC.hdr", "E:\\Maps\\old.key", true); },
                  kErrorFileExists},
        ErrorCase{"CopyOntoReadOnly",
                  [] { return CopyFile("E:\\Maps\\ABC.hdr", "E:\\locked.dat", false); },
                  kErrorAccessDenied},
        ErrorCase{"CopyOntoFolder",
                  [] { return CopyFile("E:\\Maps\\ABC.hdr", "E:\\Empty", false); },
                  kErrorAccessDenied},
        ErrorCase{"CopyIntoMissingFolder",
                  [] { return CopyFile("E:\\Maps\\ABC.hdr", "E:\\None\\x", false); },
                  kErrorPathNotFound},
        ErrorCase{"CopyOntoItself",
                  [] { return CopyFile("E:\\Maps\\ABC.hdr", "E:\\maps\\abc.hdr", false); },
                  kErrorSharingViolation},
        ErrorCase{"MoveOntoExisting",
                  [] { return MoveFile("E:\\Maps\\ABC.hdr", "E:\\Maps\\old.key"); },
                  kErrorAlreadyExists},
        ErrorCase{"MoveOntoExistingFolder", [] { return MoveFile("E:\\Maps", "E:\\Save"); },
                  kErrorAlreadyExists},
        ErrorCase{"MoveMissing", [] { return MoveFile("E:\\none", "E:\\other"); },
                  kErrorFileNotFound},
        ErrorCase{"MoveIntoMissingFolder",
                  [] { return MoveFile("E:\\Maps\\ABC.hdr", "E:\\None\\ABC.hdr"); },
                  kErrorPathNotFound},
        ErrorCase{"MoveDriveRoot", [] { return MoveFile("E:\\", "E:\\Elsewhere"); },
                  kErrorAccessDenied},
        ErrorCase{"AttributesOfMissing", [] { return AttributesError("E:\\none"); },
                  kErrorFileNotFound},
        ErrorCase{"AttributesInMissingFolder", [] { return AttributesError("E:\\None\\x"); },
                  kErrorPathNotFound},
        ErrorCase{"AttributesOnUnknownDrive", [] { return AttributesError("Q:\\"); },
                  kErrorPathNotFound},
        ErrorCase{"SetAttributesOfMissing",
                  [] { return SetFileAttributes("E:\\none", kAttributeReadOnly); },
                  kErrorFileNotFound},
        ErrorCase{"SizeOfMissing", [] { return SizeError("E:\\none"); }, kErrorFileNotFound},
        ErrorCase{"ReadMissing", [] { return OpenFile("E:\\none", Mode::Read); },
                  kErrorFileNotFound},
        ErrorCase{"OpenExistingMissing", [] { return OpenFile("E:\\none", Mode::OpenExisting); },
                  kErrorFileNotFound},
        ErrorCase{"CreateInMissingFolder",
                  [] { return OpenFile("E:\\None\\x", Mode::CreateAlways); }, kErrorPathNotFound},
        ErrorCase{"OpenFolder", [] { return OpenFile("E:\\Maps", Mode::Read); },
                  kErrorAccessDenied},
        ErrorCase{"CreateAlwaysReadOnly",
                  [] { return OpenFile("E:\\locked.dat", Mode::CreateAlways); },
                  kErrorAccessDenied},
        ErrorCase{"OpenExistingReadOnly",
                  [] { return OpenFile("E:\\locked.dat", Mode::OpenExisting); },
                  kErrorAccessDenied},
        ErrorCase{"OpenAlwaysReadOnly", [] { return OpenFile("E:\\locked.dat", Mode::OpenAlways); },
                  kErrorAccessDenied},
        ErrorCase{"ReadReadOnly", [] { return OpenFile("E:\\LOCKED.DAT", Mode::Read); },
                  kErrorSuccess},
        ErrorCase{"OpenOnUnknownDrive", [] { return OpenFile("Q:\\x", Mode::Read); },
                  kErrorPathNotFound}),
    CaseName());

TEST_F(FileSystem, FailedOperationsLeaveFilesAlone) {
    // The refusals above must not have touched anything on the way.
    EXPECT_EQ(DeleteFile("E:\\locked.dat"), kErrorAccessDenied);
    EXPECT_EQ(CopyFile("E:\\Maps\\ABC.hdr", "E:\\locked.dat", false), kErrorAccessDenied);
    EXPECT_EQ(CopyFile("E:\\Maps\\ABC.hdr", "E:\\Maps\\old.key", true), kErrorFileExists);
    EXPECT_EQ(MoveFile("E:\\Maps\\ABC.hdr", "E:\\Maps\\old.key"), kErrorAlreadyExists);
    EXPECT_EQ(RemoveFolder("E:\\"), kErrorAccessDenied);
    File file;
    EXPECT_EQ(file.Open("E:\\locked.dat", Mode::CreateAlways), kErrorAccessDenied);
    // A refused Open must leave the File unopened.
    EXPECT_FALSE(file.IsOpen());

    EXPECT_EQ(folder_.ReadFile("card/locked.dat"), "locked");
    // The mode is checked as well as the content, so the refusals must not have changed
    // permissions either.
    EXPECT_EQ(ModeOf(Native("locked.dat")), 0444u);
    EXPECT_EQ(folder_.ReadFile("card/Maps/old.key"), "old key");
    EXPECT_EQ(folder_.ReadFile("card/Maps/ABC.hdr"), "header");
    EXPECT_TRUE(folder_.Exists("card"));
}

TEST_F(FileSystem, DriveRootIsNeverRemoved) {
    // Even an empty card keeps its root: the folder the drive stands for stays.
    ScopedDrive emptyCard('F', folder_.MakeFolder("empty-card"));
    EXPECT_EQ(RemoveFolder("F:\\"), kErrorAccessDenied);
    // A lower-case drive letter with no separator still names the root.
    EXPECT_EQ(RemoveFolder("f:"), kErrorAccessDenied);
    EXPECT_EQ(MoveFile("F:\\", "E:\\moved-card"), kErrorAccessDenied);
    EXPECT_TRUE(folder_.Exists("empty-card"));
    // The refused move must not have created its target on E either.
    EXPECT_FALSE(folder_.Exists("card/moved-card"));
}

TEST_F(FileSystem, CreateAndRemoveFolders) {
    EXPECT_EQ(CreateFolder("E:\\New"), 0u);
    // Folder names resolve regardless of case: e:/new finds New, and Deeper is created inside it
    // rather than in a second folder.
    EXPECT_EQ(CreateFolder("e:/new/Deeper"), 0u);
    EXPECT_TRUE(folder_.Exists("card/New/Deeper"));
    // A trailing separator and different letter case still resolve to the folder just made.
    EXPECT_EQ(RemoveFolder("E:\\NEW\\deeper\\"), 0u);
    EXPECT_EQ(RemoveFolder("E:\\new"), 0u);
    EXPECT_FALSE(folder_.Exists("card/New"));
}

TEST_F(FileSystem, ReadOnlyFolderIsNotRemoved) {
    // The read-only attribute on a folder blocks its removal; setting only the directory attribute
    // clears read-only, after which RemoveFolder succeeds.
    ASSERT_EQ(SetFileAttributes("E:\\Empty", kAttributeReadOnly), 0u);
    EXPECT_NE(GetFileAttributes("E:\\Empty") & kAttributeReadOnly, 0u);
    EXPECT_EQ(RemoveFolder("E:\\Empty"), kErrorAccessDenied);
    ASSERT_EQ(SetFileAttributes("E:\\Empty", kAttributeDirectory), 0u);
    EXPECT_EQ(RemoveFolder("E:\\Empty"), 0u);
}

TEST_F(FileSystem, CopyReplacesOrRefusesAnExistingTarget) {
    EXPECT_EQ(CopyFile("E:\\Maps\\ABC.hdr", "E:\\Maps\\old.key", true), kErrorFileExists);
    EXPECT_EQ(folder_.ReadFile("card/Maps/old.key"), "old key");

    // With replacing allowed, OLD.KEY resolves to the existing old.key, whose content is
    // overwritten while its spelling on disk is kept.
    EXPECT_EQ(CopyFile("E:\\Maps\\ABC.hdr", "E:\\Maps\\OLD.KEY", false), 0u);
    EXPECT_EQ(folder_.ReadFile("card/Maps/old.key"), "header");
    EXPECT_FALSE(folder_.Exists("card/Maps/OLD.KEY")) << "the existing name is reused";

    // Fail-if-exists does not block a copy to a new name, and the source is left unchanged.
    EXPECT_EQ(CopyFile("E:\\Maps\\ABC.hdr", "E:\\Save\\copy.hdr", true), 0u);
    EXPECT_EQ(folder_.ReadFile("card/Save/copy.hdr"), "header");
    EXPECT_EQ(folder_.ReadFile("card/Maps/ABC.hdr"), "header");
}

// Each source gets a fixed modification time and a mode. The copy must carry the same mode bits
// and the same seconds and nanoseconds. It must also report read-only exactly when no write bit is
// set: 0444 has none, while 0640 has 0200.
TEST_F(FileSystem, CopyKeepsModeAndModificationTime) {
    struct Case {
        const char* name;
        mode_t mode;
    };
    for (const Case& c : {Case{"plain.bin", 0640}, Case{"exec.bin", 0751}, Case{"ro.bin", 0444}}) {
        SCOPED_TRACE(c.name);
        // WriteFile returns the host path of the new file; each file's content is its own name.
        const std::string source = folder_.WriteFile(std::string("card/") + c.name, c.name);
        // utimensat takes the access time first and the modification time second; only the second
        // is compared.
        const struct timespec times[2] = {{978307200, 0}, {981173106, 123456789}};
        ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
        ASSERT_EQ(chmod(source.c_str(), c.mode), 0);

        const std::string target = std::string("E:\\Save\\") + c.name;
        ASSERT_EQ(CopyFile(std::string("E:\\") + c.name, target, false), 0u);
        const std::string copy = Native(std::string("Save/") + c.name);
        EXPECT_EQ(folder_.ReadFile(std::string("card/Save/") + c.name), c.name);
        EXPECT_EQ(ModeOf(copy), c.mode);
        EXPECT_EQ(ModifiedOf(copy).tv_sec, times[1].tv_sec);
        EXPECT_EQ(ModifiedOf(copy).tv_nsec, times[1].tv_nsec);
        EXPECT_EQ((GetFileAttributes(target) & kAttributeReadOnly) != 0, (c.mode & 0222) == 0);
    }
}

// Deterministic bytes that differ from block to block.
std::string PatternBytes(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 0x12345678;
    // Each step advances a 32-bit linear congruential state and writes its bytes; the final step
    // copies only what fits, so a size of 7 writes 4 bytes and then 3.
    for (size_t i = 0; i < size; i += 4) {
        state = state * 1664525u + 1013904223u;
        std::memcpy(bytes.data() + i, &state, std::min<size_t>(4, size - i));
    }
    return bytes;
}

TEST_F(FileSystem, LargeCopyIsByteIdentical) {
    // 64 MiB plus 3 bytes is an odd size, so it is not a multiple of any power-of-two buffer and a
    // short final chunk must be copied.
    const std::string contents = PatternBytes((64u << 20) + 3);
    folder_.WriteFile("card/Maps/big.pak", contents);
    ASSERT_EQ(CopyFile("E:\\Maps\\big.pak", "E:\\Save\\big.pak", true), 0u);
    const std::string copy = folder_.ReadFile("card/Save/big.pak");
    ASSERT_EQ(copy.size(), contents.size());
    // The plain comparison avoids printing 64 MiB of bytes when the copy differs.
    EXPECT_TRUE(copy == contents);
}

// A folder on another file system (/dev/shm) so copies and moves have to
// cross devices. Skipped where /dev/shm shares the test folder's device.
class OtherDevice {
  public:
    OtherDevice() {
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder; on failure path_
        // stays empty, which DiffersFrom then reports as false.
        char pattern[] = "/dev/shm/quorva-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path_ = pattern;
        }
    }
    ~OtherDevice() {
        if (!path_.empty()) {
            std::error_code ignored;
            // The error_code overload keeps remove_all from throwing out of the destructor; any
            // failure is ignored.
            std::filesystem::remove_all(path_, ignored);
        }
    }
    OtherDevice(const OtherDevice&) = delete;
    OtherDevice& operator=(const OtherDevice&) = delete;
    bool DiffersFrom(const std::string& other) const {
        struct stat a {};
        struct stat b {};
        // True only when the temporary folder exists and both paths stat successfully to different
        // device numbers.
        return !path_.empty() && stat(path_.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 &&
               a.st_dev != b.st_dev;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

TEST_F(FileSystem, CopyAndMoveAcrossFileSystems) {
    OtherDevice other;
    // Without a separate device, the cross-device copy and move would not be exercised, so the
    // test skips instead.
    if (!other.DiffersFrom(folder_.path())) {
        GTEST_SKIP() << "no second file system at /dev/shm to copy across";
    }
    ScopedDrive shm('S', other.path());
    const std::string contents = PatternBytes((3u << 20) + 17);
    folder_.WriteFile("card/Maps/cross.pak", contents);
    // The second entry is the modification time, whose seconds each file on S must keep.
    const struct timespec times[2] = {{978307200, 0}, {981173106, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Native("Maps/cross.pak").c_str(), times, 0), 0);

    // The copy runs before the move, because the move takes the source away.
    ASSERT_EQ(CopyFile("E:\\Maps\\cross.pak", "S:\\copy.pak", false), 0u);
    ASSERT_EQ(MoveFile("E:\\Maps\\cross.pak", "S:\\moved.pak"), 0u);
    EXPECT_FALSE(folder_.Exists("card/Maps/cross.pak"));
    for (const char* name : {"/copy.pak", "/moved.pak"}) {
        SCOPED_TRACE(name);
        platform::File file;
        // name + 1 drops the leading slash to form the drive path, while the full name is appended
        // to the host path below.
        ASSERT_EQ(file.Open(std::string("S:\\") + (name + 1), Mode::Read), 0u);
        // The buffer is one byte longer than the content, so an overlong file would show up as a
        // mismatch.
        std::string read(contents.size() + 1, '\0');
        size_t done = 0;
        ASSERT_EQ(file.Read(read.data(), read.size(), done), 0u);
        read.resize(done);
        EXPECT_TRUE(read == contents);
        EXPECT_EQ(ModifiedOf(other.path() + name).tv_sec, times[1].tv_sec);
    }
    // A move across devices must not replace what is there either.
    folder_.WriteFile("card/Maps/again.pak", "again");
    // COPY.PAK resolves to the existing copy.pak without regard to case, so the move is refused
    // and the source stays.
    EXPECT_EQ(MoveFile("E:\\Maps\\again.pak", "S:\\COPY.PAK"), kErrorAlreadyExists);
    EXPECT_TRUE(folder_.Exists("card/Maps/again.pak"));
}

TEST_F(FileSystem, MoveRenamesFilesAndFolders) {
    EXPECT_EQ(MoveFile("E:\\Maps\\ABC.hdr", "E:\\Save\\moved.hdr"), 0u);
    EXPECT_FALSE(folder_.Exists("card/Maps/ABC.hdr"));
    EXPECT_EQ(folder_.ReadFile("card/Save/moved.hdr"), "header");

    // A folder moves together with its contents.
    EXPECT_EQ(MoveFile("E:\\Save", "E:\\Maps\\SaveMoved"), 0u);
    EXPECT_EQ(folder_.ReadFile("card/Maps/SaveMoved/QVAPOI17.dat"), "poi");

    // A read-only file may be moved, as on Windows.
    EXPECT_EQ(MoveFile("E:\\locked.dat", "E:\\Maps\\locked.dat"), 0u);
    EXPECT_EQ(folder_.ReadFile("card/Maps/locked.dat"), "locked");
}

TEST_F(FileSystem, MoveThatOnlyChangesCase) {
    // A rename that changes only letter case is not treated as moving onto an existing file: the
    // entry takes the new spelling, as FindFiles then shows.
    ASSERT_EQ(MoveFile("E:\\Maps\\ABC.hdr", "E:\\maps\\abc.HDR"), 0u);
    std::vector<FindData> entries;
    ASSERT_EQ(FindFiles("E:\\Maps\\*.hdr", entries), 0u);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "abc.HDR");
    EXPECT_EQ(folder_.ReadFile("card/Maps/abc.HDR"), "header");

    // The same holds for a folder, whose contents follow it to the new spelling.
    ASSERT_EQ(MoveFile("E:\\Maps", "E:\\MAPS"), 0u);
    EXPECT_TRUE(folder_.Exists("card/MAPS/abc.HDR"));
    EXPECT_FALSE(folder_.Exists("card/Maps"));
}

TEST_F(FileSystem, MoveOntoAnotherNameOfTheSameFileIsRefused) {
    // Two hard links are two files for the caller: the target exists.
    ASSERT_EQ(link(Native("Maps/ABC.hdr").c_str(), Native("Maps/Twin.hdr").c_str()), 0);
    EXPECT_EQ(MoveFile("E:\\Maps\\ABC.hdr", "E:\\Maps\\Twin.hdr"), kErrorAlreadyExists);
    EXPECT_TRUE(folder_.Exists("card/Maps/ABC.hdr"));
    EXPECT_TRUE(folder_.Exists("card/Maps/Twin.hdr"));
}

TEST_F(FileSystem, ReadOnlyFileIsDeletedOnceTheAttributeIsCleared) {
    const uint32_t attributes = GetFileAttributes("E:\\locked.dat");
    ASSERT_NE(attributes, kInvalidFileAttributes);
    EXPECT_NE(attributes & kAttributeReadOnly, 0u);
    EXPECT_EQ(DeleteFile("E:\\locked.dat"), kErrorAccessDenied);
    EXPECT_TRUE(folder_.Exists("card/locked.dat"));

    // Clearing read-only must not touch the modification time, and only after that does DeleteFile
    // succeed, here under a differently cased name.
    const struct timespec before = ModifiedOf(Native("locked.dat"));
    ASSERT_EQ(SetFileAttributes("E:\\locked.dat", attributes & ~kAttributeReadOnly), 0u);
    EXPECT_EQ(GetFileAttributes("E:\\locked.dat") & kAttributeReadOnly, 0u);
    EXPECT_EQ(ModifiedOf(Native("locked.dat")).tv_sec, before.tv_sec);
    EXPECT_EQ(ModifiedOf(Native("locked.dat")).tv_nsec, before.tv_nsec);
    EXPECT_EQ(DeleteFile("E:\\LOCKED.dat"), 0u);
    EXPECT_FALSE(folder_.Exists("card/locked.dat"));
}

TEST_F(FileSystem, ReadOnlyAttributeRemovesEveryWriteBit) {
    ASSERT_EQ(chmod(Native("Maps/ABC.hdr").c_str(), 0664), 0);
    // Read-only removes every write bit, so 0664 becomes 0444; adding Archive does not change the
    // result.
    ASSERT_EQ(SetFileAttributes("E:\\Maps\\ABC.hdr", kAttributeReadOnly | kAttributeArchive), 0u);
    EXPECT_EQ(ModeOf(Native("Maps/ABC.hdr")), 0444u);
    // Normal restores at least the owner write bit; group and other bits are not checked.
    ASSERT_EQ(SetFileAttributes("E:\\Maps\\ABC.hdr", kAttributeNormal), 0u);
    EXPECT_EQ(ModeOf(Native("Maps/ABC.hdr")) & 0200, 0200u);
}

TEST_F(FileSystem, HiddenStaysWhenReadOnlyIsCleared) {
    // The leading dot makes the file hidden and 0400 makes it read-only; clearing read-only must
    // keep the hidden bit.
    folder_.WriteFile("card/Save/.secret", "s");
    ASSERT_EQ(chmod(Native("Save/.secret").c_str(), 0400), 0);
    const uint32_t attributes = GetFileAttributes("E:\\Save\\.secret");
    EXPECT_EQ(attributes & (kAttributeHidden | kAttributeReadOnly),
              kAttributeHidden | kAttributeReadOnly);
    ASSERT_EQ(SetFileAttributes("E:\\Save\\.secret", attributes & ~kAttributeReadOnly), 0u);
    EXPECT_EQ(GetFileAttributes("E:\\Save\\.secret") & (kAttributeHidden | kAttributeReadOnly),
              kAttributeHidden);
}

TEST_F(FileSystem, AttributesOfFoldersAndDriveRoot) {
    // The drive root and a folder named in different case both report the directory attribute; a
    // file does not.
    EXPECT_NE(GetFileAttributes("E:\\") & kAttributeDirectory, 0u);
    EXPECT_NE(GetFileAttributes("e:\\maps") & kAttributeDirectory, 0u);
    EXPECT_EQ(GetFileAttributes("E:\\Maps\\ABC.hdr") & kAttributeDirectory, 0u);
}

// Reads in 7-byte chunks, so content longer than the buffer needs several reads. It stops on an
// error or a zero-byte read; 14 bytes take reads of 7, 7 and 0.
std::string ReadAll(File& file) {
    std::string contents;
    char buffer[7];
    for (;;) {
        size_t done = 0;
        if (file.Read(buffer, sizeof buffer, done) != 0 || done == 0) {
            return contents;
        }
        contents.append(buffer, done);
    }
}

TEST_F(FileSystem, FileModesCreateTruncateAndKeep) {
    {
        File file;
        ASSERT_EQ(file.Open("E:\\Save\\new.dat", Mode::CreateAlways), 0u);
        ASSERT_EQ(file.Write("first contents", 14), 0u);
    }
    EXPECT_EQ(folder_.ReadFile("card/Save/new.dat"), "first contents");
    {
        File file;
        // OpenExisting opens for writing without truncating. Overwriting five bytes at offset 0
        // keeps the other nine, which gives FIRST contents.
        ASSERT_EQ(file.Open("E:\\Save\\NEW.DAT", Mode::OpenExisting), 0u);
        EXPECT_EQ(ReadAll(file), "first contents");
        ASSERT_EQ(file.Seek(0), 0u);
        ASSERT_EQ(file.Write("FIRST", 5), 0u);
    }
    EXPECT_EQ(folder_.ReadFile("card/Save/new.dat"), "FIRST contents");
    {
        File file;
        // OpenAlways on an existing file keeps all 14 bytes.
        ASSERT_EQ(file.Open("E:\\Save\\new.dat", Mode::OpenAlways), 0u);
        uint64_t size = 0;
        ASSERT_EQ(file.Size(size), 0u);
        EXPECT_EQ(size, 14u);
    }
    {
        File file;
        // OpenAlways on a missing file creates it.
        ASSERT_EQ(file.Open("E:\\Save\\other.dat", Mode::OpenAlways), 0u);
        ASSERT_EQ(file.Write("x", 1), 0u);
    }
    EXPECT_EQ(folder_.ReadFile("card/Save/other.dat"), "x");
    {
        File file;
        // CreateAlways on an existing file truncates it, leaving only the new byte.
        ASSERT_EQ(file.Open("E:\\Save\\new.dat", Mode::CreateAlways), 0u);
        ASSERT_EQ(file.Write("2", 1), 0u);
    }
    EXPECT_EQ(folder_.ReadFile("card/Save/new.dat"), "2");
    {
        File file;
        ASSERT_EQ(file.Open("E:\\Save\\new.dat", Mode::Read), 0u);
        // A file opened in Read mode refuses writes and leaves its content unchanged.
        EXPECT_NE(file.Write("no", 2), 0u) << "a file opened for reading takes no writes";
        EXPECT_EQ(ReadAll(file), "2");
    }
    EXPECT_EQ(folder_.ReadFile("card/Save/new.dat"), "2");
}

TEST_F(FileSystem, FileHandleMovesAndCloses) {
    File first;
    ASSERT_EQ(first.Open("E:\\Maps\\ABC.hdr", Mode::Read), 0u);
    File second(std::move(first));
    // Moving out of a File, by construction or by assignment, leaves the source closed.
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    File third;
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(ReadAll(third), "header");
    EXPECT_EQ(third.Close(), 0u);
    EXPECT_FALSE(third.IsOpen());

    // done starts at 1 to show that a Read on a closed File resets it to 0; every operation after
    // Close gives the invalid-handle code.
    size_t done = 1;
    char byte = 0;
    EXPECT_EQ(third.Read(&byte, 1, done), kErrorInvalidHandle);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(third.Write("x", 1), kErrorInvalidHandle);
    uint64_t size = 1;
    EXPECT_EQ(third.Size(size), kErrorInvalidHandle);
}

TEST_F(FileSystem, DiskSpaceOfTheCard) {
    DiskSpace space;
    // Free space available to the caller may not exceed total free space, which may not exceed the
    // total size; an unmapped drive gives path-not-found.
    ASSERT_EQ(GetDiskFreeSpace("E:\\", space), 0u);
    EXPECT_GT(space.totalBytes, 0u);
    EXPECT_LE(space.freeBytesAvailable, space.totalFreeBytes);
    EXPECT_LE(space.totalFreeBytes, space.totalBytes);
    EXPECT_EQ(GetDiskFreeSpace("Q:\\", space), kErrorPathNotFound);
}

}  // namespace
