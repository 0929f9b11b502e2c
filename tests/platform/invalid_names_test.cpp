// Paths the logic can build by mistake: a drive letter lost (a copy line whose
// marker lost its blanks leaves ":\KT_Way\..."), a path relative to nothing,
// a name holding ':'. Windows refuses them with the invalid-name error; here
// they must not land in the process's current folder or make odd names on a card.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Makes another folder the process's current folder for the life of the object.
class ScopedCurrentFolder {
  public:
    // The old folder is captured in the member initializer before the switch, so the destructor
    // can go back to it; if fs::current_path throws here, the object never finishes constructing
    // and its destructor does not run.
    explicit ScopedCurrentFolder(const std::string& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCurrentFolder() { fs::current_path(previous_); }
    // Copying is deleted so that only one object restores the saved folder.
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

  private:
    fs::path previous_;
};

// Every entry below `root`, relative, sorted by the iteration.
std::vector<std::string> EntriesBelow(const std::string& root) {
    std::vector<std::string> entries;
    // The walk goes down into every level and yields folders as well as files, so a stray folder
    // made by a misrouted CreateFolder is counted too; each path is made relative to root, so
    // root/Maps/x.key gives "Maps/x.key".
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        entries.push_back(fs::relative(entry.path(), root).string());
    }
    // Sorting makes the comparison independent of the order in which the iterator yields entries.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The path is the Windows-style string that every operation in the test is given.
struct InvalidCase : NamedCase {
    const char* path;
};

class InvalidPathTest : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidPathTest, IsRefusedByEveryOperationWithTheInvalidNameError) {
    const std::string path = GetParam().path;
    TestFolder card;
    TestFolder current;
    card.WriteFile("src.dat", "source");
    // Drive E maps onto the card folder so that E:\src.dat is a real source; the current folder is
    // an empty one, so anything a relative path created would show up there.
    ScopedDrive drive('E', card.path());
    ScopedCurrentFolder inCurrent(current.path());

    const platform::WindowsPath split = platform::SplitWindowsPath(path);
    EXPECT_EQ(split.error, platform::kErrorInvalidName);
    EXPECT_TRUE(split.components.empty());
    EXPECT_EQ(platform::ToNativePath(path).error, platform::kErrorInvalidName);
    EXPECT_EQ(platform::CreateFolder(path), platform::kErrorInvalidName);
    platform::File file;
    EXPECT_EQ(file.Open(path, platform::File::Mode::CreateAlways), platform::kErrorInvalidName);
    // The bad path is tried as both target and source while the other side is valid, so the
    // refusal has to come from the bad path itself.
    EXPECT_EQ(platform::CopyFile("E:\\src.dat", path, false), platform::kErrorInvalidName);
    EXPECT_EQ(platform::MoveFile("E:\\src.dat", path), platform::kErrorInvalidName);
    EXPECT_EQ(platform::MoveFile(path, "E:\\moved.dat"), platform::kErrorInvalidName);
    EXPECT_EQ(platform::DeleteFile(path), platform::kErrorInvalidName);
    EXPECT_EQ(platform::RemoveFolder(path), platform::kErrorInvalidName);
    // The error starts at 0, so the later check passes only if the call writes the invalid-name
    // code.
    uint32_t error = 0;
    EXPECT_EQ(platform::GetFileAttributes(path, &error), platform::kInvalidFileAttributes);
    EXPECT_EQ(error, platform::kErrorInvalidName);
    std::vector<platform::FindData> found;
    // The bad path gets "\*.*" appended, so the invalid part is the folder portion; the Empty case
    // becomes "\*.*", which is rooted without a drive.
    EXPECT_EQ(platform::FindFiles(path + "\\*.*", found), platform::kErrorInvalidName);

    // Nothing may appear in the current folder, and the card must still hold only src.dat, so the
    // failed moves left their source in place.
    EXPECT_TRUE(EntriesBelow(current.path()).empty());
    EXPECT_EQ(EntriesBelow(card.path()), (std::vector<std::string>{"src.dat"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, InvalidPathTest,
                         testing::Values(InvalidCase{"LostDriveLetter", ":\\KT_Way\\Maps\\x.key"},
                                         InvalidCase{"LostDriveLetterBeforeAName", ":x.dat"},
                                         InvalidCase{"Relative", "KT_Way\\x.dat"},
                                         InvalidCase{"RootedWithoutDrive", "\\KT_Way\\x.dat"},
                                         InvalidCase{"ForwardRootedWithoutDrive", "/KT_Way/x.dat"},
                                         InvalidCase{"Empty", ""},
                                         InvalidCase{"ColonInTheFileName", "E:\\a:b.dat"},
                                         InvalidCase{"ColonInAFolderName", "E:\\a:\\x.dat"},
                                         InvalidCase{"SecondDrive", "E:\\C:\\x.dat"}),
                         CaseName());

// The colon check applies to each name given to Entry, even though the folder itself is valid;
// "ab.dat" succeeds although no such file exists.
TEST(InvalidNames, AFolderLookupRefusesANameHoldingAColon) {
    TestFolder card;
    ScopedDrive drive('E', card.path());
    platform::FolderLookup lookup("E:\\");
    EXPECT_EQ(lookup.Entry("a:b.dat").error, platform::kErrorInvalidName);
    EXPECT_EQ(lookup.Entry("ab.dat").error, platform::kErrorSuccess);
}

// "e:Maps\x.key" has a lower-case drive and no backslash, yet it resolves below the drive's folder
// the same way "E:\Maps\x.key" would.
TEST(InvalidNames, ADriveWithoutABackslashStaysValid) {
    TestFolder card;
    card.WriteFile("Maps/x.key", "k");
    ScopedDrive drive('E', card.path());
    EXPECT_EQ(platform::ToNativePath("E:").error, platform::kErrorSuccess);
    EXPECT_EQ(platform::ToNativePath("e:Maps\\x.key").path, card.path() + "/Maps/x.key");
}

}  // namespace
