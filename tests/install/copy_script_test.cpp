/*
 * Checks CXCopyUtility::ReadLine, which expands the WizardState placeholders, classifies the line
 * and, for a command, writes only the public fields its kind uses. Every other field keeps what an
 * earlier line left there. Comment and refused lines write nothing. Reading a line reports no step
 * and leaves Result at kResultNone. Further tests cover a fresh engine's defaults, placeholder
 * expansion reading the state at call time, two lines read in a row, and a doubled final backslash
 * resolving to the same native folder as a single one.
 */
#include "install/copy_script.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/paths.h"
#include "support/named_case.h"
#include "support/test_folder.h"

namespace {

class RecordingCopyUtility : public CXCopyUtility {
  public:
    using CXCopyUtility::CXCopyUtility;
    // Each step is packed as code * 1000 + value, so code 2 with value 35 is recorded as 2035. The
    // order and the pairs then compare as one vector of ints.
    void ReportStep(int code, int value) override { steps.push_back(code * 1000 + value); }
    std::vector<int> steps;
};

// The command fields a line may write, compared as a whole.
struct CommandFields {
    std::string SourcePath;
    std::string TargetPath;
    std::string FolderFilter;
    std::string FileFilter;
    std::string IncludeList;
    bool Recursive;
    ScriptCommandKind CommandKind;
    std::string DeleteFileTarget;

    bool operator==(const CommandFields&) const = default;
};

void PrintTo(const CommandFields& f, std::ostream* out) {
    *out << "source=\"" << f.SourcePath << "\" target=\"" << f.TargetPath << "\" folders=\""
         << f.FolderFilter << "\" files=\"" << f.FileFilter << "\" include=\"" << f.IncludeList
         << "\" recursive=" << f.Recursive << " kind=" << static_cast<int>(f.CommandKind)
         << " file=\"" << f.DeleteFileTarget << "\"";
}

// The values follow CommandFields' declaration order so the braced initialization lines up field
// by field.
CommandFields Fields(const CXCopyUtility& e) {
    return {e.SourcePath,  e.TargetPath, e.FolderFilter, e.FileFilter,
            e.IncludeList, e.Recursive,  e.CommandKind,  e.DeleteFileTarget};
}

// Fields as an earlier copy line and command left them.
void FillPrevious(CXCopyUtility& e) {
    // Each field gets a distinct value, so the expected table shows exactly which fields a line
    // overwrote.
    e.SourcePath = "E:\\prev-src";
    e.TargetPath = "F:\\prev-dst";
    e.FolderFilter = "prevFolders";
    e.FileFilter = "prevFiles";
    e.IncludeList = "prev*";
    e.Recursive = true;
    e.CommandKind = ScriptCommandKind::Copy;
    e.DeleteFileTarget = "E:\\prev.dat";
}

struct ReadCase : NamedCase {
    std::string line;
    LineOutcome outcome;
    CommandFields expected;
};

class EngineReadLine : public testing::TestWithParam<ReadCase> {};

TEST_P(EngineReadLine, WritesOnlyTheFieldsOfItsKind) {
    WizardState state;
    state.PlaceholderNames = {"{Card}"};
    state.PlaceholderValues = {"E:"};
    RecordingCopyUtility engine(state);
    FillPrevious(engine);

    // The two filter arguments are stored as FolderFilter and FileFilter only by copy kinds.
    // Remove, DeleteAllFiles and DeleteFile keep the earlier filters.
    LineOutcome outcome = engine.ReadLine(GetParam().line, "Maps;tmp*", "*.bak");

    EXPECT_EQ(outcome, GetParam().outcome);
    EXPECT_EQ(Fields(engine), GetParam().expected);
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultNone);
    EXPECT_TRUE(engine.steps.empty());
}

using K = ScriptCommandKind;
const CommandFields kUntouched{"E:\\prev-src", "F:\\prev-dst", "prevFolders", "prevFiles",
                               "prev*",        true,           K::Copy,       "E:\\prev.dat"};

// Copy and SCopy leave IncludeList and Recursive as they were, even though the parser gives SCopy
// recursive false. SACopy writes both. SRemove writes source, list and recursive, but not target
// or filters. DeleteFile writes only its file and kind. "E:\a{" swallows the marker in expansion
// and becomes Unrecognised. "{Gone" expands to nothing and leaves a missing folder. An overlong
// line gives TooLong, and none of these refused lines changes a field.
const ReadCase kReadCases[] = {
    {"CopyTakesFilterViews",
     "Z:\\w\\SDCard\\ --[Copy]--> E:\\",
     LineOutcome::Command,
     {"Z:\\w\\SDCard\\", "E:\\", "Maps;tmp*", "*.bak", "prev*", true, K::Copy, "E:\\prev.dat"}},
    {"SCopyLeavesRecursiveToExecutor",
     "E:\\a --[SCopy]--> F:\\b",
     LineOutcome::Command,
     {"E:\\a", "F:\\b", "Maps;tmp*", "*.bak", "prev*", true, K::SCopy, "E:\\prev.dat"}},
    {"SACopySetsListAndRecursive",
     "E:\\a --[SACopy \"*.dat\"]--> F:\\b",
     LineOutcome::Command,
     {"E:\\a", "F:\\b", "Maps;tmp*", "*.bak", "*.dat", false, K::ACopy, "E:\\prev.dat"}},
    {"SRemoveKeepsFiltersAndTarget",
     "[SRemove \"*.tmp\"] E:\\dir",
     LineOutcome::Command,
     {"E:\\dir", "F:\\prev-dst", "prevFolders", "prevFiles", "*.tmp", false, K::Remove,
      "E:\\prev.dat"}},
    {"DeleteAllFilesIsRecursive",
     "[DeleteAllFiles] E:\\\\",
     LineOutcome::Command,
     {"E:\\\\", "F:\\prev-dst", "prevFolders", "prevFiles", "prev*", true, K::DeleteAllFiles,
      "E:\\prev.dat"}},
    {"DeleteFileSetsOnlyItsFile",
     "[DeleteFile] E:\\Save\\x.dat",
     LineOutcome::Command,
     {"E:\\prev-src", "F:\\prev-dst", "prevFolders", "prevFiles", "prev*", true, K::DeleteFile,
      "E:\\Save\\x.dat"}},
    {"PlaceholdersExpandedFirst",
     "{card}\\a --[Copy]--> {CARD}\\",
     LineOutcome::Command,
     {"E:\\a", "E:\\", "Maps;tmp*", "*.bak", "prev*", true, K::Copy, "E:\\prev.dat"}},
    {"BracesOfNoPlaceholderKept",
     "E:\\{x}\\ --[Copy]--> F:\\",
     LineOutcome::Command,
     {"E:\\{x}\\", "F:\\", "Maps;tmp*", "*.bak", "prev*", true, K::Copy, "E:\\prev.dat"}},
    {"EmptyLineIsComment", "", LineOutcome::Comment, kUntouched},
    {"CommentHoldingMarker", ";E:\\a --[Copy]--> F:\\", LineOutcome::Comment, kUntouched},
    {"BlankBeforeSemicolonIsNoComment", " ;x", LineOutcome::Unrecognised, kUntouched},
    {"UnclosedBraceEatsMarker", "E:\\a{ --[Copy]--> F:\\", LineOutcome::Unrecognised, kUntouched},
    {"Malformed", "[Remove \"x\" E:\\dir", LineOutcome::Malformed, kUntouched},
    {"MissingTarget", "E:\\a --[Copy]--> ", LineOutcome::MissingPath, kUntouched},
    {"PlaceholderExpandingToNothing", "[DeleteAllFiles] {Gone", LineOutcome::MissingPath,
     kUntouched},
    {"TooLong", "[DeleteAllFiles] E:\\" + std::string(1100, 'a'), LineOutcome::TooLong, kUntouched},
};

INSTANTIATE_TEST_SUITE_P(Cases, EngineReadLine, testing::ValuesIn(kReadCases), CaseName());

// State() must return the very WizardState passed in, not a copy, because expansion reads
// placeholders from it.
TEST(CXCopyUtilityFields, StartAsAFreshEngine) {
    WizardState state;
    RecordingCopyUtility engine(state);
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultNone);
    EXPECT_TRUE(engine.Recursive);
    EXPECT_FALSE(engine.IncludeMode);
    EXPECT_FALSE(engine.DeleteMode);
    EXPECT_TRUE(engine.SourcePath.empty());
    EXPECT_TRUE(engine.TargetPath.empty());
    EXPECT_TRUE(engine.ExcludedFolderNames.empty());
    EXPECT_TRUE(engine.IncludedFilePatterns.empty());
    EXPECT_EQ(&engine.State(), &state);
}

TEST(CXCopyUtilityExpand, UsesTheWizardStatePlaceholders) {
    WizardState state;
    RecordingCopyUtility engine(state);
    // The names are set only after construction, yet the second call sees them, so the lookup
    // happens on each call.
    EXPECT_EQ(engine.ExpandPlaceholders("{Card}\\x"), "{Card}\\x");
    state.PlaceholderNames = {"{Card}"};
    state.PlaceholderValues = {"E:"};
    EXPECT_EQ(engine.ExpandPlaceholders("{Card}\\x"), "E:\\x");
}

// The same engine reads the two lines an install script starts with. The Copy line replaces the
// DeleteAllFiles kind and source.
TEST(CXCopyUtilityScript, InstallScriptLinesReadInOrder) {
    WizardState state;
    RecordingCopyUtility engine(state);
    const std::string source = "Z:\\opt\\quorva\\更新精靈\\SDCard";

    ASSERT_EQ(engine.ReadLine("[DeleteAllFiles] E:\\\\", "", ""), LineOutcome::Command);
    EXPECT_EQ(engine.CommandKind, ScriptCommandKind::DeleteAllFiles);
    EXPECT_EQ(engine.SourcePath, "E:\\\\");

    ASSERT_EQ(engine.ReadLine(source + "\\ --[Copy]--> E:\\", "", ""), LineOutcome::Command);
    EXPECT_EQ(engine.CommandKind, ScriptCommandKind::Copy);
    EXPECT_EQ(engine.SourcePath, source + "\\");
    EXPECT_EQ(engine.TargetPath, "E:\\");
    EXPECT_EQ(engine.FolderFilter, "");
    EXPECT_EQ(engine.FileFilter, "");
}

// A DeleteAllFiles folder with a doubled final backslash keeps it; the
// platform takes it for the same folder as with one.
TEST(CXCopyUtilityScript, DoubledBackslashFolderNamesTheSameFolder) {
    TestFolder card;
    card.WriteFile("KT_Way/Maps/a.key", "k");
    // Drive E: is mapped to the test folder only long enough to convert both paths. It is removed
    // before any ASSERT can return early, so no mapping outlives the test.
    platform::SetDrive('E', card.path());
    WizardState state;
    RecordingCopyUtility engine(state);

    ASSERT_EQ(engine.ReadLine("[DeleteAllFiles] E:\\KT_Way\\\\", "", ""), LineOutcome::Command);
    platform::NativePath doubled = platform::ToNativePath(engine.SourcePath);
    platform::NativePath single = platform::ToNativePath("E:\\KT_Way\\");
    platform::RemoveDrive('E');

    EXPECT_EQ(engine.SourcePath, "E:\\KT_Way\\\\");
    // The conversion must report no error before its path is compared. Both forms end at the
    // folder itself, with no trailing separator.
    ASSERT_EQ(doubled.error, 0u);
    EXPECT_EQ(doubled.path, single.path);
    EXPECT_EQ(doubled.path, card.path() + "/KT_Way");
}

}  // namespace
