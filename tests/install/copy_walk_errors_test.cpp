// Copying one file: progress steps by size, failures and their boxes, and
// the preparation of target folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/strings.h"
#include "install/copy_command_runner.h"
#include "install/copy_error_report.h"
#include "install_test_support.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

// Step boundaries in these tests fall on whole mebibytes.
constexpr uint64_t kMiB = 1 << 20;

// A file of the size, all holes: nothing is written to the disk.
bool MakeSparseFile(const std::string& path, uint64_t size) {
    // O_TRUNC empties an existing file first, and ftruncate then extends it with holes. close runs
    // even when ftruncate fails; both must succeed for true.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    return close(fd) == 0 && sized;
}

struct StepCase : NamedCase {
    uint64_t size;
    int steps;
};

class CopySteps : public CopyScene, public testing::WithParamInterface<StepCase> {};

// Steps are the size in MiB rounded up, with at least one: 0 and 1 byte give 1, 1 MiB gives 1, 1
// MiB + 1 gives 2, and 3 MiB gives 3.
TEST_P(CopySteps, FollowTheFileSizeInMebibytes) {
    ASSERT_TRUE(MakeSparseFile(source.path() + "/file.bin", GetParam().size));

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\dst", boxes));

    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepProgress), GetParam().steps);
    EXPECT_EQ(engine.copiedSizes, std::vector<uint64_t>{GetParam().size});
    EXPECT_EQ(std::filesystem::file_size(card.path() + "/dst/file.bin"), GetParam().size);
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultSuccess);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopySteps,
                         testing::Values(StepCase{"Empty", 0, 1}, StepCase{"OneByte", 1, 1},
                                         StepCase{"OneMebibyte", kMiB, 1},
                                         StepCase{"OneMebibyteAndOneByte", kMiB + 1, 2},
                                         StepCase{"ThreeMebibytes", 3 * kMiB, 3}),
                         CaseName());

class CopyOneFile : public CopyScene {};

// The file is not copied or counted as a target, yet its 2 MiB + 5 bytes still round up to 3
// progress steps.
TEST_F(CopyOneFile, Click05WavStillCountsItsStepsButNotItsBytes) {
    ASSERT_TRUE(MakeSparseFile(source.path() + "/Click05.WAV", 2 * kMiB + 5));

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\", boxes));

    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepProgress), 3);
    EXPECT_TRUE(engine.copyTargets.empty());
    EXPECT_TRUE(engine.copiedSizes.empty());
    EXPECT_FALSE(card.Exists("Click05.WAV"));
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultSuccess);
}

// copiedOk follows the walk order a, b, c, sub/d, so b is the one false entry. A failed file gives
// an Information box and no stop: the command ends once, no stopped step is taken, and the stop
// event stays unset.
TEST_F(CopyOneFile, AFileThatCannotBeCopiedGivesOneBoxAndTheRestIsCopied) {
    WriteTree(source.path(), {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}, {"sub/d.txt", "d"}});
    // A folder where the file should go: the copy is refused.
    card.MakeFolder("dst/b.txt/in-the-way");
    boxes.Answer(kAnswerOk);

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\dst", boxes));

    ASSERT_EQ(boxes.boxes().size(), 1u);
    const ScriptedMessageBoxes::Box box = boxes.boxes()[0];
    EXPECT_EQ(box.text, "複製檔案發生錯誤!(Code:5L)\nFolder:\"E:\\dst\\b.txt\"\n存取被拒。");
    EXPECT_EQ(box.caption, kProductTitle);
    EXPECT_EQ(box.icon, BoxIcon::Information);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_EQ(ReadTree(card.path() + "/dst"),
              (Tree{{"a.txt", "a"}, {"c.txt", "c"}, {"sub/d.txt", "d"}}));
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultErrorReported);
    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepCommandEnded), 1);
    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepStopped), 0);
    EXPECT_EQ(engine.copiedOk, (std::vector<bool>{true, false, true, true}));
    EXPECT_FALSE(CopyStopEventIsSet(state));
}

// The copies run on threads of their own; the boxes and notifications still
// come in the walk's order.
TEST_F(CopyOneFile, ManyFailuresAmongManyFilesAreReportedInTheWalksOrder) {
    Tree files;
    Tree expectedCopies;
    std::vector<bool> expectedOk;
    std::vector<std::string> expectedBoxes;
    for (int i = 0; i < 30; ++i) {
        // Names below 10 are zero-padded (f00 to f09), so the map's order, and the expected order
        // of boxes, is the numeric order.
        const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i) + ".bin";
        // Files 0, 6, 12, 18 and 24 are 3 MiB; the rest hold their own name, so the copies differ
        // in size.
        files[name] = i % 6 == 0 ? std::string(3u << 20, 'y') : name;
        // i % 7 == 3 blocks files 3, 10, 17 and 24, giving four boxes; file 24 is both large and
        // blocked.
        const bool blocked = i % 7 == 3;
        if (blocked) {
            card.MakeFolder("dst/" + name + "/in-the-way");
            expectedBoxes.push_back("複製檔案發生錯誤!(Code:5L)\nFolder:\"E:\\dst\\" + name +
                                    "\"\n存取被拒。");
        } else {
            expectedCopies[name] = files[name];
        }
        expectedOk.push_back(!blocked);
    }
    WriteTree(source.path(), files);
    // Every box is answered OK, whatever their number.
    boxes.AnswerEveryBoxWith(kAnswerOk);

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\dst", boxes));

    EXPECT_EQ(boxes.texts(), expectedBoxes);
    EXPECT_EQ(engine.copiedOk, expectedOk);
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultErrorReported);
    EXPECT_EQ(ReadTree(card.path() + "/dst"), expectedCopies);
}

// The size passes 32 bits: 5 << 30 bytes is reported in full and gives 5 * 1024 = 5120 one-MiB
// steps.
TEST_F(CopyOneFile, AFileOfFiveGibibytesCountsItsFullSize) {
    const uint64_t size = 5ull << 30;
    ASSERT_TRUE(MakeSparseFile(source.path() + "/big.bin", size));
    // The copy is refused at once, so no 5 GiB are written; its size and
    // steps are reported all the same.
    card.MakeFolder("big.bin/in-the-way");
    boxes.Answer(kAnswerOk);

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\", boxes));

    EXPECT_EQ(engine.copiedSizes, std::vector<uint64_t>{size});
    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepProgress), 5 * 1024);
    EXPECT_EQ(boxes.texts().size(), 1u);
}

// Target folders: made when missing, piece by piece when their parents are
// missing too, and reported when they cannot be made.
class TargetFolders : public CopyScene {};

// E:\one and E:\one\two are made as well, but createdFolders records only the target, without its
// trailing backslash, and its subfolder.
TEST_F(TargetFolders, MissingParentsAreMadePieceByPiece) {
    WriteTree(source.path(), {{"a.txt", "a"}, {"sub/b.txt", "b"}});

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\one\\two\\three\\", boxes));

    EXPECT_EQ(ReadTree(card.path()),
              (Tree{{"one/two/three/a.txt", "a"}, {"one/two/three/sub/b.txt", "b"}}));
    EXPECT_EQ(engine.createdFolders,
              (std::vector<std::string>{"E:\\one\\two\\three", "E:\\one\\two\\three\\sub"}));
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultSuccess);
}

// blocker is a file, so E:\blocker\x\y cannot be made. Code 3 is reported for the full target
// path, nothing is written to the card, and the command ends once.
TEST_F(TargetFolders, AFolderBelowAFileIsReportedWithPathNotFound) {
    WriteTree(source.path(), {{"a.txt", "a"}});
    WriteTree(card.path(), {{"blocker", "a file"}});
    boxes.Answer(kAnswerOk);

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\blocker\\x\\y", boxes));

    EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                                 CopyErrorText(CopyErrorKind::Folder, 3, "E:\\blocker\\x\\y")});
    EXPECT_EQ(boxes.texts()[0].rfind("建立資料夾發生錯誤!(Code:3L)", 0), 0u);
    EXPECT_EQ(ReadTree(card.path()), (Tree{{"blocker", "a file"}}));
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultErrorReported);
    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepCommandEnded), 1);
}

// 16 levels of 250-character names, plus a 250-character subfolder, go past the longest path. Only
// that subfolder's tree is lost, with code 206 on its Windows-style path; a.txt and s/f.txt are
// still copied.
TEST_F(TargetFolders, AFolderThatCannotBeMadeSkipsOnlyItsOwnTree) {
    const std::string longName(250, 'n');
    WriteTree(source.path(), {{"a.txt", "a"}, {longName + "/lost.txt", "lost"}, {"s/f.txt", "f"}});
    // A target so deep that one more long name exceeds the longest path.
    std::string linuxTarget = card.path();
    std::string windowsTarget = "E:";
    for (int level = 0; level < 16; ++level) {
        const std::string piece = std::string(249, 'd') + static_cast<char>('a' + level);
        linuxTarget += "/" + piece;
        windowsTarget += "\\" + piece;
    }
    std::filesystem::create_directories(linuxTarget);
    // The line would be longer than a script line may be: the fields are
    // filled as a line would fill them.
    engine.CommandKind = ScriptCommandKind::Copy;
    engine.SourcePath = "S:\\";
    engine.TargetPath = windowsTarget;
    ArmCopyStopEvent(state);
    boxes.Answer(kAnswerOk);

    RunCopyCommand(engine, boxes);

    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0],
              CopyErrorText(CopyErrorKind::Folder, 206, windowsTarget + "\\" + longName));
    EXPECT_EQ(ReadTree(linuxTarget), (Tree{{"a.txt", "a"}, {"s/f.txt", "f"}}));
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultErrorReported);
}

// No box is queued: a missing source gives no box, yet E:\dst is made and the result is success.
TEST_F(TargetFolders, AMissingSourceCopiesNothingButStillPreparesTheTarget) {
    // S: names a folder that does not exist.
    const ScopedDrive missingSource('S', card.path() + "/nowhere");

    ASSERT_TRUE(engine.RunScriptLine("S:\\missing --[Copy]--> E:\\dst", boxes));

    EXPECT_EQ(ListFolders(card.path()), std::vector<std::string>{"dst"});
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultSuccess);
}

}  // namespace
