/*
 * Tests FindFiles, which lists the entries matching a wildcard pattern on a mapped drive into a
 * vector, and the sizes and attributes each FindData carries. The Enumeration fixture builds a
 * Maps folder on drive E with mixed-case names, a hidden dot file, a read-only file and a
 * subfolder. It also maps an empty folder to drive F and gives drive Q no folder. A table of
 * patterns fixes which names come back and in what order. Further tests check attributes, symbolic
 * links, case-insensitive ordering and sizes above four gigabytes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/win_error.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

using platform::FindData;

// Keeps only the names, in the returned order, for comparison with expected lists.
std::vector<std::string> Names(const std::vector<FindData>& entries) {
    std::vector<std::string> names;
    for (const FindData& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

// Returns the first entry with exactly this name, or nullptr; the pointer stays valid only while
// the vector is unchanged.
const FindData* Entry(const std::vector<FindData>& entries, const std::string& name) {
    for (const FindData& entry : entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// Drive E holds a "Maps" folder as a navigation card would, drive F is empty.
class Enumeration : public testing::Test {
  protected:
    void SetUp() override {
        folder_.WriteFile("card/Maps/ABC.hdr", "12345");
        folder_.WriteFile("card/Maps/def.HDR", "");
        folder_.WriteFile("card/Maps/TW01VR_HD.pak", "pak");
        folder_.WriteFile("card/Maps/readme.txt", "text");
        folder_.WriteFile("card/Maps/x.key", "k");
        folder_.WriteFile("card/Maps/.hidden", "h");
        folder_.WriteFile("card/Maps/ro.dat", "read only");
        // ro.dat gets 0444 after its content is written, so it reports as read-only.
        ASSERT_EQ(chmod((folder_.path() + "/card/Maps/ro.dat").c_str(), 0444), 0);
        folder_.MakeFolder("card/Maps/Sub");
        folder_.MakeFolder("empty");
    }

    TestFolder folder_;
    ScopedDrive card_{'E', folder_.path() + "/card"};
    ScopedDrive empty_{'F', folder_.path() + "/empty"};
    ScopedDrive unknown_{'Q', std::nullopt};
};

struct ListCase : NamedCase {
    const char* pattern;
    uint32_t error;
    std::vector<std::string> names;
};

class Listings : public Enumeration, public testing::WithParamInterface<ListCase> {};

TEST_P(Listings, ListMatchingEntriesInOrder) {
    const ListCase& c = GetParam();
    // The vector starts with a stale entry, so every case also shows that FindFiles clears it, on
    // success and on failure alike.
    std::vector<FindData> entries{FindData{"stale", 0, 0}};
    EXPECT_EQ(platform::FindFiles(c.pattern, entries), c.error);
    EXPECT_EQ(Names(entries), c.names);
}

// Matching ignores the case of both folder and pattern. *.* matches every name, including . and ..
// in a subfolder but not at a drive root. A plain name lists only that entry, in its on-disk
// spelling. No match gives file-not-found, while a missing folder, a file used as a folder or an
// unknown drive gives path-not-found. A pattern ending in a separator matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Listings,
    testing::Values(
        ListCase{"Extension", "E:\\Maps\\*.hdr", 0, {"ABC.hdr", "def.HDR"}},
        ListCase{"IgnoresCaseOfFolderAndPattern", "e:\\maps\\*.HDR", 0, {"ABC.hdr", "def.HDR"}},
        ListCase{"Suffix", "E:\\Maps\\*VR_HD.pak", 0, {"TW01VR_HD.pak"}},
        ListCase{"QuestionMark", "E:\\Maps\\?.key", 0, {"x.key"}},
        ListCase{"SeparatorsMixedAndDoubled", "E:/Maps//*.key", 0, {"x.key"}},
        ListCase{"Everything",
                 "E:\\Maps\\*.*",
                 0,
                 {".", "..", ".hidden", "ABC.hdr", "def.HDR", "readme.txt", "ro.dat", "Sub",
                  "TW01VR_HD.pak", "x.key"}},
        ListCase{"StarAlone", "E:\\Maps\\Sub\\*", 0, {".", ".."}},
        ListCase{"EmptySubFolderHasDots", "E:\\Maps\\Sub\\*.*", 0, {".", ".."}},
        ListCase{"PlainName", "E:\\MAPS", 0, {"Maps"}},
        ListCase{"DriveRootHasNoDots", "E:\\*.*", 0, {"Maps"}},
        ListCase{"DriveWithoutSeparator", "E:*", 0, {"Maps"}},
        ListCase{"RootReachedThroughDotDot", "E:\\Maps\\..\\*.*", 0, {"Maps"}},
        ListCase{"NoMatch", "E:\\Maps\\*.zip", platform::kErrorFileNotFound, {}},
        ListCase{"EmptyDriveRoot", "F:\\*.*", platform::kErrorFileNotFound, {}},
        ListCase{"MissingFolder", "E:\\Nope\\*.*", platform::kErrorPathNotFound, {}},
        ListCase{"FileAsFolder", "E:\\Maps\\x.key\\*.*", platform::kErrorPathNotFound, {}},
        ListCase{"UnknownDrive", "Q:\\*.*", platform::kErrorPathNotFound, {}},
        ListCase{"NothingAfterSeparator", "E:\\Maps\\", platform::kErrorFileNotFound, {}}),
    CaseName());

TEST_F(Enumeration, EntriesCarryTheirAttributesAndSizes) {
    std::vector<FindData> entries;
    ASSERT_EQ(platform::FindFiles("E:\\Maps\\*.*", entries), 0u);

    struct Expected {
        const char* name;
        uint32_t set;
        uint32_t clear;
        uint64_t size;
    };
    using namespace platform;
    // Each row names the bits that must be set, the bits that must be clear and the size. ABC.hdr
    // shows that an ordinary file reports Archive, ro.dat's 0444 gives ReadOnly and .hidden's
    // leading dot gives Hidden.
    for (const Expected& e : {
             Expected{".", kAttributeDirectory, kAttributeHidden | kAttributeReadOnly, 0},
             Expected{"..", kAttributeDirectory, kAttributeHidden | kAttributeReadOnly, 0},
             Expected{"Sub", kAttributeDirectory, kAttributeHidden | kAttributeReadOnly, 0},
             Expected{".hidden", kAttributeHidden, kAttributeDirectory | kAttributeReadOnly, 1},
             Expected{"ro.dat", kAttributeReadOnly, kAttributeDirectory | kAttributeHidden, 9},
             Expected{"ABC.hdr", kAttributeArchive,
                      kAttributeDirectory | kAttributeHidden | kAttributeReadOnly, 5},
         }) {
        const FindData* entry = Entry(entries, e.name);
        ASSERT_NE(entry, nullptr) << e.name;
        EXPECT_EQ(entry->attributes & e.set, e.set) << e.name;
        EXPECT_EQ(entry->attributes & e.clear, 0u) << e.name;
        EXPECT_EQ(entry->IsDirectory(), (e.set & kAttributeDirectory) != 0) << e.name;
        EXPECT_EQ(entry->size, e.size) << e.name;
    }
}

TEST_F(Enumeration, SymbolicLinksAreMarkedAndReportTheirTarget) {
    const std::string maps = folder_.path() + "/card/Maps";
    ASSERT_EQ(symlink("Sub", (maps + "/LinkToSub").c_str()), 0);
    ASSERT_EQ(symlink("ABC.hdr", (maps + "/LinkToFile").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (maps + "/Dangling").c_str()), 0);
    std::vector<FindData> entries;
    ASSERT_EQ(platform::FindFiles("E:\\Maps\\*.*", entries), 0u);

    // Links are followed for the directory flag and the size, so LinkToFile reports ABC.hdr's 5
    // bytes. Every link, dangling or not, carries the reparse-point bit, and the plain file does
    // not.
    const FindData* toSub = Entry(entries, "LinkToSub");
    const FindData* toFile = Entry(entries, "LinkToFile");
    const FindData* dangling = Entry(entries, "Dangling");
    ASSERT_NE(toSub, nullptr);
    ASSERT_NE(toFile, nullptr);
    ASSERT_NE(dangling, nullptr);
    EXPECT_TRUE(toSub->IsDirectory());
    EXPECT_FALSE(toFile->IsDirectory());
    EXPECT_EQ(toFile->size, 5u);
    EXPECT_FALSE(dangling->IsDirectory());
    for (const FindData* link : {toSub, toFile, dangling}) {
        EXPECT_NE(link->attributes & platform::kAttributeReparsePoint, 0u) << link->name;
    }
    EXPECT_EQ(Entry(entries, "ABC.hdr")->attributes & platform::kAttributeReparsePoint, 0u);
}

TEST_F(Enumeration, OrderIgnoresCaseLikeNtfs) {
    // NTFS sorts by the upper-case form, so '_' (after 'Z') follows the letters.
    for (const char* name : {"b.dat", "A_c.dat", "aZc.dat", "a.dat", "B.DAT1"}) {
        folder_.WriteFile(std::string("order/") + name, "");
    }
    std::vector<FindData> entries;
    ScopedDrive order('G', folder_.path() + "/order");
    // Upper-casing gives A.DAT, AZC.DAT and A_C.DAT, and '.' sorts before 'Z', which sorts before
    // '_'. B.DAT sorts before B.DAT1 because it is a prefix of it.
    ASSERT_EQ(platform::FindFiles("G:\\*", entries), 0u);
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{"a.dat", "aZc.dat", "A_c.dat", "b.dat", "B.DAT1"}));
}

TEST_F(Enumeration, SizesBeyondFourGigabytes) {
    const std::string path = folder_.path() + "/card/Maps/big.img";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    constexpr uint64_t kFiveGiB = 5ull << 30;
    // ftruncate extends the file to 5 GiB without writing its bytes, so FindFiles, GetFileSize and
    // File::Size must each carry the full 64-bit value.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kFiveGiB)), 0);
    close(fd);

    std::vector<FindData> entries;
    ASSERT_EQ(platform::FindFiles("E:\\Maps\\*.img", entries), 0u);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, kFiveGiB);

    uint64_t size = 0;
    ASSERT_EQ(platform::GetFileSize("E:\\Maps\\BIG.IMG", size), 0u);
    EXPECT_EQ(size, kFiveGiB);

    platform::File file;
    ASSERT_EQ(file.Open("E:\\Maps\\big.img", platform::File::Mode::Read), 0u);
    uint64_t openSize = 0;
    ASSERT_EQ(file.Size(openSize), 0u);
    EXPECT_EQ(openSize, kFiveGiB);
    // Reading near the end needs a 64-bit position.
    ASSERT_EQ(file.Seek(kFiveGiB - 2), 0u);
    // The buffer is prefilled with ones, so the two zero bytes read from the extended region stand
    // out; only 2 of the 8 requested bytes lie before the end.
    char tail[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    size_t done = 0;
    ASSERT_EQ(file.Read(tail, sizeof tail, done), 0u);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(tail[1], 0);
}

}  // namespace
