// Where the card image goes before extraction, and the TSTtab move after the
// volume set.
#include "extract/extract_placement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "extract/decompress_log.h"
#include "extract/decompress_session.h"
#include "extract_test_support.h"
#include "platform/local_time.h"
#include "support/scoped_environment.h"
#include "support/test_folder.h"
#include "tree_snapshot.h"

namespace {

namespace fs = std::filesystem;
using extracttest::MakeTree;
using extracttest::SessionRig;
using extracttest::TreeOf;
using extracttest::Windows;
using extracttest::WindowsFolder;
using extracttest::WriteAll;

TEST(PrepareExtractRoot, DownloadedPackageBesideWritableDownloadsClearsTheOldImageOnly) {
    TestFolder exe;
    // Two archives and an old image holding a file and an empty folder; only the image is expected
    // to go.
    MakeTree(exe.path(), {"更新精靈/MAP.part1.rar", "更新精靈/POI.rar",
                          "更新精靈/SDCard/KT_Way/old.dat", "更新精靈/SDCard/empty/"});
    WizardState state;
    state.SDCardFolder = "SDCard";
    state.ExeFolder = WindowsFolder(exe.path());
    // A name left over from an earlier run must be cleared when the root is beside the exe.
    state.WorkFolderName = "left over";
    ASSERT_TRUE(PrepareExtractRoot(state, PackageKind::Downloaded));
    // The root is the download subfolder beside the exe. WorkFolder is its SDCard folder, without
    // a trailing backslash.
    EXPECT_EQ(state.ExtractRoot, state.ExeFolder + "更新精靈\\");
    EXPECT_EQ(state.WorkFolder, state.ExeFolder + "更新精靈\\SDCard");
    EXPECT_EQ(state.WorkFolderName, "");
    // The whole SDCard folder, its empty subfolder included, is gone while both archives stay.
    EXPECT_EQ(TreeOf(exe.path()),
              (std::vector<std::string>{"更新精靈/MAP.part1.rar", "更新精靈/POI.rar"}));
}

TEST(PrepareExtractRoot, DownloadedPackageGoesToTheEmptiedAppDataFolderWhenExeFolderIsNotWritable) {
    TestFolder home;
    // A leftover image in the app data folder, which must not survive.
    MakeTree(home.path(), {"data/.qva_{F5942734-76DF-411d-B9B7-1E1C9F2E3410}/SDCard/old.dat"});
    // Points the app data lookup at the test folder for the length of this test.
    ScopedEnvironment xdg("XDG_DATA_HOME", home.path() + "/data");
    WizardState state;
    state.SDCardFolder = "SDCard";
    // A folder that does not exist counts as not writable, which selects the app data fallback.
    state.ExeFolder = WindowsFolder(home.path() + "/no such folder");
    ASSERT_TRUE(PrepareExtractRoot(state, PackageKind::Downloaded));
    const std::string expected =
        Windows(home.path() + "/data") + "\\.qva_{F5942734-76DF-411d-B9B7-1E1C9F2E3410}\\";
    EXPECT_EQ(state.ExtractRoot, expected);
    // In the fallback, ExtractRoot and WorkFolder are one and the same folder, ending in a
    // backslash, and WorkFolderName holds its name.
    EXPECT_EQ(state.WorkFolder, expected);
    EXPECT_EQ(state.WorkFolderName, ".qva_{F5942734-76DF-411d-B9B7-1E1C9F2E3410}");
    // The folder is emptied and removed, not recreated, by this call.
    EXPECT_FALSE(fs::exists(home.path() + "/data/.qva_{F5942734-76DF-411d-B9B7-1E1C9F2E3410}"));
}

// An installed program never writes beside itself, even where it could (root
// can write /usr/bin): the image goes below the user's cache folder.
TEST(PrepareExtractRoot, InstalledProgramPutsTheImageInTheUsersCacheThoughItsFolderIsWritable) {
    TestFolder exe;
    TestFolder cache;
    ScopedEnvironment xdg("XDG_CACHE_HOME", cache.path());
    // An old download and image in the cache: the image is cleared and the archive kept.
    MakeTree(cache.path(), {"quorva/更新精靈/MAP.part1.rar", "quorva/更新精靈/SDCard/old.dat"});
    WizardState state;
    state.Layout = ProgramLayout::Installed;
    state.SDCardFolder = "SDCard";
    state.ExeFolder = WindowsFolder(exe.path());
    ASSERT_TRUE(PrepareExtractRoot(state, PackageKind::Downloaded));
    const std::string downloads = WindowsFolder(cache.path() + "/quorva") + "更新精靈\\";
    EXPECT_EQ(state.ExtractRoot, downloads);
    EXPECT_EQ(state.WorkFolder, downloads + "SDCard");
    EXPECT_EQ(TreeOf(cache.path()), (std::vector<std::string>{"quorva/更新精靈/MAP.part1.rar"}));
    // Nothing is made in the exe folder, although it is writable.
    EXPECT_TRUE(TreeOf(exe.path()).empty());

    // Called again on the same state for a user package, the root becomes the cache's quorva
    // folder itself rather than the download subfolder.
    ASSERT_TRUE(PrepareExtractRoot(state, PackageKind::User));
    EXPECT_EQ(state.ExtractRoot, WindowsFolder(cache.path() + "/quorva"));
}

struct UserRootCase {
    const char* name;
    int logAgeInDays;  // -1: no log
    bool imageKept;
};

class PrepareUserRootTest : public ::testing::TestWithParam<UserRootCase> {};

TEST_P(PrepareUserRootTest, DeletesAnImageFromAnEarlierDayOnly) {
    TestFolder exe;
    MakeTree(exe.path(), {"SDCard/KT_Way/old.dat", "USER.rar"});
    WizardState state;
    state.SDCardFolder = "SDCard";
    state.ExeFolder = WindowsFolder(exe.path());
    if (GetParam().logAgeInDays >= 0) {
        platform::SystemTime logged = platform::GetLocalTime();
        if (GetParam().logAgeInDays > 0) {
            // Any positive age only moves the log one year back, so 365 just means "an earlier
            // day".
            logged.wYear = static_cast<uint16_t>(logged.wYear - 1);
        }
        // The log file beside the exe holds the time of the previous extraction, which the call
        // compares with today.
        WriteAll(exe.path() + "/decompress_log.dat", EncodeDecompressLog(logged, 2014, 3));
    }
    ASSERT_TRUE(PrepareExtractRoot(state, PackageKind::User));
    // For a user package, the root is the exe folder itself.
    EXPECT_EQ(state.ExtractRoot, state.ExeFolder);
    EXPECT_EQ(fs::exists(exe.path() + "/SDCard/KT_Way/old.dat"), GetParam().imageKept);
    // The user archive stays in every case.
    EXPECT_TRUE(fs::exists(exe.path() + "/USER.rar"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrepareUserRootTest,
                         ::testing::Values(UserRootCase{"NoLog", -1, true},
                                           UserRootCase{"LogFromToday", 0, true},
                                           UserRootCase{"LogFromAnEarlierDay", 365, false}),
                         [](const ::testing::TestParamInfo<UserRootCase>& testInfo) {
                             // The case's name field becomes the test name suffix.
                             return testInfo.param.name;
                         });

class MoveTSTtabUpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.state.ExtractRoot = WindowsFolder(root.path());
        rig.state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
    }
    TestFolder root;
    SessionRig rig;
};

TEST_F(MoveTSTtabUpTest, MovesTheFilesOneLevelUpAndLeavesSubfoldersBehind) {
    MakeTree(root.path(),
             {"SDCard/KT_Way/Maps/m.key", "SDCard/KT_Way/Maps/TSTtab/a.dat",
              "SDCard/KT_Way/Maps/TSTtab/b.dat", "SDCard/KT_Way/Maps/TSTtab/sub/c.dat"});
    // Only files directly in TSTtab move up to KT_Way\TSTtab. sub/c.dat stays, so the old TSTtab
    // folder remains.
    EXPECT_EQ(MoveTSTtabUp(*rig.session), EntryReport::Continue);
    EXPECT_EQ(TreeOf(root.path() + "/SDCard"),
              (std::vector<std::string>{"KT_Way/Maps/TSTtab/sub/c.dat", "KT_Way/Maps/m.key",
                                        "KT_Way/TSTtab/a.dat", "KT_Way/TSTtab/b.dat"}));
    // One log line per moved file, in name order, with paths relative to the image folder.
    EXPECT_EQ(rig.session->LogText(),
              "搬移 \\KT_Way\\Maps\\TSTtab\\a.dat -> \\KT_Way\\TSTtab\\a.dat\r\n"
              "搬移 \\KT_Way\\Maps\\TSTtab\\b.dat -> \\KT_Way\\TSTtab\\b.dat\r\n");
    // Each moved file counts as an extracted file.
    EXPECT_EQ(rig.state.ExtractedFileCount, 2);
}

TEST_F(MoveTSTtabUpTest, RemovesTheEmptiedFolder) {
    MakeTree(root.path(), {"SDCard/KT_Way/Maps/TSTtab/a.dat"});
    EXPECT_EQ(MoveTSTtabUp(*rig.session), EntryReport::Continue);
    // Once its last file leaves, TSTtab is removed, and Maps shows up as an empty folder.
    EXPECT_EQ(TreeOf(root.path() + "/SDCard"),
              (std::vector<std::string>{"KT_Way/Maps/", "KT_Way/TSTtab/a.dat"}));
}

TEST_F(MoveTSTtabUpTest, DoesNothingWithoutATSTtabFolder) {
    MakeTree(root.path(), {"SDCard/KT_Way/Maps/m.key"});
    EXPECT_EQ(MoveTSTtabUp(*rig.session), EntryReport::Continue);
    EXPECT_EQ(TreeOf(root.path() + "/SDCard"), (std::vector<std::string>{"KT_Way/Maps/m.key"}));
    EXPECT_EQ(rig.session->LogText(), "");
}

TEST_F(MoveTSTtabUpTest, StopsAtTheFirstMoveOnceCancelled) {
    MakeTree(root.path(), {"SDCard/KT_Way/Maps/TSTtab/a.dat", "SDCard/KT_Way/Maps/TSTtab/b.dat"});
    {
        std::lock_guard guard(rig.state.workerLock);
        // The cancel event is created already signalled, under workerLock. Even so, the first move
        // happens before the cancel is noticed: a.dat moves and b.dat stays.
        rig.state.CancelEvent = platform::CreateEvent(platform::Event::ResetMode::Auto, true);
    }
    EXPECT_EQ(MoveTSTtabUp(*rig.session), EntryReport::Cancelled);
    EXPECT_EQ(TreeOf(root.path() + "/SDCard"),
              (std::vector<std::string>{"KT_Way/Maps/TSTtab/b.dat", "KT_Way/TSTtab/a.dat"}));
}

}  // namespace
