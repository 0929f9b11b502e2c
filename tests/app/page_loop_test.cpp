/*
 * Tests the wizard's page loop and the page table behind it. ScriptedPages stands in for the page
 * factory: RunPageLoop calls RunPage with a page id and a shared rectangle, and the scripted
 * result word decides what comes next. The word's signed high half, read by ResultNextPage, names
 * the next page id, and its low half, read by ResultControl, names the control that ended the
 * page. The tests check which pages appear, that the rectangle passes from page to page, and that
 * the loop deletes the state's work folder when it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "app/page_loop.h"
#include "app/page_table.h"
#include "platform/drive_map.h"
#include "platform/paths.h"
#include "support/named_case.h"
#include "support/test_folder.h"

namespace {

// Plays back a list of result words and records which pages were shown and
// which rectangle each one saw.
class ScriptedPages : public PageFactory {
  public:
    explicit ScriptedPages(std::vector<uint32_t> results) : results_(std::move(results)) {}

    // Records the id and the left edge it was handed before overwriting them, so a test can see
    // what the previous page left.
    uint32_t RunPage(int id, SharedRect& rect) override {
        shown.push_back(id);
        seenLeft.push_back(rect.left);
        // Each page leaves its position for the next one.
        rect.left = 100 + id;
        rect.top = 50;
        // A page asked for after the last scripted word is a test failure; returning
        // kControlCancel still gives the loop a result word.
        if (next_ >= results_.size()) {
            ADD_FAILURE() << "page " << id << " shown after the script ended";
            return kControlCancel;
        }
        return results_[next_++];
    }

    std::vector<int> shown;
    std::vector<int32_t> seenLeft;

  private:
    std::vector<uint32_t> results_;
    size_t next_ = 0;
};

// results is consumed in order, one word per page shown; expectedPages lists the ids RunPage
// received.
struct LoopCase : NamedCase {
    std::vector<uint32_t> results;
    std::vector<int> expectedPages;
};

class PageLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(PageLoopTest, ShowsThePagesTheResultWordsName) {
    const LoopCase& c = GetParam();
    ScriptedPages pages(c.results);
    WizardState state;
    CKioskLoop loop;
    RunPageLoop(loop, pages, state);
    EXPECT_EQ(pages.shown, c.expectedPages);
    // Done is 1 after the loop returns, whichever way it ended.
    EXPECT_EQ(loop.Done, 1);
}

// Each word holds the next page in its high 16 bits and the control in its low 16: 0x20001 is page
// 2 with control 1, and 0x103E8 is page 1 with control 1000. A low half of 2 ends the loop even
// when the high half names a real page, as with 0x20002 from page 4. Ids 0, 9, negative values and
// ids above 14 end the loop without showing another page. In WholeRoad, 0xA03E8 from page 13 leads
// to page 10, whose 0x2 ends the run.
INSTANTIATE_TEST_SUITE_P(
    ResultWords, PageLoopTest,
    ::testing::Values(
        LoopCase{"WelcomeCancelEnds", {0x2}, {1}},
        LoopCase{"Page8CancelEndsThoughHighHalfNamesAPage",
                 {0x20001, 0x30001, 0x40001, 0x20002},
                 {1, 2, 3, 4}},
        LoopCase{"Page2CancelEndsThoughHighHalfNamesAPage", {0x20001, 0x10002}, {1, 2}},
        LoopCase{"Page1Control1000ShowsPage1Again", {0x103E8, 0x103E8, 0x2}, {1, 1, 1}},
        LoopCase{"MinusOneEnds", {MakeResult(13, 1), 0xFFFFFFFF}, {1, 13}},
        LoopCase{"NegativeHighHalfEnds", {MakeResult(-3, 1)}, {1}},
        LoopCase{"ZeroNextPageEnds", {MakeResult(0, 1)}, {1}},
        LoopCase{"Id9EndsWithoutShowingAPage", {MakeResult(9, 1)}, {1}},
        LoopCase{"Id15EndsWithoutShowingAPage", {MakeResult(15, 1)}, {1}},
        LoopCase{"IdAbove14EndsWithoutShowingAPage", {MakeResult(0x7FFF, 1)}, {1}},
        LoopCase{
            "WholeRoad",
            {0x20001, 0x30001, 0x40001, 0x60001, 0x70001, 0x80001, 0xB0001, 0xD0001, 0xA03E8, 0x2},
            {1, 2, 3, 4, 6, 7, 8, 11, 13, 10}},
        LoopCase{"BackAndForth",
                 {0x20001, 0x103E8, 0x20001, 0x30001, 0x203E8, 0x2},
                 {1, 2, 1, 2, 3, 2}}),
    CaseName());

TEST(PageLoop, HandsTheRectangleFromPageToPage) {
    ScriptedPages pages({0x20001, 0x30001, 0x2});
    WizardState state;
    CKioskLoop loop;
    RunPageLoop(loop, pages, state);
    // The first page starts at zero; each later page sees what the one before left.
    EXPECT_EQ(pages.seenLeft, (std::vector<int32_t>{0, 101, 102}));
}

TEST(PageLoop, DeletesTheWorkFolderWithEverythingInIt) {
    TestFolder temp;
    temp.WriteFile("work/SDCard/KT_Way/Maps/a.hdr", "map");
    temp.WriteFile("work/SDCard/readme.txt", "text");
    const std::string locked = temp.WriteFile("work/SDCard/locked.dat", "x");
    // A read-only file inside must not keep the folder from being removed.
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    WizardState state;
    // ToWindowsPath turns the temporary path into the backslash form that WorkFolder holds.
    state.WorkFolder = platform::ToWindowsPath(temp.path() + "/work");
    ScriptedPages pages({0x2});
    CKioskLoop loop;
    RunPageLoop(loop, pages, state);
    EXPECT_FALSE(temp.Exists("work"));
}

TEST(PageLoop, AnEmptyWorkFolderDeletesNothing) {
    // An empty name must never be widened to a drive's root.
    TestFolder temp;
    temp.WriteFile("keep/file.txt", "keep");
    // Z: is mapped to the temporary folder as a fixed drive, so an empty name resolved against a
    // drive root would put keep/file.txt at risk.
    platform::SetDrive('Z', temp.path(), platform::DriveKind::Fixed);
    WizardState state;
    ScriptedPages pages({0x2});
    CKioskLoop loop;
    RunPageLoop(loop, pages, state);
    // The drive mapping is global, so it is reset here rather than left for later tests.
    platform::ResetDrives();
    EXPECT_TRUE(temp.Exists("keep/file.txt"));
}

TEST(PageTable, NamesEveryPageAndNoOther) {
    // Walks one step past each end of 1..14, including the gap at 9: only ids 1 to 14 other than 9
    // have an entry.
    for (int id = -1; id <= 16; ++id) {
        const bool hasPage = (id >= 1 && id <= 14 && id != 9);
        EXPECT_EQ(FindPage(id) != nullptr, hasPage) << "id " << id;
    }
    EXPECT_STREQ(FindPage(7)->className, "CDownLoadDlg");
    EXPECT_EQ(FindPage(8)->dialogTemplate, 314);
}

TEST(PageTable, ResultWordHalves) {
    // 0x103E8 splits into a high half of 1 and a low half of 0x3E8 = 1000.
    EXPECT_EQ(ResultNextPage(0x103E8), 1);
    EXPECT_EQ(ResultControl(0x103E8), 1000);
    // The high half is read as a signed 16-bit value: 0xFFFF gives -1 and 0x8000 gives -32768.
    EXPECT_EQ(ResultNextPage(0xFFFFFFFF), -1);
    EXPECT_EQ(ResultNextPage(0x80000001), -32768);
    // MakeResult packs the other way: -1 becomes 0xFFFF on top and 99 becomes 0x63 below.
    EXPECT_EQ(MakeResult(-1, 99), 0xFFFF0063u);
}

}  // namespace
