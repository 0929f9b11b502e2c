// Volume naming and the volume-set size rule.
#include "extract/volume_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract_test_support.h"
#include "support/named_case.h"
#include "support/test_folder.h"

namespace {

using extracttest::Windows;
using extracttest::WriteAll;

// `next` is the expected following volume name; an empty one means the name has no successor under
// that rule.
struct NameCase {
    const char* name;
    bool newNumbering;
    const char* next;
};

class NextVolumeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NextVolumeNameTest, FollowsTheNumberingRule) {
    EXPECT_EQ(NextVolumeName(GetParam().name, GetParam().newNumbering), GetParam().next);
}

// The new rule increments the digits after ".part" and keeps their width unless they overflow (09
// to 10, 99 to 100). It keeps the name's case and always gives ".rar". The old rule goes .rar,
// .r00 up to .r99, then .s00, and ends at .z99.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextVolumeNameTest,
    ::testing::Values(NameCase{"E:\\dl\\MAP.part1.rar", true, "E:\\dl\\MAP.part2.rar"},
                      NameCase{"MAP.PART1.RAR", true, "MAP.PART2.RAR"},
                      NameCase{"MAP.part9.rar", true, "MAP.part10.rar"},
                      NameCase{"MAP.part01.rar", true, "MAP.part02.rar"},
                      NameCase{"MAP.part09.rar", true, "MAP.part10.rar"},
                      NameCase{"MAP.part99.rar", true, "MAP.part100.rar"},
                      NameCase{"MAP2014.part1.rar", true, "MAP2014.part2.rar"},
                      NameCase{"SETUP.part1.exe", true, "SETUP.part2.rar"},
                      NameCase{"MAP.rar", true, ""}, NameCase{"E:\\v1.2\\MAP", true, ""},
                      NameCase{"MAP.rar", false, "MAP.r00"}, NameCase{"MAP.RAR", false, "MAP.r00"},
                      NameCase{"MAP.r00", false, "MAP.r01"}, NameCase{"MAP.r09", false, "MAP.r10"},
                      NameCase{"MAP.r99", false, "MAP.s00"}, NameCase{"MAP.z99", false, ""},
                      NameCase{"MAP.txt", false, ""}));

// Volume sizes in volume order, with the result the size rule must give.
struct SizeCase : NamedCase {
    std::vector<uint64_t> sizes;
    bool pass;
};

class VolumeSizeRuleTest : public ::testing::TestWithParam<SizeCase> {};

// Per the cases, the next-to-last volume must equal the first and the last must not be larger.
// With two volumes the first is the next-to-last, and earlier middle volumes are never checked.
TEST_P(VolumeSizeRuleTest, ComparesTheFirstNextToLastAndLastVolumes) {
    EXPECT_EQ(VolumeSizesPass(GetParam().sizes), GetParam().pass);
}

// The same rule on real files, found by the naming rule from the first volume.
TEST_P(VolumeSizeRuleTest, HoldsForVolumeFilesOnDisk) {
    TestFolder folder;
    const std::vector<uint64_t>& sizes = GetParam().sizes;
    // Each volume is filled with sizes[i] bytes, so its file size is exactly the listed size.
    for (size_t i = 0; i < sizes.size(); ++i) {
        WriteAll(folder.path() + "/set.part" + std::to_string(i + 1) + ".rar",
                 std::string(sizes[i], 'v'));
    }
    const std::string first = Windows(folder.path() + "/set.part1.rar");
    // Checks that every volume was found first, so the size result is judged on the whole set.
    EXPECT_EQ(FindVolumeFiles(first, true).size(), sizes.size());
    EXPECT_EQ(CheckVolumeSetSizes(first, true), GetParam().pass);
}

INSTANTIATE_TEST_SUITE_P(Cases, VolumeSizeRuleTest,
                         ::testing::Values(SizeCase{"Equal_Equal_Smaller", {100, 100, 40}, true},
                                           SizeCase{"Smaller_Smaller", {100, 90, 40}, false},
                                           SizeCase{"Equal_Larger", {100, 100, 120}, false},
                                           SizeCase{"OneVolume", {100}, true},
                                           SizeCase{"SecondSmaller", {100, 40}, true},
                                           SizeCase{"SecondLarger", {100, 120}, false},
                                           SizeCase{"MiddleNotCompared", {100, 70, 100, 100}, true},
                                           SizeCase{"AllEqual", {100, 100, 100}, true}),
                         CaseName());

// part3 is missing, so part4 is never reached. The second name keeps the case of the given name,
// not of the file on disk.
TEST(FindVolumeFiles, LooksUpNamesIgnoringCaseAndStopsAtTheFirstGap) {
    TestFolder folder;
    WriteAll(folder.path() + "/map.part1.rar", "1");
    WriteAll(folder.path() + "/Map.Part2.RAR", "2");
    WriteAll(folder.path() + "/map.part4.rar", "4");
    const std::vector<std::string> volumes =
        FindVolumeFiles(Windows(folder.path()) + "\\MAP.PART1.RAR", true);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[1], Windows(folder.path()) + "\\MAP.PART2.RAR");
}

// The old rule walks .rar, .r00, .r01. The new rule gives "old.rar" no next name, so only the
// first file counts.
TEST(FindVolumeFiles, RunsTheOldNumberingFromRarToR00) {
    TestFolder folder;
    for (const char* name : {"/old.rar", "/old.r00", "/old.r01"}) {
        WriteAll(folder.path() + name, "x");
    }
    EXPECT_EQ(FindVolumeFiles(Windows(folder.path() + "/old.rar"), false).size(), 3u);
    // The same files read by the new rule are one archive.
    EXPECT_EQ(FindVolumeFiles(Windows(folder.path() + "/old.rar"), true).size(), 1u);
}

// With no first volume on disk the check fails rather than passing an empty set.
TEST(CheckVolumeSetSizes, FailsWhenTheFirstVolumeIsMissing) {
    TestFolder folder;
    EXPECT_FALSE(CheckVolumeSetSizes(Windows(folder.path() + "/none.part1.rar"), true));
}

}  // namespace
