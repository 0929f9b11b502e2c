// The log lines of the extraction: one per file, one per move, the error line
// with its code text, and the pacing of the page's refresh notice.
#include "extract/archive_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/decompress_session.h"
#include "extract_test_support.h"
#include "support/named_case.h"

namespace {

using extracttest::SessionRig;

// A log code and the exact text ArchiveCodeText must return for it.
struct CodeCase {
    int code;
    const char* text;
};

class ArchiveCodeTextTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ArchiveCodeTextTest, GivesTheTableTextOrNothing) {
    EXPECT_EQ(ArchiveCodeText(GetParam().code), GetParam().text);
}

// Codes 1 to 10 and 255 have table text. The values next to the table (0, 11, 254) and a negative
// code give the empty string, so the table is not a range up to 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveCodeTextTest,
    ::testing::Values(CodeCase{1, "1L - WARNING"}, CodeCase{2, "2L - FATAL_ERROR"},
                      CodeCase{3, "3L - CRC_ERROR"}, CodeCase{4, "4L - LOCK_ERROR"},
                      CodeCase{5, "5L - WRITE_ERROR"}, CodeCase{6, "6L - OPEN_ERROR"},
                      CodeCase{7, "7L - USER_ERROR"}, CodeCase{8, "8L - MEMORY_ERROR"},
                      CodeCase{9, "9L - CREATE_ERROR"}, CodeCase{10, "10L - VOLUMECHK_ERROR"},
                      CodeCase{255, "255L - USER_BREAK"}, CodeCase{0, ""}, CodeCase{11, ""},
                      CodeCase{254, ""}, CodeCase{-1, ""}));

// The code and reason passed to ReportArchiveError, and the whole log text expected afterwards; an
// empty line means nothing may be written.
struct ErrorCase : NamedCase {
    int code;
    const char* reason;
    const char* line;
};

class ReportArchiveErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ReportArchiveErrorTest, AppendsTheLineAndRefreshesThePage) {
    SessionRig rig;
    ReportArchiveError(*rig.session, GetParam().code, GetParam().reason);
    EXPECT_EQ(rig.session->LogText(), GetParam().line);
    // One refresh notice when a line was appended and none when nothing was.
    EXPECT_EQ(rig.Count(kMsgLogRefresh), std::string(GetParam().line).empty() ? 0u : 1u);
}

// Code 10 always writes its own fixed reason and drops the one given. Other codes add the reason
// line only when it is not empty. A code outside the table still writes the block, with empty code
// text. Code 0 writes nothing even with a reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportArchiveErrorTest,
    ::testing::Values(
        ErrorCase{
            "VolumeCheckWithItsOwnReason", 10, "",
            "\r\n!!!!!!!\r\n錯誤代碼:10L - VOLUMECHK_ERROR\r\n錯誤原因:壓縮分割檔案大小檢驗錯誤"
            "\r\n解壓縮中止\r\n"},
        ErrorCase{
            "VolumeCheckIgnoresAGivenReason", 10, "other",
            "\r\n!!!!!!!\r\n錯誤代碼:10L - VOLUMECHK_ERROR\r\n錯誤原因:壓縮分割檔案大小檢驗錯誤"
            "\r\n解壓縮中止\r\n"},
        ErrorCase{"CodeWithoutReason", 3, "",
                  "\r\n!!!!!!!\r\n錯誤代碼:3L - CRC_ERROR\r\n解壓縮中止\r\n"},
        ErrorCase{"CodeWithReason", 9, "無法建立 a.txt",
                  "\r\n!!!!!!!\r\n錯誤代碼:9L - CREATE_ERROR\r\n錯誤原因:無法建立 a.txt\r\n"
                  "解壓縮中止\r\n"},
        ErrorCase{"UserBreak", 255, "",
                  "\r\n!!!!!!!\r\n錯誤代碼:255L - USER_BREAK\r\n解壓縮中止\r\n"},
        ErrorCase{"CodeOutsideTheTable", 42, "", "\r\n!!!!!!!\r\n錯誤代碼:\r\n解壓縮中止\r\n"},
        ErrorCase{"NoError", 0, "ignored", ""}),
    CaseName());

// The shown paths drop ExtractRoot plus "SDCard". The fourth argument, the old path, is shown
// before the arrow and the first, the new path, after it. A move also counts as a file.
TEST(ReportArchiveEntry, MoveFormShowsOldThenNewPathBelowTheCardImage) {
    SessionRig rig;
    rig.state.ExtractRoot = "C:\\Program Files\\Q\\更新精靈\\";
    const std::string image = rig.state.ExtractRoot + "SDCard";
    EXPECT_EQ(ReportArchiveEntry(*rig.session, image + "\\A\\TSTtab\\x.dat", false,
                                 image + "\\A\\Maps\\TSTtab\\x.dat", nullptr),
              EntryReport::Continue);
    // Example: image + "\\A\\Maps\\TSTtab\\x.dat" loses its image prefix and shows as
    // "\\A\\Maps\\TSTtab\\x.dat" on the left.
    EXPECT_EQ(rig.session->LogText(), "搬移 \\A\\Maps\\TSTtab\\x.dat -> \\A\\TSTtab\\x.dat\r\n");
    EXPECT_EQ(rig.state.ExtractedFileCount, 1);
}

TEST(ReportArchiveEntry, ExtractionFormShowsThePathAndCountsTheFile) {
    SessionRig rig;
    rig.state.ExtractRoot = "Z:\\tmp\\更新精靈\\";
    const std::string image = rig.state.ExtractRoot + "SDCard";
    ReportArchiveEntry(*rig.session, image + "\\KT_Way\\Maps\\a.key", true, std::nullopt, nullptr);
    ReportArchiveEntry(*rig.session, image + "\\b.txt", true, std::nullopt, nullptr);
    // A path no longer than the card image's folder shows as empty.
    ReportArchiveEntry(*rig.session, "Z:\\x", true, std::nullopt, nullptr);
    EXPECT_EQ(rig.session->LogText(),
              "解壓縮 \\KT_Way\\Maps\\a.key\r\n解壓縮 \\b.txt\r\n解壓縮 \r\n");
    // Every call counts, the one with the empty shown path included.
    EXPECT_EQ(rig.state.ExtractedFileCount, 3);
}

TEST(ReportArchiveEntry, AnswersCancelledOnceTheCancelEventIsSetAndStillLogsTheLine) {
    SessionRig rig;
    // An auto-reset event, so a wait that consumed the signal would let the next entry continue;
    // the two Cancelled answers below show that no entry consumes it.
    const platform::EventHandle cancel = platform::CreateEvent(platform::Event::ResetMode::Auto);
    EXPECT_EQ(ReportArchiveEntry(*rig.session, "x", true, std::nullopt, cancel),
              EntryReport::Continue);
    cancel->Set();
    EXPECT_EQ(ReportArchiveEntry(*rig.session, "y", true, std::nullopt, cancel),
              EntryReport::Cancelled);
    // The test does not consume the event: every later entry sees it too.
    EXPECT_EQ(ReportArchiveEntry(*rig.session, "z", true, std::nullopt, cancel),
              EntryReport::Cancelled);
    // The page's own thread passes no event and is never cancelled.
    EXPECT_EQ(ReportArchiveEntry(*rig.session, "w", false, "v", nullptr), EntryReport::Continue);
    // Cancelled entries are still counted, as well as logged: four calls, four files.
    EXPECT_EQ(rig.state.ExtractedFileCount, 4);
}

// The clock reading for each entry in turn, and the number of refresh notices expected over all of
// them.
struct PacingCase : NamedCase {
    std::vector<uint32_t> ticks;
    size_t notices;
};

class RefreshPacingTest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(RefreshPacingTest, PostsWhenMoreThanASecondHasPassed) {
    std::vector<uint32_t> ticks = GetParam().ticks;
    size_t next = 0;
    // Each clock read returns the next tick. Once the list is used up it keeps returning the last
    // one, so extra reads per entry cannot run past the end.
    SessionRig rig([&ticks, &next] { return ticks[std::min(next++, ticks.size() - 1)]; });
    for (size_t i = 0; i < ticks.size(); ++i) {
        ReportArchiveEntry(*rig.session, "x", true, std::nullopt, nullptr);
    }
    EXPECT_EQ(rig.Count(kMsgLogRefresh), GetParam().notices);
}

// Tick for entry i is 50000 + i*3/5 in integer arithmetic. The last entry, 4999, reads 50000 +
// 2999 = 52999, so the entries span just under three seconds.
std::vector<uint32_t> FiveThousandEntriesInThreeSeconds() {
    std::vector<uint32_t> ticks;
    for (uint32_t i = 0; i < 5000; ++i) {
        ticks.push_back(50000 + i * 3 / 5);
    }
    return ticks;
}

// The last post time starts at 0, so ticks 0, 500 and 1000 post nothing. Strictly more than 1000
// ms is needed: 1001 posts, 2001 is only 1000 later, 2002 posts. Across the wrap the unsigned
// difference is taken: 0x100 - 0xFFFFFF00 is 0x200 (512, no post), 0x400 - 0xFFFFFF00 is 0x500
// (1280, posts). With five thousand entries, posts fall at 50000, 51001 and 52002.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshPacingTest,
    ::testing::Values(PacingCase{"NotWithinTheFirstSecondOfTheCounter", {0, 500, 1000}, 0},
                      PacingCase{"ExactlyOneSecondIsNotEnough", {0, 1000, 1001, 2001, 2002}, 2},
                      PacingCase{"AcrossTheCounterWrap", {0xFFFFFF00u, 0x100u, 0x400u}, 2},
                      PacingCase{"FiveThousandEntriesInThreeSeconds",
                                 FiveThousandEntriesInThreeSeconds(), 3}),
    CaseName());

}  // namespace
