// Text helpers of the install: filling formats, the script view's lines, the
// composed script and the one-line form the command-line tool prints.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "install/install_paths.h"
#include "install/script_view_text.h"
#include "install/text_fill.h"
#include "install/text_report.h"
#include "support/named_case.h"

namespace {

// One table row: a format, the values handed to FillTexts and the text expected back. Every row
// carries one or two values.
struct FillCase : NamedCase {
    std::string format;
    std::vector<std::string> values;
    std::string filled;
};

class FillTextsTable : public testing::TestWithParam<FillCase> {};

// The table only has rows with one or two values, and the two branches pass exactly that many to
// FillTexts.
TEST_P(FillTextsTable, ReplacesMarkersLeftToRight) {
    const FillCase& c = GetParam();
    std::string filled;
    if (c.values.size() == 1) {
        filled = FillTexts(c.format, {c.values[0]});
    } else {
        filled = FillTexts(c.format, {c.values[0], c.values[1]});
    }
    EXPECT_EQ(filled, c.filled);
}

// Each %s takes the next value, left to right. "%s %s" with only "a" gives "a %s", so a marker
// without a value stays as written. An inserted value is not searched again, so "%s%d" goes in
// untouched and the second marker still takes "x". In "%d%%s%n" only the %s is replaced: the %d,
// the % before it and the %n stay, giving "%d%v%n".
INSTANTIATE_TEST_SUITE_P(
    Formats, FillTextsTable,
    testing::Values(FillCase{"One", "Copy to %s\n", {"E:\\a"}, "Copy to E:\\a\n"},
                    FillCase{"Two", "%s and %s", {"a", "b"}, "a and b"},
                    FillCase{"ValuesAreNeverSearched", "%s|%s", {"%s%d", "x"}, "%s%d|x"},
                    FillCase{"MissingValueLeavesTheMarker", "%s %s", {"a"}, "a %s"},
                    FillCase{"OtherDirectivesStay", "%d%%s%n", {"v"}, "%d%v%n"}),
    CaseName());

// A result comes only when the format holds exactly one %s. Two markers or none give nullopt,
// while another directive such as %n is not counted and stays in the result.
TEST(FillPathFormat, NeedsExactlyOneMarker) {
    EXPECT_EQ(FillPathFormat("%sSave\\QVAPOI17.dat", "E:\\KT_Way\\"),
              std::optional<std::string>("E:\\KT_Way\\Save\\QVAPOI17.dat"));
    EXPECT_EQ(FillPathFormat("%sSave\\%s", "E:\\"), std::nullopt);
    EXPECT_EQ(FillPathFormat("E:\\Save\\QVAPOI17.dat", "E:\\"), std::nullopt);
    EXPECT_EQ(FillPathFormat("%s%n", "E:\\"), std::optional<std::string>("E:\\%n"));
}

// Only the pair \r\n splits. An empty text is one empty line, a trailing pair yields a final empty
// line, and a lone \n or \r stays inside its line.
TEST(ScriptViewText, SplitsAtCrLfOnly) {
    EXPECT_EQ(SplitScriptViewLines(""), std::vector<std::string>{""});
    EXPECT_EQ(SplitScriptViewLines("a\r\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitScriptViewLines("a\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(SplitScriptViewLines("a\nb\r"), std::vector<std::string>{"a\nb\r"});
}

// A bare \n becomes \r\n, while an existing \r\n is kept as it is and not doubled to \r\r\n.
TEST(ScriptViewText, FileLinesEndedByLfBecomeCrLf) {
    EXPECT_EQ(ToScriptViewText("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(ToScriptViewText("\n"), "\r\n");
    EXPECT_EQ(ToScriptViewText("a\r\n"), "a\r\n");
}

TEST(InstallScript, DeletesBelowTheRootThenCopiesTheImageOntoIt) {
    EXPECT_EQ(ComposeInstallScript("E:\\", "Z:\\tmp\\SDCard"),
              "[DeleteAllFiles] E:\\\\\r\nZ:\\tmp\\SDCard\\ --[Copy]--> E:\\");
    // A path with a marker of its own stays as it is.
    EXPECT_EQ(ComposeInstallScript("E:\\", "Z:\\%s"),
              "[DeleteAllFiles] E:\\\\\r\nZ:\\%s\\ --[Copy]--> E:\\");
}

// DestDir is appended to InstallTarget only when it has exactly one entry. With none, two (even
// when the second is "\") or three, the root is the target followed by one backslash.
TEST(InstallRoots, FollowDestDirAndNaviSubFolder) {
    WizardState state;
    state.InstallTarget = "E:";
    EXPECT_EQ(InstallRoot(state), "E:\\");
    state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
    EXPECT_EQ(InstallRoot(state), "E:\\");
    state.DestDir = {"\\Only\\"};
    EXPECT_EQ(InstallRoot(state), "E:\\Only\\");
    state.DestDir = {"\\a\\", "\\b\\", "\\c\\"};
    EXPECT_EQ(InstallRoot(state), "E:\\");

    EXPECT_EQ(DataRoot(state, "E:\\"), "E:\\");
    state.NaviSubFolder = "\\KT_Way";
    EXPECT_EQ(DataRoot(state, "E:\\"), "E:\\KT_Way\\");
    EXPECT_EQ(DataRoot(state, "E:\\\\"), "E:\\KT_Way\\");

    // No separator is inserted, so the backslash between the folders comes from the trailing one
    // in ExtractRoot.
    state.ExtractRoot = "Z:\\opt\\";
    state.SDCardFolder = "SDCard";
    EXPECT_EQ(InstallSource(state), "Z:\\opt\\SDCard");
}

// OneLine drops one final \n and writes every other \n or \r as a backslash followed by n or r:
// a\nb\r\n ends as a\nb\r. Non-ASCII text passes unchanged. AnswerFor is the answer each button
// set receives without a person: OK, Yes for YesNo, and Cancel for RetryCancel.
TEST(TextReport, WritesOneLinePerText) {
    EXPECT_EQ(OneLine("Copy to E:\\a\n"), "Copy to E:\\a");
    EXPECT_EQ(OneLine("a\nb\r\n"), "a\\nb\\r");
    EXPECT_EQ(OneLine("更新完成"), "更新完成");
    EXPECT_EQ(TextReportBoxes::AnswerFor(BoxButtons::Ok), kAnswerOk);
    EXPECT_EQ(TextReportBoxes::AnswerFor(BoxButtons::YesNo), kAnswerYes);
    EXPECT_EQ(TextReportBoxes::AnswerFor(BoxButtons::RetryCancel), kAnswerCancel);
}

}  // namespace
