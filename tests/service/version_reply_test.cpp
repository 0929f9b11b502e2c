#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/strings.h"
#include "service/reply_text.h"
#include "service/service_get.h"
#include "service/version_query.h"
#include "support/named_case.h"
#include "support/scripted_boxes.h"

namespace {

// An empty version leaves out the Version element entirely, while every other element is always
// written, empty when its argument is empty; this is how a case gets a reply with no versions at
// all.
std::string Reply(const std::string& version, const std::string& flag,
                  const std::string& brandModel, const std::string& latest,
                  const std::string& message = "", const std::string& url = "") {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Reply>";
    if (!version.empty()) {
        text += "<Version>" + version + "</Version>";
    }
    text += "<UpgradeFlag>" + flag + "</UpgradeFlag>";
    text += "<BrandModel>" + brandModel + "</BrandModel>";
    text += "<LatestVersion>" + latest + "</LatestVersion>";
    text += "<ExecptionMsg>" + message + "</ExecptionMsg>";
    text += "<APUrl>" + url + "</APUrl>";
    text += "</Reply>";
    return text;
}

// Expected results of one reply: the version texts in order, the number of models, the upgrade
// flag, the model code afterwards, the box texts in the order shown, and FailReason.
struct VersionCase : NamedCase {
    std::string reply;
    QueryOutcome outcome;
    std::vector<std::string> versions;
    size_t models;
    int upgradeFlag;
    std::string modelCode;
    std::vector<std::string> boxes;
    int failReason;
};

class VersionReplyTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionReplyTest, JudgesTheReply) {
    const VersionCase& c = GetParam();
    WizardState state;
    state.ModelCode = "TR8";
    state.ProductId = "VLMRE002";
    state.ToolVersion = "V2.0.0.34";
    ScriptedMessageBoxes boxes;
    boxes.AnswerEveryBoxWith(kAnswerOk);
    CardPageMembers page;
    // The same reply text is given for both text arguments.
    EXPECT_EQ(ApplyVersionReply(state, boxes, page, c.reply, c.reply), c.outcome);
    std::vector<std::string> versions;
    for (const tagVersion& v : state.VersionList) {
        // Each version's Index must equal its position in the list, counting from 0.
        EXPECT_EQ(v.Index, static_cast<int>(versions.size()));
        versions.push_back(v.Text);
    }
    EXPECT_EQ(versions, c.versions);
    EXPECT_EQ(state.ModelList.size(), c.models);
    EXPECT_EQ(page.UpgradeFlag, c.upgradeFlag);
    EXPECT_EQ(state.ModelCode, c.modelCode);
    EXPECT_EQ(boxes.texts(), c.boxes);
    EXPECT_EQ(state.FailReason, c.failReason);
    // Every box shown in these cases uses the exclamation icon.
    for (const auto& box : boxes.boxes()) {
        EXPECT_EQ(box.icon, BoxIcon::Exclamation);
    }
}

// Eight comma-separated fields make two models of four fields each; in the other tests the second
// field is read as BrandId, the third as ModelName and the fourth as ModelId.
const std::string kEight = "Quorva,1,TR-A,11,Quorva,1,TR-B,12";

// The first version becomes ModelCode, empty pieces are skipped (",A,,B," gives A and B), and a
// final group of fewer than four fields is dropped. LatestVersion must be exactly "Y". "N" shows
// the exception message and the tool URL on two lines, or a fixed text when there is no message. A
// missing Version element keeps TR8 and shows a box. An empty model list, an empty version list,
// or an HTML page fails with reason 5 and no box. The lists are still filled when the verdict is
// an error.
INSTANTIATE_TEST_SUITE_P(
    Replies, VersionReplyTest,
    ::testing::Values(VersionCase{"LatestSucceeds",
                                  Reply("TRV5,TR27", "1", kEight, "Y"),
                                  QueryOutcome::Succeeded,
                                  {"TRV5", "TR27"},
                                  2,
                                  1,
                                  "TRV5",
                                  {},
                                  0},
                      VersionCase{"EmptyPiecesSkipped",
                                  Reply(",A,,B,", "2", kEight, "Y"),
                                  QueryOutcome::Succeeded,
                                  {"A", "B"},
                                  2,
                                  2,
                                  "A",
                                  {},
                                  0},
                      VersionCase{"SevenFieldsGiveOneModel",
                                  Reply("TRV5", "1", "Q,1,A,11,Q,2,B", "Y"),
                                  QueryOutcome::Succeeded,
                                  {"TRV5"},
                                  1,
                                  1,
                                  "TRV5",
                                  {},
                                  0},
                      VersionCase{"LowerCaseYIsAnError",
                                  Reply("TRV5", "1", kEight, "y"),
                                  QueryOutcome::Failed,
                                  {"TRV5"},
                                  2,
                                  1,
                                  "TRV5",
                                  {"版本判斷錯誤，錯誤代號:y 版本:VLMRE002 工具版本:V2.0.0.34"},
                                  0},
                      VersionCase{
                          "AbsentLatestIsAnError",
                          "<R><Version>TRV5</Version><BrandModel>" + kEight + "</BrandModel></R>",
                          QueryOutcome::Failed,
                          {"TRV5"},
                          2,
                          0,
                          "TRV5",
                          {"版本判斷錯誤，錯誤代號: 版本:VLMRE002 工具版本:V2.0.0.34"},
                          0},
                      VersionCase{"NewerToolWithMessage",
                                  Reply("TRV5", "1", kEight, "N", "請更新", "http://example/tool"),
                                  QueryOutcome::Failed,
                                  {"TRV5"},
                                  2,
                                  1,
                                  "TRV5",
                                  {"請更新\nhttp://example/tool"},
                                  0},
                      VersionCase{"NewerToolWithoutMessage",
                                  Reply("TRV5", "1", kEight, "N", "", "http://example/tool"),
                                  QueryOutcome::Failed,
                                  {"TRV5"},
                                  2,
                                  1,
                                  "TRV5",
                                  {"已有新版之更新精靈，請下載最新版本。"},
                                  0},
                      VersionCase{"NoVersionElement",
                                  Reply("", "1", kEight, "Y"),
                                  QueryOutcome::Failed,
                                  {},
                                  0,
                                  0,
                                  "TR8",
                                  {"此版本無更新程式可下載。"},
                                  0},
                      VersionCase{"EmptyModelListFailsWithReason5",
                                  Reply("TRV5", "1", "", "Y"),
                                  QueryOutcome::Failed,
                                  {"TRV5"},
                                  0,
                                  1,
                                  "TRV5",
                                  {},
                                  5},
                      VersionCase{"EmptyVersionKeepsCardModel",
                                  Reply(",,", "3", kEight, "Y"),
                                  QueryOutcome::Failed,
                                  {},
                                  2,
                                  3,
                                  "TR8",
                                  {},
                                  5},
                      VersionCase{"RejectedReplyWithEmptyLists",
                                  "<html><body>500</body>",
                                  QueryOutcome::Failed,
                                  {},
                                  0,
                                  0,
                                  "TR8",
                                  {},
                                  5},
                      // An empty body is well-formed but names no version.
                      VersionCase{"EmptyBody",
                                  "",
                                  QueryOutcome::Failed,
                                  {},
                                  0,
                                  0,
                                  "TR8",
                                  {"此版本無更新程式可下載。"},
                                  0}),
    CaseName());

// A reply with none of the expected elements, after a good one, still reports Succeeded and leaves
// the two models of the first reply in place.
TEST(VersionReply, RejectedReplyKeepsTheListsOfAnEarlierReply) {
    WizardState state;
    ScriptedMessageBoxes boxes;
    CardPageMembers page;
    const std::string good = Reply("TRV5", "1", kEight, "Y");
    ASSERT_EQ(ApplyVersionReply(state, boxes, page, good, good), QueryOutcome::Succeeded);
    const std::string bad = "<html><body>";
    EXPECT_EQ(ApplyVersionReply(state, boxes, page, bad, bad), QueryOutcome::Succeeded);
    EXPECT_EQ(state.ModelList.size(), 2u);
}

// A second good reply replaces the lists rather than appending to them: the first reply gave two
// versions and two models, the second one of each.
TEST(VersionReply, SecondQueryStartsFromEmptyLists) {
    WizardState state;
    ScriptedMessageBoxes boxes;
    CardPageMembers page;
    const std::string first = Reply("TRV5,TR27", "1", kEight, "Y");
    const std::string second = Reply("TR27", "1", "Q,3,C,13", "Y");
    ASSERT_EQ(ApplyVersionReply(state, boxes, page, first, first), QueryOutcome::Succeeded);
    ASSERT_EQ(ApplyVersionReply(state, boxes, page, second, second), QueryOutcome::Succeeded);
    EXPECT_EQ(state.ModelCode, "TR27");
    ASSERT_EQ(state.VersionList.size(), 1u);
    ASSERT_EQ(state.ModelList.size(), 1u);
    EXPECT_EQ(state.ModelList[0].BrandId, 3);
    EXPECT_EQ(state.ModelList[0].ModelId, 13);
    EXPECT_EQ(state.ModelList[0].ModelName, "C");
}

// Returns the text between the first opening tag and the first closing tag after it. The result is
// nullopt when either tag is missing or the closing tag comes first, while an empty element gives
// an empty string.
TEST(ReplyText, ElementNeedsBothTagsInOrder) {
    EXPECT_EQ(FindElementText("<a>x</a>", "a"), "x");
    EXPECT_EQ(FindElementText("<a></a>", "a"), "");
    EXPECT_EQ(FindElementText("</a><a>", "a"), std::nullopt);
    EXPECT_EQ(FindElementText("<a>x", "a"), std::nullopt);
    EXPECT_EQ(FindElementText("<a>1</a><a>2</a>", "a"), "1");
}

// Leading blanks are skipped, one sign is accepted and digits are read up to the first non-digit.
// No digits give 0, and values beyond the 32-bit int range clamp to its maximum or minimum.
TEST(ReplyText, NumbersReadLikeTheServiceWritesThem) {
    EXPECT_EQ(ReadLeadingNumber(" 12abc"), 12);
    EXPECT_EQ(ReadLeadingNumber("-3"), -3);
    EXPECT_EQ(ReadLeadingNumber("+7"), 7);
    EXPECT_EQ(ReadLeadingNumber("x1"), 0);
    EXPECT_EQ(ReadLeadingNumber(""), 0);
    EXPECT_EQ(ReadLeadingNumber("99999999999999999999"), 2147483647);
    EXPECT_EQ(ReadLeadingNumber("-99999999999999999999"), -2147483647 - 1);
}

// A space becomes %20 rather than '+'. The characters & # % + = are encoded with uppercase hex, a
// multibyte UTF-8 character is encoded byte by byte, and letters, digits and dots are kept. The
// URL joins the base, a fixed path, pid and apversion.
TEST(ServiceUrls, ValuesThatCannotStandInAUrlAreEncoded) {
    EXPECT_EQ(EncodeQueryValue("TR V5"), "TR%20V5");
    EXPECT_EQ(EncodeQueryValue("a&b#c%d+e=f"), "a%26b%23c%25d%2Be%3Df");
    EXPECT_EQ(EncodeQueryValue("導"), "%E5%B0%8E");
    EXPECT_EQ(EncodeQueryValue("VLMRE002"), "VLMRE002");
    EXPECT_EQ(VersionQueryUrl("http://127.0.0.1:8086", "TR V5", "V2.0.0.34"),
              "http://127.0.0.1:8086/quorva/quorup_Version.aspx?pid=TR%20V5&apversion=V2.0.0.34");
}

}  // namespace
