/*
 * Checks page 14: each answer sets ModelCode from the first VersionList entry carrying that
 * answer's number, 1 for yes and 0 for no, then ends with the matching table row. The walk stops
 * at an entry with empty text. When nothing matches, ModelCode keeps its value. The list itself is
 * never changed.
 */
#include <gtest/gtest.h>

#include "app/page_table.h"
#include "page_harness.h"
#include "pages/page_texts.h"
#include "support/named_case.h"

namespace {

struct ChoiceCase : NamedCase {
    std::vector<tagVersion> versions;
    int control;
    const char* modelCode;  // ModelCode after the answer (it starts as "TR8")
};

class Trv5Choice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(Trv5Choice, SetsTheModelCodeOfTheAnswerAndGoesToTheModelList) {
    const ChoiceCase& c = GetParam();
    PageUnderTest t;
    t.state.ModelCode = "TR8";
    t.state.VersionList = c.versions;
    t.Build(14);
    const uint32_t result = RunPage(*t.page, [&c](CKioskDialog& page) { Press(page, c.control); });
    EXPECT_EQ(result, ResultOf(c.control == kControlOk ? PageEnd::Trv5Yes : PageEnd::Trv5No));
    EXPECT_EQ(t.state.ModelCode, c.modelCode);
    // The list itself is left as it was.
    EXPECT_EQ(t.state.VersionList.size(), c.versions.size());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Trv5Choice,
    testing::Values(
        ChoiceCase{"YesTakesNumber1", {{"TR27", 0}, {"TRV5", 1}}, kControlOk, "TRV5"},
        ChoiceCase{"NoTakesNumber0", {{"TR27", 0}, {"TRV5", 1}}, kControlSecond, "TR27"},
        ChoiceCase{"TheFirstOfTwoWithTheNumberWins",
                   {{"TRV5", 1}, {"TR V5", 1}, {"TR27", 0}},
                   kControlOk,
                   "TRV5"},
        ChoiceCase{
            "AnEmptyTextStopsTheWalk", {{"TR27", 0}, {"", 5}, {"TRV5", 1}}, kControlOk, "TR8"},
        ChoiceCase{"NoEntryWithTheNumberLeavesItAsItWas", {{"TR27", 0}}, kControlOk, "TR8"}),
    CaseName());

TEST(Trv5Page, AsksTheQuestionAndSaysWhatEachAnswerDoes) {
    PageUnderTest t;
    t.state.VersionList = {{"TR27", 0}, {"TRV5", 1}};
    t.Build(14);
    EXPECT_EQ(Utf8(t.page->Title()), "是否要更新版本為Trivanta V5");
    EXPECT_NE(Utf8(t.page->Body()).find("「否」"), std::string::npos);
    // The page must use skin bitmap 309, one of the skins whose sizes resources_test checks.
    EXPECT_EQ(t.page->BackgroundId(), 309);
}

}  // namespace
