/*
 * Tests the drive list parser, which turns "L:=/folder;..." text into removable mappings, and the
 * process-wide drive table: setting, finding and removing drives, refusing characters that are not
 * letters, listing in letter order, reset, and loading from QUORVA_DRIVES. ScopedDrive gives each
 * letter the test touches its mapping back when the test ends.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/scoped_environment.h"

namespace {

using platform::DriveKind;
using platform::DriveMapping;

struct DriveListCase : NamedCase {
    const char* text;
    std::vector<std::pair<char, std::string>> expected;
};

class DriveListParsing : public testing::TestWithParam<DriveListCase> {};

// Every parsed entry must be removable, and the letter-folder pairs must match the expected list
// in order.
TEST_P(DriveListParsing, KeepsWellFormedEntriesOnly) {
    const DriveListCase& c = GetParam();
    const std::vector<DriveMapping> parsed = platform::ParseDriveList(c.text);
    std::vector<std::pair<char, std::string>> got;
    for (const DriveMapping& mapping : parsed) {
        got.emplace_back(mapping.letter, mapping.folder);
        EXPECT_EQ(mapping.kind, DriveKind::Removable) << mapping.letter;
    }
    EXPECT_EQ(got, c.expected);
}

// These cases show the parser's rules. Letters are upper-cased, trailing slashes are dropped, and
// "/" becomes "". Spaces around an entry are trimmed while spaces inside a folder name are kept.
// Relative or empty folders are rejected, and a malformed entry is skipped without dropping the
// good ones next to it.
INSTANTIATE_TEST_SUITE_P(
    Entries, DriveListParsing,
    testing::Values(
        DriveListCase{"Single", "E:=/media/card", {{'E', "/media/card"}}},
        DriveListCase{"TwoWithLowerLetter", "e:=/a;F:=/b/", {{'E', "/a"}, {'F', "/b"}}},
        DriveListCase{"Empty", "", {}}, DriveListCase{"StraySeparators", ";;E:=/a;", {{'E', "/a"}}},
        DriveListCase{"RootFolder", "G:=/", {{'G', ""}}},
        DriveListCase{"DoubledTrailingSlash", "H:=/mnt/x//", {{'H', "/mnt/x"}}},
        DriveListCase{"SpacesAroundEntries", " E:=/a ; F:=/b", {{'E', "/a"}, {'F', "/b"}}},
        DriveListCase{"FolderWithSpace", "E:=/media/my card", {{'E', "/media/my card"}}},
        DriveListCase{"NoColon", "E=/a", {}}, DriveListCase{"NoEquals", "E:/a", {}},
        DriveListCase{"TwoLetters", "EE:=/a", {}}, DriveListCase{"DigitLetter", "1:=/a", {}},
        DriveListCase{"NoFolder", "E:=", {}}, DriveListCase{"RelativeFolder", "E:=media/card", {}},
        DriveListCase{"MalformedBesideGood", "garbage;F:=/ok;:=/x", {{'F', "/ok"}}}),
    CaseName());

TEST(DriveTable, SetFindAndRemoveADrive) {
    // With nullopt, Q starts out unmapped, as the next check confirms; its earlier state comes
    // back at scope end.
    ScopedDrive keepQ('Q', std::nullopt);
    EXPECT_FALSE(platform::FindDrive('Q'));

    // A lower-case letter and a trailing slash are both normalised: the drive is stored as Q with
    // folder /tmp/somewhere.
    platform::SetDrive('q', "/tmp/somewhere/", DriveKind::Fixed);
    const auto found = platform::FindDrive('Q');
    ASSERT_TRUE(found);
    EXPECT_EQ(found->letter, 'Q');
    EXPECT_EQ(found->folder, "/tmp/somewhere");
    EXPECT_EQ(found->kind, DriveKind::Fixed);
    EXPECT_TRUE(platform::FindDrive('q')) << "letters are found in either case";

    platform::RemoveDrive('Q');
    EXPECT_FALSE(platform::FindDrive('Q'));
}

// Neither '1' nor ':' may add an entry, so the size of the table does not change.
TEST(DriveTable, RefusesCharactersThatAreNoDriveLetter) {
    const size_t before = platform::MappedDrives().size();
    platform::SetDrive('1', "/tmp");
    platform::SetDrive(':', "/tmp");
    EXPECT_EQ(platform::MappedDrives().size(), before);
}

TEST(DriveTable, ListsDrivesInLetterOrderAndResetKeepsOnlyZ) {
    ScopedDrive keepF('F', "/tmp/f");
    ScopedDrive keepD('D', "/tmp/d");
    const std::vector<DriveMapping> drives = platform::MappedDrives();
    // At least three drives are expected: D, F and Z, which the reset below shows is always kept.
    // The strictly increasing order also rules out duplicate letters.
    ASSERT_GE(drives.size(), 3u);
    for (size_t i = 1; i < drives.size(); ++i) {
        EXPECT_LT(drives[i - 1].letter, drives[i].letter);
    }

    // ResetDrives forgets every drive; the scoped drives put theirs back afterwards.
    platform::ResetDrives();
    const std::vector<DriveMapping> after = platform::MappedDrives();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].letter, 'Z');
    // Z maps to "", the same form that "/" parses to.
    EXPECT_EQ(after[0].folder, "");
    EXPECT_EQ(after[0].kind, DriveKind::Fixed);
}

TEST(DriveTable, LoadsRemovableDrivesFromTheEnvironment) {
    ScopedDrive keepK('K', std::nullopt);
    ScopedDrive keepL('L', std::nullopt);
    // The "bad" entry is skipped, and "l:=/tmp/card-l/" is stored as L with no trailing slash.
    ScopedEnvironment drives("QUORVA_DRIVES", "K:=/tmp/card-k;bad;l:=/tmp/card-l/");
    platform::LoadDrivesFromEnvironment();

    const auto k = platform::FindDrive('K');
    const auto l = platform::FindDrive('L');
    ASSERT_TRUE(k);
    ASSERT_TRUE(l);
    EXPECT_EQ(k->folder, "/tmp/card-k");
    EXPECT_EQ(l->folder, "/tmp/card-l");
    EXPECT_EQ(k->kind, DriveKind::Removable);
}

TEST(DriveTable, NoEnvironmentVariableChangesNothing) {
    // With nullopt the variable is unset, so loading must leave the table as it was.
    ScopedEnvironment drives("QUORVA_DRIVES", std::nullopt);
    const size_t before = platform::MappedDrives().size();
    platform::LoadDrivesFromEnvironment();
    EXPECT_EQ(platform::MappedDrives().size(), before);
}

}  // namespace
