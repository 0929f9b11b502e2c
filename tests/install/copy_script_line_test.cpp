/*
 * Checks ParseScriptLine, which reads one install-script line into a ParsedLine: an outcome and,
 * for an accepted command, a ScriptCommand with kind, source and target paths, include list,
 * delete target and recursive flag. The accepted cases fix where each marker may stand, the order
 * in which markers are tried, and exactly how many characters around a marker are dropped. Refused
 * lines must report why and leave the command equal to a default ScriptCommand. IsCommentLine,
 * IsRefusedLine and the three kind predicates are checked on their own.
 */
#include "install/copy_script_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/named_case.h"

// Found by the test framework next to the type it prints.
void PrintTo(const ScriptCommand& c, std::ostream* out) {
    *out << "kind=" << static_cast<int>(c.kind) << " source=\"" << c.sourcePath << "\" target=\""
         << c.targetPath << "\" include=\"" << c.includeList << "\" file=\"" << c.deleteFileTarget
         << "\" recursive=" << c.recursive;
}

namespace {

using Kind = ScriptCommandKind;

// Builds the expected command for every kind except DeleteFile. deleteFileTarget stays at its
// default, so the whole-object comparison also proves the parser leaves it empty.
ScriptCommand Make(Kind kind, std::string source, std::string target, std::string include,
                   bool recursive) {
    ScriptCommand command;
    command.kind = kind;
    command.sourcePath = std::move(source);
    command.targetPath = std::move(target);
    command.includeList = std::move(include);
    command.recursive = recursive;
    return command;
}

// Only the kind and the file are set. The paths, the list and the recursive flag must come out of
// the parser at their defaults.
ScriptCommand MakeDeleteFile(std::string file) {
    ScriptCommand command;
    command.kind = Kind::DeleteFile;
    command.deleteFileTarget = std::move(file);
    return command;
}

struct CommandCase : NamedCase {
    std::string line;
    ScriptCommand expected;
};

class CommandLine : public testing::TestWithParam<CommandCase> {};

// ASSERT ends the case on a wrong outcome before the command fields are compared.
TEST_P(CommandLine, ReadsTheCommand) {
    ParsedLine parsed = ParseScriptLine(GetParam().line);
    ASSERT_EQ(parsed.outcome, LineOutcome::Command) << GetParam().line;
    EXPECT_EQ(parsed.command, GetParam().expected) << GetParam().line;
}

// For the copy markers, exactly one character is dropped on each side, whatever it is: without
// blanks, "SDCard\--[Copy]-->E:\" loses the source's last backslash and the target's "E". Only one
// blank goes, so "my maps  " keeps one. A full-width space is dropped whole, so the count is in
// characters, not bytes. SCopy and SACopy give recursive false, and SACopy is stored as kind
// ACopy. With no closing quote before the end bracket, the list runs through that bracket, as in
// "*.x]". For Remove, the first ']' of the line closes the list even inside quotes: "a]b" yields
// the list "a]" and the folder "\"] E:\dir". DeleteAllFiles drops one character, then any spaces
// and tabs, and keeps trailing blanks. Copy is tried before DeleteFile, Remove before
// DeleteAllFiles, and SCopy before ACopy.
const CommandCase kCommandCases[] = {
    // Copy and SCopy: one separator on each side of the marker.
    {"CopyToDriveRoot", "Z:\\w\\SDCard\\ --[Copy]--> E:\\",
     Make(Kind::Copy, "Z:\\w\\SDCard\\", "E:\\", "", true)},
    {"CopyWithoutBlanksLosesACharacterEachSide", "Z:\\w\\SDCard\\--[Copy]-->E:\\",
     Make(Kind::Copy, "Z:\\w\\SDCard", ":\\", "", true)},
    {"SeparatorIsNotLookedAt", "E:\\srcX--[Copy]-->YF:\\dst",
     Make(Kind::Copy, "E:\\src", "F:\\dst", "", true)},
    {"OnlyOneBlankDropped", "E:\\my maps  --[Copy]-->  E:\\x ",
     Make(Kind::Copy, "E:\\my maps ", " E:\\x ", "", true)},
    {"ChinesePathsKept", "Z:\\更新精靈\\SDCard\\ --[Copy]--> E:\\地圖",
     Make(Kind::Copy, "Z:\\更新精靈\\SDCard\\", "E:\\地圖", "", true)},
    {"WideSeparatorDroppedWhole", "E:\\地圖　--[Copy]-->　E:\\",
     Make(Kind::Copy, "E:\\地圖", "E:\\", "", true)},
    {"SCopy", "E:\\a --[SCopy]--> F:\\b", Make(Kind::SCopy, "E:\\a", "F:\\b", "", false)},
    {"SCopyWithoutBlanks", "E:\\a\\--[SCopy]-->F:\\b",
     Make(Kind::SCopy, "E:\\a", ":\\b", "", false)},

    // ACopy and SACopy: the quoted list between the word and "]-->".
    {"ACopy", "E:\\a --[ACopy \"*.txt;b.dat\"]--> F:\\b",
     Make(Kind::ACopy, "E:\\a", "F:\\b", "*.txt;b.dat", true)},
    {"SACopy", "E:\\a --[SACopy \"*.txt\"]--> F:\\b",
     Make(Kind::ACopy, "E:\\a", "F:\\b", "*.txt", false)},
    {"ACopyIgnoresTextAroundTheQuotes", "E:\\a --[ACopy xx\"*.x\"yy]--> F:\\b",
     Make(Kind::ACopy, "E:\\a", "F:\\b", "*.x", true)},
    {"ACopyQuoteRightAfterWord", "E:\\a --[ACopy\"*.x\"]--> F:\\b",
     Make(Kind::ACopy, "E:\\a", "F:\\b", "*.x", true)},
    {"ACopyUnclosedQuoteRunsToBracket", "E:\\a --[ACopy \"*.x]--> F:\\b",
     Make(Kind::ACopy, "E:\\a", "F:\\b", "*.x]", true)},
    {"ACopyWithoutQuotesHasEmptyList", "E:\\a --[ACopy *.x]--> F:\\b",
     Make(Kind::ACopy, "E:\\a", "F:\\b", "", true)},
    {"ACopyTargetAfterOneSeparator", "E:\\a --[ACopy \"x\"]-->F:\\b",
     Make(Kind::ACopy, "E:\\a", ":\\b", "x", true)},

    // Remove and SRemove: the first ']' of the line closes the list.
    {"Remove", "[Remove \"*.tmp;old.dat\"] E:\\dir",
     Make(Kind::Remove, "E:\\dir", "", "*.tmp;old.dat", true)},
    {"SRemove", "[SRemove \"*.tmp\"] E:\\dir", Make(Kind::Remove, "E:\\dir", "", "*.tmp", false)},
    {"RemoveFolderMayHoldBracket", "[Remove \"*.tmp\"] E:\\dir]x",
     Make(Kind::Remove, "E:\\dir]x", "", "*.tmp", true)},
    {"RemoveBracketInsideQuotesCloses", "[Remove \"a]b\"] E:\\dir",
     Make(Kind::Remove, "\"] E:\\dir", "", "a]", true)},
    {"RemoveSeparatorNotLookedAt", "[Remove \"x\"]E:\\dir",
     Make(Kind::Remove, ":\\dir", "", "x", true)},
    {"RemoveWithoutQuotesHasEmptyList", "[Remove] E:\\dir",
     Make(Kind::Remove, "E:\\dir", "", "", true)},

    // DeleteAllFiles: the character after the marker goes, then all blanks.
    {"DeleteAllFilesDoubledBackslashKept", "[DeleteAllFiles] E:\\\\",
     Make(Kind::DeleteAllFiles, "E:\\\\", "", "", true)},
    {"DeleteAllFilesSkipsBlanks", "[DeleteAllFiles]  \t  E:\\KT_Way",
     Make(Kind::DeleteAllFiles, "E:\\KT_Way", "", "", true)},
    {"DeleteAllFilesDropsAnyFirstCharacter", "[DeleteAllFiles]XE:\\a",
     Make(Kind::DeleteAllFiles, "E:\\a", "", "", true)},
    {"DeleteAllFilesWithoutBlank", "[DeleteAllFiles]E:\\a",
     Make(Kind::DeleteAllFiles, ":\\a", "", "", true)},
    {"DeleteAllFilesKeepsTrailingBlanks", "[DeleteAllFiles] E:\\a ",
     Make(Kind::DeleteAllFiles, "E:\\a ", "", "", true)},

    // DeleteFile
    {"DeleteFile", "[DeleteFile] E:\\Save\\a.dat", MakeDeleteFile("E:\\Save\\a.dat")},
    {"DeleteFileSeparatorNotLookedAt", "[DeleteFile]E:\\a.dat", MakeDeleteFile(":\\a.dat")},

    // Where the marker stands and which marker wins.
    {"MarkerAnywhereInLine", "now: [DeleteFile] E:\\a", MakeDeleteFile("E:\\a")},
    {"CopyMarkerTestedFirst", "E:\\[DeleteFile] --[Copy]--> F:\\",
     Make(Kind::Copy, "E:\\[DeleteFile]", "F:\\", "", true)},
    {"RemoveTestedBeforeDeleteAllFiles", "[Remove \"a\"] E:\\[DeleteAllFiles]",
     Make(Kind::Remove, "E:\\[DeleteAllFiles]", "", "a", true)},
    {"SCopyTestedBeforeACopy", "E:\\--[ACopy\\ --[SCopy]--> F:\\",
     Make(Kind::SCopy, "E:\\--[ACopy\\", "F:\\", "", false)},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(kCommandCases), CaseName());

struct RefusedCase : NamedCase {
    std::string line;
    LineOutcome outcome;
};

class RefusedLine : public testing::TestWithParam<RefusedCase> {};

// A refused line must carry no command fields at all, and its outcome must count as refused.
TEST_P(RefusedLine, RunsNoCommand) {
    ParsedLine parsed = ParseScriptLine(GetParam().line);
    EXPECT_EQ(parsed.outcome, GetParam().outcome) << GetParam().line;
    EXPECT_TRUE(IsRefusedLine(parsed.outcome));
    EXPECT_EQ(parsed.command, ScriptCommand{});
}

// Markers match case exactly. A Remove whose first ']' comes before the marker, or that has none,
// is Malformed, as is an ACopy without "]-->" straight after its list. A path that is empty or
// only blanks after the one-character trim is MissingPath; " --[Copy]--> E:\" loses its lone blank
// and so has no source.
const RefusedCase kRefusedCases[] = {
    {"NoMarker", "hello", LineOutcome::Unrecognised},
    {"MarkerCaseMatters", "E:\\a --[copy]--> F:\\", LineOutcome::Unrecognised},
    {"RemoveCaseMatters", "[remove \"x\"] E:\\a", LineOutcome::Unrecognised},
    {"ArrowReversed", "E:\\a -->[Copy]-- F:\\", LineOutcome::Unrecognised},
    {"BlankLine", "   ", LineOutcome::Unrecognised},

    {"RemoveWithoutBracket", "[Remove \"x\" E:\\dir", LineOutcome::Malformed},
    {"SRemoveWithoutBracket", "[SRemove \"x\"", LineOutcome::Malformed},
    {"BracketOnlyBeforeRemove", "x] [Remove \"a\" E:\\dir", LineOutcome::Malformed},
    {"FirstBracketBeforeRemove", "x] [Remove \"a\"] E:\\dir", LineOutcome::Malformed},
    {"ACopyWithoutEnd", "E:\\a --[ACopy \"x\" --> F:\\", LineOutcome::Malformed},
    {"SACopyEndBrokenByBlank", "E:\\a --[SACopy \"x\"] --> F:\\", LineOutcome::Malformed},
    {"ACopyEndOnlyBeforeMarker", "]--> --[ACopy \"x\" F:\\", LineOutcome::Malformed},

    {"CopyMarkerAtLineStart", "--[Copy]--> E:\\", LineOutcome::MissingPath},
    {"CopySourceOnlySeparator", " --[Copy]--> E:\\", LineOutcome::MissingPath},
    {"CopySourceBlank", "    --[Copy]--> E:\\", LineOutcome::MissingPath},
    {"CopyTargetMissing", "E:\\a --[Copy]-->", LineOutcome::MissingPath},
    {"CopyTargetOnlySeparator", "E:\\a --[Copy]--> ", LineOutcome::MissingPath},
    {"CopyTargetBlank", "E:\\a --[Copy]-->    ", LineOutcome::MissingPath},
    {"SCopySourceMissing", " --[SCopy]--> E:\\", LineOutcome::MissingPath},
    {"ACopySourceMissing", "--[ACopy \"x\"]--> E:\\", LineOutcome::MissingPath},
    {"SACopyTargetMissing", "E:\\a --[SACopy \"x\"]--> ", LineOutcome::MissingPath},
    {"RemoveFolderMissing", "[Remove \"x\"]", LineOutcome::MissingPath},
    {"SRemoveFolderBlank", "[SRemove \"x\"]   ", LineOutcome::MissingPath},
    {"DeleteAllFilesFolderMissing", "[DeleteAllFiles]", LineOutcome::MissingPath},
    {"DeleteAllFilesFolderBlank", "[DeleteAllFiles]    ", LineOutcome::MissingPath},
    {"DeleteFileMissing", "[DeleteFile]", LineOutcome::MissingPath},
    {"DeleteFileBlank", "[DeleteFile]  ", LineOutcome::MissingPath},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedLine, testing::ValuesIn(kRefusedCases), CaseName());

TEST(LineOutcomeRule, OnlyCommandsAndCommentsAreAccepted) {
    EXPECT_FALSE(IsRefusedLine(LineOutcome::Command));
    EXPECT_FALSE(IsRefusedLine(LineOutcome::Comment));
    // TooLong has no case in the parser table above. ReadLine gives it for an overlong line, and
    // it must still count as refused.
    for (LineOutcome refused : {LineOutcome::Unrecognised, LineOutcome::Malformed,
                                LineOutcome::MissingPath, LineOutcome::TooLong}) {
        EXPECT_TRUE(IsRefusedLine(refused));
    }
}

// Only an empty line or a ';' in the very first position makes a comment. A leading blank or a
// later ';' sends the line on to the parser.
TEST(CommentLine, EmptyOrSemicolonFirst) {
    EXPECT_TRUE(IsCommentLine(""));
    EXPECT_TRUE(IsCommentLine(";"));
    EXPECT_TRUE(IsCommentLine(";E:\\a --[Copy]--> F:\\"));
    EXPECT_FALSE(IsCommentLine(" ;E:\\a"));
    EXPECT_FALSE(IsCommentLine("E:\\a --[Copy]--> F:\\ ;"));
}

struct KindCase {
    ScriptCommandKind kind;
    bool copy;
    bool includeList;
    bool deletes;
};

// Remove is the only kind that both chooses by include list and deletes. ACopy is the only copy
// kind that uses a list.
TEST(CommandKinds, ModesFollowTheKind) {
    const KindCase cases[] = {
        {Kind::Copy, true, false, false},           {Kind::SCopy, true, false, false},
        {Kind::ACopy, true, true, false},           {Kind::Remove, false, true, true},
        {Kind::DeleteAllFiles, false, false, true}, {Kind::DeleteFile, false, false, true},
    };
    for (const KindCase& c : cases) {
        // One test loops over all six kinds, so the trace tags a failure with the kind's number.
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(IsCopyKind(c.kind), c.copy);
        EXPECT_EQ(ChoosesByIncludeList(c.kind), c.includeList);
        EXPECT_EQ(DeletesFiles(c.kind), c.deletes);
    }
}

}  // namespace
