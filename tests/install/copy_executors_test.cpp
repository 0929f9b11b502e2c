// The copy engine's executors on real folder trees: drive S: holds a source
// tree, drive E: plays the card.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "install/copy_command_runner.h"
#include "install/walk_rules.h"
#include "install_test_support.h"
#include "platform/file_system.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;
using Folders = std::vector<std::string>;

// One table row: source and card trees map a relative path to its contents, a path ending in a
// slash stands for an empty folder, and the lines run in order under the given folder and file
// filters before the card is compared with the expected files and folders.
struct ExecutorCase : NamedCase {
    Tree source;
    Tree card;
    std::string naviFolder;
    std::vector<std::string> lines;
    std::string folderFilter;
    std::string fileFilter;
    Tree expectedCard;
    Folders expectedFolders;
};

// CopyScene supplies the source on S:, the card on E:, the wizard state, the engine and the
// scripted boxes; the parameter adds one table row.
class Executors : public CopyScene, public testing::WithParamInterface<ExecutorCase> {};

TEST_P(Executors, LeaveTheCardAsTheirRulesSay) {
    const ExecutorCase& c = GetParam();
    WriteTree(source.path(), c.source);
    WriteTree(card.path(), c.card);
    // The delete walk reads the navi folder from the state, so it is set before any line runs.
    state.NaviFolder = c.naviFolder;

    for (const std::string& line : c.lines) {
        // ASSERT stops at the first line the engine refuses to run, naming that line.
        ASSERT_TRUE(engine.RunScriptLine(line, boxes, c.folderFilter, c.fileFilter)) << line;
        EXPECT_EQ(engine.Result, CXCopyUtility::kResultSuccess) << line;
    }

    EXPECT_EQ(ReadTree(card.path()), c.expectedCard);
    // Folders are compared apart from files, so a folder a walk empties and removes, or keeps
    // empty, shows here.
    EXPECT_EQ(ListFolders(card.path()), c.expectedFolders);
    // Each line must end with exactly one command-ended step and none may stop.
    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepCommandEnded), static_cast<int>(c.lines.size()));
    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepStopped), 0);
    EXPECT_FALSE(CopyStopEventIsSet(state)) << "a finished command resets its run permission";
    // No row may raise a message box; the rows that report errors are tested on their own below.
    EXPECT_TRUE(boxes.texts().empty());
    // Only the file count of the source is compared, so a copy that moved its files would fail
    // here.
    EXPECT_EQ(ReadTree(source.path()).size(), c.source.size()) << "a copy leaves its source";
}

// Shared by the SCopy, ACopy and SACopy rows, with keep.dat at the top and again two folders down.
const Tree kNestedSource = {
    {"a.txt", "s-a"},       {"sub/b.txt", "s-b"},     {"sub/deep/c.txt", "s-c"},
    {"keep.dat", "s-keep"}, {"other.dat", "s-other"}, {"sub/deep/keep.dat", "s-keep2"},
};

INSTANTIATE_TEST_SUITE_P(
    Tables, Executors,
    testing::Values(
        ExecutorCase{
            "CopyTreeIntoNewFolder",
            {{"a.txt", "s-a"}, {"sub/b.txt", "s-b"}, {"sub/deep/c.txt", "s-c"}},
            {},
            "",
            {"S:\\ --[Copy]--> E:\\dst"},
            "",
            "",
            {{"dst/a.txt", "s-a"}, {"dst/sub/b.txt", "s-b"}, {"dst/sub/deep/c.txt", "s-c"}},
            {"dst", "dst/sub", "dst/sub/deep"}},
        ExecutorCase{"CopyOntoDriveRootReplacesFiles",
                     {{"a.txt", "s-a"}, {"sub/b.txt", "s-b"}},
                     {{"a.txt", "old"}, {"c.txt", "c"}},
                     "",
                     {"S:\\ --[Copy]--> E:\\"},
                     "",
                     "",
                     {{"a.txt", "s-a"}, {"sub/b.txt", "s-b"}, {"c.txt", "c"}},
                     {"sub"}},
        ExecutorCase{"CopyReplacesCardFilesWhateverTheirCase",
                     {{"Maps/ABC.hdr", "new"}, {"sub/b.txt", "s-b"}, {"sub/c.txt", "s-c"}},
                     {{"maps/abc.HDR", "old"}, {"SUB/B.TXT", "old-b"}},
                     "",
                     {"S:\\ --[Copy]--> E:\\"},
                     "",
                     "",
                     {{"maps/abc.HDR", "new"}, {"SUB/B.TXT", "s-b"}, {"SUB/c.txt", "s-c"}},
                     {"SUB", "maps"}},
        // The card keeps one file per name ignoring case, as a FAT card would:
        // the later source file in listing order lands on the earlier one.
        ExecutorCase{"SourceNamesDifferingInCaseLandOnOneCardFile",
                     {{"a.txt", "lower"}, {"A.TXT", "upper"}},
                     {},
                     "",
                     {"S:\\ --[Copy]--> E:\\dst"},
                     "",
                     "",
                     {{"dst/A.TXT", "lower"}},
                     {"dst"}},
        ExecutorCase{
            "CopyFolderFilterAtAnyDepth",
            {{"a.txt", "s-a"},
             {"Maps/m.txt", "m"},
             {"sub/maps/m2.txt", "m2"},
             {"sub/MAPS/m3.txt", "m3"},
             {"tmpx/t.txt", "t"},
             {"sub/TMP1/t2.txt", "t2"},
             {"sub/keep/k.txt", "k"},
             {"sub/atmp/x.txt", "x"}},
            {},
            "",
            {"S:\\ --[Copy]--> E:\\dst"},
            "Maps;tmp*",
            "",
            {{"dst/a.txt", "s-a"}, {"dst/sub/keep/k.txt", "k"}, {"dst/sub/atmp/x.txt", "x"}},
            {"dst", "dst/sub", "dst/sub/atmp", "dst/sub/keep"}},
        ExecutorCase{"CopyFileFilterAtAnyDepth",
                     {{"a.txt", "s-a"},
                      {"skip.txt", "no"},
                      {"sub/SKIP.TXT", "no"},
                      {"sub/x.bak", "no"},
                      {"sub/deep/y.BAK", "no"},
                      {"sub/deep/z.dat", "z"}},
                     {},
                     "",
                     {"S:\\ --[Copy]--> E:\\dst"},
                     "",
                     ";*.bak;;Skip.txt;",
                     {{"dst/a.txt", "s-a"}, {"dst/sub/deep/z.dat", "z"}},
                     {"dst", "dst/sub", "dst/sub/deep"}},
        ExecutorCase{"SCopyThenCopyWalksRecursivelyAgain",
                     kNestedSource,
                     {},
                     "",
                     {"S:\\ --[SCopy]--> E:\\top", "S:\\ --[Copy]--> E:\\all"},
                     "",
                     "",
                     {{"top/a.txt", "s-a"},
                      {"top/keep.dat", "s-keep"},
                      {"top/other.dat", "s-other"},
                      {"all/a.txt", "s-a"},
                      {"all/keep.dat", "s-keep"},
                      {"all/other.dat", "s-other"},
                      {"all/sub/b.txt", "s-b"},
                      {"all/sub/deep/c.txt", "s-c"},
                      {"all/sub/deep/keep.dat", "s-keep2"}},
                     {"all", "all/sub", "all/sub/deep", "top"}},
        ExecutorCase{"ACopyChoosesNamesAndPatternsAtAnyDepth",
                     kNestedSource,
                     {},
                     "",
                     {"S:\\ --[ACopy \"*.TXT;KEEP.dat\"]--> E:\\dst"},
                     "",
                     "",
                     {{"dst/a.txt", "s-a"},
                      {"dst/keep.dat", "s-keep"},
                      {"dst/sub/b.txt", "s-b"},
                      {"dst/sub/deep/c.txt", "s-c"},
                      {"dst/sub/deep/keep.dat", "s-keep2"}},
                     {"dst", "dst/sub", "dst/sub/deep"}},
        ExecutorCase{"ACopyWithNamesOnlyChoosesThoseNames",
                     kNestedSource,
                     {},
                     "",
                     {"S:\\ --[ACopy \"keep.dat\"]--> E:\\dst"},
                     "",
                     "",
                     {{"dst/keep.dat", "s-keep"}, {"dst/sub/deep/keep.dat", "s-keep2"}},
                     {"dst", "dst/sub", "dst/sub/deep"}},
        ExecutorCase{"SACopyStaysInTheTopFolder",
                     kNestedSource,
                     {},
                     "",
                     {"S:\\ --[SACopy \"*.txt\"]--> E:\\dst"},
                     "",
                     "",
                     {{"dst/a.txt", "s-a"}},
                     {"dst"}},
        ExecutorCase{"RemoveDeletesListedFilesAtAnyDepth",
                     {},
                     {{"a.tmp", "1"}, {"b.txt", "2"}, {"sub/c.TMP", "3"}, {"sub/d.txt", "4"}},
                     "",
                     {"[Remove \"*.tmp\"] E:\\"},
                     "",
                     "",
                     {{"b.txt", "2"}, {"sub/d.txt", "4"}},
                     {"sub"}},
        ExecutorCase{"SRemoveDeletesInTheTopFolderOnly",
                     {},
                     {{"a.tmp", "1"}, {"b.txt", "2"}, {"sub/c.tmp", "3"}},
                     "",
                     {"[SRemove \"*.tmp\"] E:\\"},
                     "",
                     "",
                     {{"b.txt", "2"}, {"sub/c.tmp", "3"}},
                     {"sub"}},
        ExecutorCase{
            "DeleteAllFilesWithEmptyNaviFolderSparesSoundFolders",
            {},
            {{"root.txt", "r"},
             {"KT_Way/Maps/a.hdr", "h"},
             {"KT_Way/Sounds/v.wav", "v"},
             {"sounds/s.wav", "s"},
             {"SOUNDS/x.wav", "x"},
             {"other/Sounds/y.wav", "y"},
             {"emptied/deep/z.txt", "z"},
             {"empty/", ""}},
            "",
            {"[DeleteAllFiles] E:\\\\"},
            "",
            "",
            {{"KT_Way/Sounds/v.wav", "v"}, {"sounds/s.wav", "s"}, {"other/Sounds/y.wav", "y"}},
            {"KT_Way", "KT_Way/Sounds", "other", "other/Sounds", "sounds"}},
        ExecutorCase{"DeleteAllFilesWithNaviFolderDeletesOnlyItsDataAndApks",
                     {},
                     {{"KT_Way/Maps/a.hdr", "h"},
                      {"KT_Way/Navi.exe", "n"},
                      {"KT_Way/Sounds/v.wav", "v"},
                      {"KT_Way/inner/", ""},
                      {"app/nav.apk", "apk"},
                      {"app/readme.txt", "doc"},
                      {"music/song.mp3", "m"},
                      {"outside/", ""},
                      {"root.apk.txt", "apk-in-name"},
                      {"Photos/notes.apk.txt", "apk-in-name"},
                      {"KT_Way_Backup/QVAPOI17_2019.dat", "own backup"},
                      {"KT_Way_Backup/old/", ""},
                      {"My_KT_Way/a.dat", "other folder"}},
                     "\\KT_Way",
                     {"[DeleteAllFiles] E:\\\\"},
                     "",
                     "",
                     {{"KT_Way/Sounds/v.wav", "v"},
                      {"app/readme.txt", "doc"},
                      {"music/song.mp3", "m"},
                      {"root.apk.txt", "apk-in-name"},
                      {"Photos/notes.apk.txt", "apk-in-name"},
                      {"KT_Way_Backup/QVAPOI17_2019.dat", "own backup"},
                      {"My_KT_Way/a.dat", "other folder"}},
                     {"KT_Way", "KT_Way/Sounds", "KT_Way_Backup", "KT_Way_Backup/old", "My_KT_Way",
                      "Photos", "app", "music", "outside"}},
        ExecutorCase{"DeleteFileDeletesOneFile",
                     {},
                     {{"a.txt", "a"}, {"sub/b.txt", "b"}},
                     "\\Elsewhere",
                     {"[DeleteFile] E:\\sub\\B.TXT"},
                     "",
                     "",
                     {{"a.txt", "a"}},
                     {"sub"}},
        ExecutorCase{"Click05WavIsNeverCopiedInAnyCase",
                     {{"a.txt", "s-a"}, {"CLICK05.WAV", "c1"}, {"sub/Click05.wav", "c2"}},
                     {{"dst/sub/click05.wav", "unit's own"}},
                     "",
                     {"S:\\ --[Copy]--> E:\\dst"},
                     "",
                     "",
                     {{"dst/a.txt", "s-a"}, {"dst/sub/click05.wav", "unit's own"}},
                     {"dst", "dst/sub"}}),
    CaseName());

// True only when stat succeeds and no write bit is set for owner, group or others; a missing file
// gives false, so callers check the tree first.
bool IsReadOnly(const std::string& linuxPath) {
    struct stat info {};
    return stat(linuxPath.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

class ExecutorsOnReadOnlyFiles : public CopyScene {};

// The source file is read-only and so is the card file it replaces; both copies must end writable,
// while the source keeps its mode.
TEST_F(ExecutorsOnReadOnlyFiles, CopiesReplaceReadOnlyTargetsAndLeaveThemWritable) {
    WriteTree(source.path(), {{"ro-source.txt", "new1"}, {"plain.txt", "new2"}});
    WriteTree(card.path(), {{"dst/plain.txt", "old"}});
    chmod((source.path() + "/ro-source.txt").c_str(), 0444);
    chmod((card.path() + "/dst/plain.txt").c_str(), 0444);

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\dst", boxes));

    EXPECT_EQ(engine.Result, CXCopyUtility::kResultSuccess);
    // Both files are checked for content before their modes, since IsReadOnly is false for a
    // missing file too.
    EXPECT_EQ(ReadTree(card.path()),
              (Tree{{"dst/ro-source.txt", "new1"}, {"dst/plain.txt", "new2"}}));
    EXPECT_FALSE(IsReadOnly(card.path() + "/dst/ro-source.txt"));
    EXPECT_FALSE(IsReadOnly(card.path() + "/dst/plain.txt"));
    EXPECT_TRUE(IsReadOnly(source.path() + "/ro-source.txt")) << "the source stays as it was";
}

// Besides the read-only files, the Maps folder loses its write bits, and the walk must still empty
// it and remove every folder, KT_Way included.
TEST_F(ExecutorsOnReadOnlyFiles, DeleteWalksAndDeleteFileRemoveReadOnlyFiles) {
    WriteTree(card.path(), {{"ro.txt", "1"}, {"KT_Way/Maps/ro.hdr", "2"}});
    chmod((card.path() + "/ro.txt").c_str(), 0444);
    chmod((card.path() + "/KT_Way/Maps/ro.hdr").c_str(), 0444);
    chmod((card.path() + "/KT_Way/Maps").c_str(), 0555);
    state.NaviFolder = "\\KT_Way";

    ASSERT_TRUE(engine.RunScriptLine("[DeleteFile] E:\\ro.txt", boxes));
    ASSERT_TRUE(engine.RunScriptLine("[DeleteAllFiles] E:\\", boxes));

    EXPECT_TRUE(ReadTree(card.path()).empty());
    EXPECT_TRUE(ListFolders(card.path()).empty());
}

TEST(ExecutorsOnNestedTargets, ACopyIntoItsOwnSourceCopiesTheTreeOnce) {
    TestFolder folder;
    WriteTree(folder.path(), {{"a.txt", "a"}, {"sub/b.txt", "b"}});
    const ScopedDrive drive('S', folder.path());
    WizardState state;
    RecordingEngine engine(state);
    ScriptedMessageBoxes boxes;

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> S:\\sub\\OUT", boxes));

    EXPECT_EQ(engine.Result, CXCopyUtility::kResultSuccess);
    EXPECT_EQ(ReadTree(folder.path()), (Tree{{"a.txt", "a"},
                                             {"sub/b.txt", "b"},
                                             {"sub/OUT/a.txt", "a"},
                                             {"sub/OUT/sub/b.txt", "b"}}));
}

class ExecutorsOnLinkedFolders : public CopyScene {};

// The link inside the navi folder points at another tree that also has a KT_Way folder; the walk
// must leave that tree's file alone and still succeed.
TEST_F(ExecutorsOnLinkedFolders, DeleteWalksNeverFollowALinkOutOfTheTree) {
    TestFolder outside;
    WriteTree(outside.path(), {{"KT_Way/precious.txt", "keep"}});
    WriteTree(card.path(), {{"KT_Way/Maps/a.hdr", "h"}});
    std::filesystem::create_directory_symlink(outside.path(), card.path() + "/KT_Way/linked");
    state.NaviFolder = "\\KT_Way";

    ASSERT_TRUE(engine.RunScriptLine("[DeleteAllFiles] E:\\\\", boxes));

    EXPECT_EQ(ReadTree(outside.path()), (Tree{{"KT_Way/precious.txt", "keep"}}));
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultSuccess);
}

// A link in a copy's source is never followed, whether it names a file or a
// folder: it is not copied and is reported as a file that cannot be copied.
class ExecutorsOnLinks : public CopyScene {};

TEST_F(ExecutorsOnLinks, ACopyNeverFollowsALinkAndReportsEachOne) {
    TestFolder outside;
    WriteTree(outside.path(), {{"shadow", "secret"}, {"dir/inner.txt", "outside"}});
    WriteTree(source.path(), {{"a.txt", "s-a"}, {"sub/b.txt", "s-b"}});
    std::filesystem::create_symlink(outside.path() + "/shadow", source.path() + "/sub/shadow");
    std::filesystem::create_directory_symlink(outside.path() + "/dir", source.path() + "/linked");
    std::filesystem::create_symlink(outside.path() + "/missing", source.path() + "/dangling");
    // Every box is answered OK, so the copy goes on past each link and all three are reported.
    boxes.AnswerEveryBoxWith(kAnswerOk);

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\dst", boxes));

    EXPECT_EQ(ReadTree(card.path()), (Tree{{"dst/a.txt", "s-a"}, {"dst/sub/b.txt", "s-b"}}));
    EXPECT_EQ(ListFolders(card.path()), (Folders{"dst", "dst/sub"}));
    // Each box names the link's place under the target folder on E:, not its place in the source;
    // the file link, the folder link and the dangling link each give one box, in the order listed.
    const std::string cannotCopy = "複製檔案發生錯誤!(Code:1920L)\nFolder:\"E:\\dst\\";
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{
                                 cannotCopy + "dangling\"\n系統無法存取此檔案。",
                                 cannotCopy + "linked\"\n系統無法存取此檔案。",
                                 cannotCopy + "sub\\shadow\"\n系統無法存取此檔案。",
                             }));
    // A reported error sets the result to kResultErrorReported even though every ordinary file was
    // copied.
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultErrorReported);
}

// Names a Windows name cannot hold (a backslash or one of :*?"<>| inside one
// Linux name) are never listed: neither deleted nor copied, and never read
// as a path into another folder.
class ExecutorsOnForeignNames : public CopyScene {};

TEST_F(ExecutorsOnForeignNames, NamesWindowsCannotHoldAreNeverWalked) {
    // Read as a path, the first odd name would lead to Photos\trip.jpg, the user's own file, which
    // must survive.
    WriteTree(card.path(), {{"KT_Way/Maps/a.hdr", "h"},
                            {"KT_Way/..\\Photos\\trip.jpg", "odd name"},
                            {"KT_Way/a:b.dat", "odd name"},
                            {"Photos/trip.jpg", "mine"}});
    WriteTree(source.path(), {{"new.hdr", "new"}, {"what?.txt", "odd"}, {"x|y", "odd"}});
    state.NaviFolder = "\\KT_Way";

    ASSERT_TRUE(engine.RunScriptLine("[DeleteAllFiles] E:\\\\", boxes));
    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\KT_Way\\Maps", boxes));

    // The delete walk empties KT_Way except for the two odd names, and the copy brings new.hdr but
    // neither odd source name.
    EXPECT_EQ(ReadTree(card.path()), (Tree{{"KT_Way/..\\Photos\\trip.jpg", "odd name"},
                                           {"KT_Way/a:b.dat", "odd name"},
                                           {"KT_Way/Maps/new.hdr", "new"},
                                           {"Photos/trip.jpg", "mine"}}));
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultSuccess);
    EXPECT_TRUE(boxes.texts().empty());
}

// A Windows-style path on the card, the navi folder, and whether the delete walk takes that path.
struct DeleteChoiceCase : NamedCase {
    std::string path;
    std::string naviFolder;
    bool deleted;
};

class DeleteWalkChoice : public testing::TestWithParam<DeleteChoiceCase> {};

// Calls the delete walk's choice directly, without a card or an engine.
TEST_P(DeleteWalkChoice, TakesWholeFolderNamesAndTheApkExtension) {
    const DeleteChoiceCase& c = GetParam();
    EXPECT_EQ(DeleteWalkDeletesFile(c.path, c.naviFolder), c.deleted);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DeleteWalkChoice,
    testing::Values(
        DeleteChoiceCase{"InTheNaviFolder", "E:\\\\KT_Way\\Maps\\a.hdr", "\\KT_Way", true},
        DeleteChoiceCase{"DirectlyInTheNaviFolder", "E:\\KT_Way\\Navi.exe", "\\KT_Way", true},
        DeleteChoiceCase{"FolderThatBeginsLikeIt", "E:\\\\KT_Way_Backup\\QVAPOI17_2019.dat",
                         "\\KT_Way", false},
        DeleteChoiceCase{"FolderThatEndsLikeIt", "E:\\My_KT_Way\\a.dat", "\\KT_Way", false},
        DeleteChoiceCase{"FileNamedLikeIt", "E:\\KT_Way", "\\KT_Way", false},
        DeleteChoiceCase{"OtherCase", "E:\\kt_way\\a.dat", "\\KT_Way", false},
        DeleteChoiceCase{"NaviFolderWithTrailingBackslash", "E:\\KT_Way\\a.dat", "\\KT_Way\\",
                         true},
        DeleteChoiceCase{"ApkAnywhere", "E:\\app\\nav.apk", "\\KT_Way", true},
        DeleteChoiceCase{"ApkInsideTheName", "E:\\Photos\\notes.apk.txt", "\\KT_Way", false},
        DeleteChoiceCase{"ApkInAFolderName", "E:\\x.apk\\a.txt", "\\KT_Way", false},
        DeleteChoiceCase{"EmptyNaviFolderTakesEverything", "E:\\music\\song.mp3", "", true}),
    CaseName());

}  // namespace
