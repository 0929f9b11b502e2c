/*
 * Tests how an update-list reply is turned into the wizard's download lists, when the card's map
 * date triggers a question, how the model list is paged onto buttons, and when a model is chosen
 * without asking the user. Each parameterised test builds a fresh WizardState and page members,
 * passes one case through the function under test, and then checks every field that function
 * writes. ScriptedMessageBoxes records each box shown and supplies the scripted answers, so an
 * empty record means no box appeared. Each case carries a name through NamedCase, and CaseName()
 * uses it to label the test instance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/page_table.h"
#include "service/update_list.h"
#include "support/named_case.h"
#include "support/scripted_boxes.h"

namespace {

// Builds one reply record: a hash element followed by a uri element; the tests compare only the
// last path segment of the uri, which is the file name given here.
std::string Record(const std::string& hash, const std::string& name) {
    return "<hash>" + hash + "</hash><uri>http://host/files/" + name + "</uri>";
}

struct ListCase : NamedCase {
    std::string modelCode;
    std::string reply;
    std::vector<std::string> uris;  // file names
    std::vector<std::string> srcFileNames;
    std::string exeName;
    // Map date the page is expected to hold; 0 in every case whose file list is not a numbered
    // volume set.
    int updateMapDate;
};

class UpdateListReplyTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(UpdateListReplyTest, ClassifiesTheFiles) {
    const ListCase& c = GetParam();
    WizardState state;
    state.ModelCode = c.modelCode;
    state.CardMapDate = 1;  // never equal here: no question
    ScriptedMessageBoxes boxes;
    ModelListPageMembers page;
    // Every case in this suite ends on ModelListNext, including replies with no records, because
    // CardMapDate never matches and no box is shown.
    EXPECT_EQ(ApplyUpdateListReply(state, boxes, page, c.reply), ResultOf(PageEnd::ModelListNext));
    std::vector<std::string> names;
    for (const std::string& uri : state.UpdateFileUris) {
        // Keeps only the text after the last '/'; a uri with no slash gives npos, and npos + 1
        // wraps to 0, so the whole uri would be kept.
        names.push_back(uri.substr(uri.rfind('/') + 1));
    }
    EXPECT_EQ(names, c.uris);
    // Hashes and uris are expected in pairs, so a trailing hash with no uri must not be added to
    // either list.
    EXPECT_EQ(state.UpdateFileHashes.size(), state.UpdateFileUris.size());
    EXPECT_EQ(state.SrcFileNames, c.srcFileNames);
    EXPECT_EQ(state.UpdateExeName, c.exeName);
    EXPECT_EQ(page.UpdateMapDate, c.updateMapDate);
    EXPECT_TRUE(boxes.boxes().empty());
}

// Three volumes of one set: all three are downloaded, only part1 is expected in SrcFileNames, and
// part1's name gives the map date 2403 ("24" at positions 11-12, "03" at 15-16).
const std::string kSet = Record("h1", "TRV5MAPDATA24xx03.part1.rar") +
                         Record("h2", "TRV5MAPDATA24xx03.part2.rar") +
                         Record("h3", "TRV5MAPDATA24xx03.part3.rar");

// The cases show that for TRV5 an exe record is dropped entirely, while for TR27 it is kept in
// both lists and also named in UpdateExeName. A hash with no uri after it, or a closing tag that
// comes before its opening tag, ends the scan with what was read so far. A reply with no records
// leaves every list empty.
INSTANTIATE_TEST_SUITE_P(
    Replies, UpdateListReplyTest,
    ::testing::Values(
        ListCase{"VolumeSet",
                 "TRV5",
                 kSet,
                 {"TRV5MAPDATA24xx03.part1.rar", "TRV5MAPDATA24xx03.part2.rar",
                  "TRV5MAPDATA24xx03.part3.rar"},
                 {"TRV5MAPDATA24xx03.part1.rar"},
                 "",
                 2403},
        ListCase{"SingleArchiveHasNoDateCheck",
                 "TRV5",
                 Record("h", "NaviProgram.rar"),
                 {"NaviProgram.rar"},
                 {"NaviProgram.rar"},
                 "",
                 0},
        ListCase{"ExeDroppedForTRV5",
                 "TRV5",
                 Record("h", "setup.exe") + Record("h2", "a.rar"),
                 {"a.rar"},
                 {"a.rar"},
                 "",
                 0},
        ListCase{"ExeKeptForTR27",
                 "TR27",
                 Record("h", "setup.exe") + Record("h2", "a.rar"),
                 {"setup.exe", "a.rar"},
                 {"setup.exe", "a.rar"},
                 "setup.exe",
                 0},
        ListCase{"HashWithoutUriEndsTheScan",
                 "TRV5",
                 Record("h1", "a.rar") + "<hash>h2</hash>",
                 {"a.rar"},
                 {"a.rar"},
                 "",
                 0},
        ListCase{
            "ClosingBeforeOpeningEndsTheScan", "TRV5", "</hash><hash>x</uri><uri>y", {}, {}, "", 0},
        ListCase{"NoRecords", "TRV5", "<html>Server Error</html>", {}, {}, "", 0}),
    CaseName());

// The scripted answer to the map-date question and the page-end result expected for it.
struct LatestCase : NamedCase {
    int answer;
    uint32_t result;
};

class LatestMapTest : public ::testing::TestWithParam<LatestCase> {};

TEST_P(LatestMapTest, AsksWhenTheCardHoldsTheSameMaps) {
    WizardState state;
    state.ModelCode = "TRV5";
    // Equal to the date read from kSet's part1, so the already-latest question must be asked.
    state.CardMapDate = 2403;
    ScriptedMessageBoxes boxes;
    boxes.Answer(GetParam().answer);
    ModelListPageMembers page;
    EXPECT_EQ(ApplyUpdateListReply(state, boxes, page, kSet), GetParam().result);
    // ASSERT stops the test before boxes()[0] is read when no box was shown.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "您的圖資已經是最新版本，目前無須更新，是否離開更新精靈?");
    EXPECT_EQ(boxes.boxes()[0].icon, BoxIcon::Question);
    EXPECT_EQ(boxes.boxes()[0].buttons, BoxButtons::YesNo);
}

// Yes leaves the wizard as already up to date; No carries on to the next page exactly as when the
// dates differ.
INSTANTIATE_TEST_SUITE_P(Answers, LatestMapTest,
                         ::testing::Values(LatestCase{"YesLeaves", kAnswerYes,
                                                      ResultOf(PageEnd::ModelListAlreadyLatest)},
                                           LatestCase{"NoGoesOn", kAnswerNo,
                                                      ResultOf(PageEnd::ModelListNext)}),
                         CaseName());

// Positions are counted from 0, and the two digit pairs are joined, so "24" and "03" give 2403. A
// pair that is missing is left out, which is why the third name gives 12, while a non-digit in the
// first pair or a name that is too short gives 0.
TEST(MapDate, ReadsCharacters11To12And15To16) {
    EXPECT_EQ(MapDateFromPartName("TRV5MAPDATA24xx03.part1.rar"), 2403);
    EXPECT_EQ(MapDateFromPartName("0123456789AB"), 0);     // 'A','B' are not digits
    EXPECT_EQ(MapDateFromPartName("01234567890123"), 12);  // nothing at 15-16
    EXPECT_EQ(MapDateFromPartName("short"), 0);
}

// One paging scenario: the model count, the page shown, the expected page count and control
// visibility, the number of model buttons visible on that page, and the indicator text.
struct PagingCase {
    int models;
    int currentPage;
    int pageCount;
    bool previous;
    bool next;
    bool indicator;
    int visibleButtons;
    const char* indicatorText;
};

class ModelListPagingTest : public ::testing::TestWithParam<PagingCase> {};

TEST_P(ModelListPagingTest, ShowsTheRightControls) {
    const PagingCase& c = GetParam();
    ModelListPageMembers page;
    // The page count comes only from the model count; the cases give 1 page for 1 or 9 models, 2
    // for 10 and 3 for 23.
    page.PageCount = ModelListPageCount(c.models);
    page.CurrentPage = c.currentPage;
    EXPECT_EQ(page.PageCount, c.pageCount);
    EXPECT_EQ(PreviousListPageVisible(page), c.previous);
    EXPECT_EQ(NextListPageVisible(page), c.next);
    EXPECT_EQ(ListPageIndicatorVisible(page), c.indicator);
    EXPECT_EQ(ListPageIndicatorText(page), c.indicatorText);
    // Only the first min(models, kModelsPerListPage) buttons are probed, so a list shorter than a
    // page checks one button per model.
    const int buttons = std::min(c.models, kModelsPerListPage);
    int visible = 0;
    for (int i = 0; i < buttons; ++i) {
        visible += ModelButtonVisible(page, i, c.models) ? 1 : 0;
    }
    EXPECT_EQ(visible, c.visibleButtons);
}

// With 23 models the pages show 10, 10 and 3 buttons. The indicator and the arrows are hidden
// while there is a single page, and Previous and Next are hidden on the first and last page
// respectively.
INSTANTIATE_TEST_SUITE_P(Lists, ModelListPagingTest,
                         ::testing::Values(PagingCase{1, 0, 1, false, false, false, 1, "1/1"},
                                           PagingCase{9, 0, 1, false, false, false, 9, "1/1"},
                                           PagingCase{10, 0, 2, false, true, true, 10, "1/2"},
                                           PagingCase{10, 1, 2, true, false, true, 0, "2/2"},
                                           PagingCase{23, 0, 3, false, true, true, 10, "1/3"},
                                           PagingCase{23, 1, 3, true, true, true, 10, "2/3"},
                                           PagingCase{23, 2, 3, true, false, true, 3, "3/3"}));

TEST(ModelList, ButtonsOnTheThirdListPageShowEntries20To22) {
    ModelListPageMembers page;
    page.PageCount = ModelListPageCount(23);
    page.CurrentPage = 2;
    // Button i on page p shows model p * 10 + i, so the third page starts at entry 20.
    EXPECT_EQ(ModelIndexOfButton(page, 0), 20);
    EXPECT_EQ(ModelIndexOfButton(page, 2), 22);
    // The label puts the brand name and a blank inside full-width brackets, then a blank and the
    // model name; the two ids do not appear.
    EXPECT_EQ(ModelButtonLabel(tagModel{"Quorva", 1, "TR-A", 2}), "【Quorva 】 TR-A");
}

// The entry count, product id and folder given to the choice, whether Next should be pressed
// automatically, and the SelectedModelIndex expected afterwards (-1 when no index is set).
struct AutoCase : NamedCase {
    size_t models;
    std::string productId;
    std::string naviSubFolder;
    bool automatic;
    int selected;
};

class AutomaticChoiceTest : public ::testing::TestWithParam<AutoCase> {};

TEST_P(AutomaticChoiceTest, PressesNextWhenThereIsNothingToChoose) {
    const AutoCase& c = GetParam();
    WizardState state;
    // Default entries are enough, because only the count of entries matters to the choice.
    state.ModelList.resize(c.models);
    state.ProductId = c.productId;
    state.NaviSubFolder = c.naviSubFolder;
    EXPECT_EQ(ChooseModelAutomatically(state), c.automatic);
    EXPECT_EQ(state.SelectedModelIndex, c.selected);
}

// A single entry is taken automatically without setting an index. For the exact product id KLTRU27
// with several entries, index 1 is picked when the folder is \KT_Way\NAVI and index 0 otherwise.
// Any other id with several entries, and every empty list, gets no automatic choice.
INSTANTIATE_TEST_SUITE_P(
    Units, AutomaticChoiceTest,
    ::testing::Values(AutoCase{"SingleEntry", 1, "VLMRE002", "", true, -1},
                      AutoCase{"SeveralEntries", 3, "VLMRE002", "", false, -1},
                      AutoCase{"KLTRU27InNavi", 3, "KLTRU27", "\\KT_Way\\NAVI", true, 1},
                      AutoCase{"KLTRU27Elsewhere", 3, "KLTRU27", "\\KT_Way", true, 0},
                      AutoCase{"KLTRU27NeedsExactCase", 3, "kltru27", "\\KT_Way\\NAVI", false, -1},
                      // An empty list leaves Next disabled: nothing to press, nothing to fix.
                      AutoCase{"EmptyList", 0, "VLMRE002", "", false, -1},
                      AutoCase{"KLTRU27WithAnEmptyList", 0, "KLTRU27", "\\KT_Way\\NAVI", false,
                               -1}),
    CaseName());

}  // namespace
