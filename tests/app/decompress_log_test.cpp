/*
 * Tests the 34-byte decompress log: its fixed byte layout, how WriteLog puts it at the root of the
 * extract drive, and how ReadLogDate and IsLogStale judge a file by calendar day only. The fixture
 * maps drive letter E to a temporary folder, so the wizard's "E:\" paths land on disk, and removes
 * the mapping after each test. The read tests reuse that fixture and run one table row per file
 * content, including a missing file.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/wizard_state.h"
#include "extract/decompress_log.h"
#include "platform/drive_map.h"
#include "support/named_case.h"
#include "support/test_folder.h"

namespace {

// Only the date and the hour vary. Minute, second, milliseconds and weekday are fixed, so two
// calls that differ only in hour show whether the hour takes part in the day comparison.
platform::SystemTime Day(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 9) {
    platform::SystemTime time;
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wDayOfWeek = 3;
    time.wHour = hour;
    time.wMinute = 30;
    time.wSecond = 15;
    time.wMilliseconds = 250;
    return time;
}

class DecompressLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetDrive('E', root.path());
        state.ExtractRoot = "E:\\";
    }
    void TearDown() override { platform::RemoveDrive('E'); }

    TestFolder root;
    WizardState state;
};

// The expected size is the sum of the three compared parts: a 16-byte head, the 8-byte "MapDate:"
// text, and a 10-byte tail (16 + 8 + 10 = 34).
TEST_F(DecompressLogTest, LayoutIsThirtyFourBytes) {
    const std::string bytes = EncodeDecompressLog(Day(2014, 3, 5), 2013, 4);
    ASSERT_EQ(bytes.size(), 34u);
    const unsigned char expectedHead[] = {0xDE, 0x07, 0x03, 0x00, 0x03, 0x00, 0x05, 0x00,
                                          0x09, 0x00, 0x1E, 0x00, 0x0F, 0x00, 0xFA, 0x00};
    EXPECT_EQ(bytes.substr(0, 16), std::string(reinterpret_cast<const char*>(expectedHead), 16));
    EXPECT_EQ(bytes.substr(16, 8), "MapDate:");
    const unsigned char expectedTail[] = {0xDD, 0x07, 0x00, 0x00, 0x2F,
                                          0x00, 0x04, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytes.substr(24), std::string(reinterpret_cast<const char*>(expectedTail), 10));
}

TEST_F(DecompressLogTest, WriteLogWritesTheLayoutIntoExtractRoot) {
    state.MapDateMajor = 2013;
    state.MapDateMinor = 4;
    WriteLog(state, 0, Day(2014, 3, 5));
    EXPECT_EQ(root.ReadFile("decompress_log.dat"), EncodeDecompressLog(Day(2014, 3, 5), 2013, 4));
}

// With 1 as the second argument the existing file is kept byte for byte. With 0, as in the test
// above, the log is written.
TEST_F(DecompressLogTest, WriteLogLeavesTodaysLogAlone) {
    root.WriteFile("decompress_log.dat", "old contents");
    WriteLog(state, 1, Day(2014, 3, 5));
    EXPECT_EQ(root.ReadFile("decompress_log.dat"), "old contents");
}

struct ReadCase : NamedCase {
    bool present;
    std::string contents;
    int logIsToday;
    bool stale;
};

class DecompressLogReadTest : public DecompressLogTest,
                              public ::testing::WithParamInterface<ReadCase> {};

// The log rows are written at other hours, while today is at 23:00, so every row must be judged by
// day alone. A missing file reads as 0 but is not stale, whereas an empty or cut file is both not
// today and stale.
TEST_P(DecompressLogReadTest, JudgesTheDateByDayOnly) {
    const ReadCase& c = GetParam();
    if (c.present) {
        root.WriteFile("decompress_log.dat", c.contents);
    }
    const platform::SystemTime today = Day(2014, 3, 5, 23);
    EXPECT_EQ(ReadLogDate(state, today), c.logIsToday);
    EXPECT_EQ(IsLogStale("E:\\", today), c.stale);
}

// Overwrites the 8 marker bytes at offset 16 with 8 other bytes and leaves the date head and the
// tail as they were.
std::string WithoutMarker(std::string bytes) {
    bytes.replace(16, 8, "NotADate");
    return bytes;
}

// Cut to its first 16 bytes, the log still counts as today, so only the head is needed for the
// date. Cut to 10 bytes, inside the head, it never counts as today and is stale.
INSTANTIATE_TEST_SUITE_P(
    Files, DecompressLogReadTest,
    ::testing::Values(
        ReadCase{"TodayAtAnotherHour", true, EncodeDecompressLog(Day(2014, 3, 5, 1), 2013, 4), 1,
                 false},
        ReadCase{"Yesterday", true, EncodeDecompressLog(Day(2014, 3, 4), 2013, 4), 0, true},
        ReadCase{"SameDayLastYear", true, EncodeDecompressLog(Day(2013, 3, 5), 2013, 4), 0, true},
        ReadCase{"WrongMarkerStillToday", true,
                 WithoutMarker(EncodeDecompressLog(Day(2014, 3, 5), 1, 2)), 1, false},
        ReadCase{"OnlyTheDatePart", true, EncodeDecompressLog(Day(2014, 3, 5), 0, 0).substr(0, 16),
                 1, false},
        ReadCase{"TenBytesNeverToday", true,
                 EncodeDecompressLog(Day(2014, 3, 5), 0, 0).substr(0, 10), 0, true},
        ReadCase{"EmptyFileIsStale", true, "", 0, true}, ReadCase{"NoFile", false, "", 0, false}),
    CaseName());

}  // namespace
