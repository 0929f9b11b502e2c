// Archives made by the RAR tool (RAR 4 and 5, compressed, volume sets, Unicode
// names, links, a self-extracting program, a password): the driver writes what
// libarchive alone reads from them; the ones holding a link and the
// password-protected one fail cleanly with a log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "extract/decompress_session.h"
#include "extract/extract_archive.h"
#include "extract/volume_set.h"
#include "extract_test_support.h"
#include "libarchive_readback.h"
#include "platform/paths.h"
#include "support/named_case.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using extracttest::ReadAll;
using extracttest::SessionRig;
using extracttest::Windows;
using extracttest::WindowsFolder;

// Fixture folder with a trailing slash, so each case's file name is appended to it directly.
const std::string kFixtures = std::string(QUORVA_FIXTURES_DIR) + "/rar/";

// One fixture archive. The test expects the first file plus the volumes found from it to number
// exactly `volumes`.
struct RealCase : NamedCase {
    const char* file;
    // True selects the .partN.rar volume naming, false the .rar, .r00, .r01 naming. The
    // self-extracting .exe has no .partN in its name, so it is found as a set of one.
    bool newNumbering;
    size_t volumes;
    size_t files;  // file entries, each with its log line
};

class RealArchiveTest : public ::testing::TestWithParam<RealCase> {};

// libarchive's own read of the same volumes is the reference. Every entry it reports must exist
// below SDCard, as a folder or with identical bytes.
TEST_P(RealArchiveTest, WritesWhatLibarchiveAloneReads) {
    const RealCase& c = GetParam();
    // Volume discovery works on Windows-style paths. Each result is turned back into a native
    // path, because libarchive opens the files directly.
    const std::vector<std::string> volumes =
        FindVolumeFiles(Windows(kFixtures + c.file), c.newNumbering);
    // Stops here if discovery found a different set, since the reference would then be read from
    // other volumes than the driver uses.
    ASSERT_EQ(volumes.size(), c.volumes);
    std::vector<std::string> linuxVolumes;
    for (size_t i = 0; i < volumes.size(); ++i) {
        linuxVolumes.push_back(platform::ToNativePath(volumes[i]).path);
    }
    const rarfixture::ReadBackResult expected = rarfixture::ReadBackWithLibarchive(linuxVolumes);
    ASSERT_TRUE(expected.opened) << expected.error;

    TestFolder root;
    SessionRig rig;
    // The destination is ExtractRoot plus "SDCard\\", so everything lands in root/SDCard. The
    // session log is printed if the outcome differs.
    rig.state.ExtractRoot = WindowsFolder(root.path());
    EXPECT_EQ(ExtractArchiveTo(*rig.session, rig.state.ExtractRoot + "SDCard\\",
                               Windows(kFixtures + c.file)),
              ExtractOutcome::Succeeded)
        << rig.session->LogText();
    EXPECT_EQ(rig.state.ExtractedFileCount, static_cast<int>(c.files));

    // Counts the compared entries so the final check fails if libarchive reported none, which
    // would let the loop pass without comparing anything.
    size_t checked = 0;
    for (const rarfixture::ReadBackEntry& entry : expected.entries) {
        const fs::path out = fs::path(root.path()) / "SDCard" / entry.name;
        if (entry.isDirectory) {
            EXPECT_TRUE(fs::is_directory(out)) << entry.name;
        } else {
            // Without complete data from libarchive there is nothing to compare the written file
            // against, so the test stops here.
            ASSERT_TRUE(entry.dataComplete) << entry.name << ": " << entry.error;
            EXPECT_EQ(ReadAll(out.string()), entry.data) << entry.name;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

// For example, the eight-volume RAR 5 set must be found as 8 volumes and yield 2 extracted files.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RealArchiveTest,
    ::testing::Values(
        RealCase{"Rar4VolumeSet", "test_rar_multivolume_single_file.part1.rar", true, 3, 1},
        RealCase{"Rar5Stored", "test_read_format_rar5_stored.rar", true, 1, 1},
        RealCase{"Rar5Compressed", "test_read_format_rar5_compressed.rar", true, 1, 1},
        RealCase{"Rar5VolumeSetOfEight", "test_read_format_rar5_multiarchive.part01.rar", true, 8,
                 2},
        RealCase{"Rar5SelfExtracting", "test_read_format_rar5_sfx.exe", true, 1, 1}),
    CaseName());

// `extracted` lists the entries written before extraction reaches `link`, with '\\' separators as
// in the log. `link` is the entry where it stops.
struct RealLinkCase : NamedCase {
    const char* file;
    std::vector<std::string> extracted;  // as the log names them, before the link
    std::string link;
};

class RealArchiveWithALinkTest : public ::testing::TestWithParam<RealLinkCase> {};

TEST_P(RealArchiveWithALinkTest, StopsAtTheLinkWithoutMakingIt) {
    const RealLinkCase& c = GetParam();
    TestFolder root;
    SessionRig rig;
    rig.state.ExtractRoot = WindowsFolder(root.path());
    EXPECT_EQ(ExtractArchiveTo(*rig.session, rig.state.ExtractRoot + "SDCard\\",
                               Windows(kFixtures + c.file)),
              ExtractOutcome::Failed);
    // Builds the exact expected log. There is one CRLF-ended line per extracted entry, then the
    // error block with code 2L and a reason saying the link's path would write outside the
    // extraction folder.
    std::string log;
    for (const std::string& name : c.extracted) {
        log += "解壓縮 \\" + name + "\r\n";
    }
    log += "\r\n!!!!!!!\r\n錯誤代碼:2L - FATAL_ERROR\r\n錯誤原因:" + c.link +
           " 的路徑會寫到解壓縮目錄之外，未解壓縮\r\n解壓縮中止\r\n";
    EXPECT_EQ(rig.session->LogText(), log);
    // Turns a log-style name into its path below root/SDCard by swapping '\\' for '/'.
    const auto below = [&root](std::string name) {
        std::replace(name.begin(), name.end(), '\\', '/');
        return fs::path(root.path()) / "SDCard" / name;
    };
    for (const std::string& name : c.extracted) {
        // symlink_status keeps a link at this name from passing as a regular file through its
        // target.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(below(name)))) << name;
    }
    // symlink_status makes even a dangling link count as existing, so no link may have been
    // created at all.
    EXPECT_FALSE(fs::exists(fs::symlink_status(below(c.link)))) << c.link;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RealArchiveWithALinkTest,
    ::testing::Values(RealLinkCase{"Rar4FilesFoldersAndLink",
                                   "test_read_format_rar.rar",
                                   {"test.txt"},
                                   "testlink"},
                      RealLinkCase{"Rar4UnicodeNames",
                                   "test_read_format_rar_unicode.rar",
                                   {"表だよ\\新しいフォルダ\\新規テキスト ドキュメント.txt",
                                    "表だよ\\漢字長いファイル名long-filename-in-漢字.txt"},
                                   "表だよ\\ファイル"}),
    CaseName());

// Extraction runs in entry order. a.txt is written and logged before b.txt ends it, so a partial
// result is expected on disk.
TEST(RealArchive, PasswordProtectedDataFailsWithALogLineNamingTheEntry) {
    TestFolder root;
    SessionRig rig;
    rig.state.ExtractRoot = WindowsFolder(root.path());
    EXPECT_EQ(ExtractArchiveTo(*rig.session, rig.state.ExtractRoot + "SDCard\\",
                               Windows(kFixtures + "test_read_format_rar4_encrypted.rar")),
              ExtractOutcome::Failed);
    // a.txt is stored without a password; b.txt is the first that has one.
    EXPECT_EQ(rig.session->LogText(),
              "解壓縮 \\a.txt\r\n\r\n!!!!!!!\r\n錯誤代碼:2L - FATAL_ERROR\r\n"
              "錯誤原因:b.txt 有密碼保護，無法解壓縮\r\n解壓縮中止\r\n");
    EXPECT_EQ(ReadAll(root.path() + "/SDCard/a.txt"), "This is from a.txt");
    EXPECT_FALSE(fs::exists(root.path() + "/SDCard/b.txt"));
}

}  // namespace
