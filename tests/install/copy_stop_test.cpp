// The stop protocol: CopyStopEvent is the run permission of a command; a
// walk that finds it not signalled ends quietly and reports step 99.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "install/copy_command_runner.h"
#include "install_test_support.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

// Takes the run permission away at a chosen notification, as the close
// handling does from the other thread.
class StoppingEngine : public RecordingEngine {
  public:
    // Selects which notification takes the permission away. With Never, any stop must come from
    // the test itself resetting the event before the run.
    enum class At { Never, FirstFolder, SecondCopy, FirstDelete };
    // copyCount sets the copy notice at which SecondCopy stops. The default of 2 stops at the
    // second file, and the threaded test passes 10.
    StoppingEngine(WizardState& state, At at, size_t copyCount = 2)
        : RecordingEngine(state), at_(at), copyCount_(copyCount) {}

    void OnCreateFolder(const std::string& path) override {
        RecordingEngine::OnCreateFolder(path);
        StopWhen(at_ == At::FirstFolder && createdFolders.size() == 1);
    }
    void OnCopyFile(const std::string& source, const std::string& target) override {
        RecordingEngine::OnCopyFile(source, target);
        StopWhen(at_ == At::SecondCopy && copyTargets.size() == copyCount_);
    }
    void OnDeleteFile(const std::string& path) override {
        RecordingEngine::OnDeleteFile(path);
        StopWhen(at_ == At::FirstDelete && deleted.size() == 1);
    }

  private:
    // Resets CopyStopEvent under workerLock, the same lock the test holds when it drops the event,
    // so the worker sees the reset and not a half-changed pointer.
    void StopWhen(bool condition) {
        if (condition) {
            std::lock_guard guard(State().workerLock);
            State().CopyStopEvent->Reset();
        }
    }
    At at_;
    size_t copyCount_;
};

struct StopCase : NamedCase {
    std::string line;
    StoppingEngine::At at;
    bool stoppedBeforeStart;
    Tree cardAfter;
    size_t copyNotices;
};

// The source tree holds three top-level files and one in a subfolder. The card starts with three
// files in KT_Way.
const Tree kSource = {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}, {"sub/d.txt", "d"}};
const Tree kCard = {{"KT_Way/1.dat", "1"}, {"KT_Way/2.dat", "2"}, {"KT_Way/3.dat", "3"}};

class StopProtocol : public DriveScene, public testing::WithParamInterface<StopCase> {};

TEST_P(StopProtocol, EndsTheWalkQuietlyWithStep99) {
    const StopCase& c = GetParam();
    WriteTree(source.path(), kSource);
    WriteTree(card.path(), kCard);
    state.NaviFolder = "\\KT_Way";
    StoppingEngine engine(state, c.at);
    ASSERT_EQ(engine.ReadLine(c.line, "", ""), LineOutcome::Command);
    // The event is armed only after the line is read. A stop before the start is then a reset that
    // undoes the arming.
    ArmCopyStopEvent(state);
    if (c.stoppedBeforeStart) {
        state.CopyStopEvent->Reset();
    }

    RunCopyCommand(engine, boxes);

    // Exactly one stop step must be reported, and it must be the last. A stopped command reports
    // no command-ended step, leaves Result untouched, shows no box and leaves the event not set.
    EXPECT_EQ(engine.steps.back(), CXCopyUtility::kStepStopped);
    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepStopped), 1);
    EXPECT_EQ(engine.StepCount(CXCopyUtility::kStepCommandEnded), 0);
    EXPECT_EQ(engine.Result, CXCopyUtility::kResultNone);
    EXPECT_TRUE(boxes.texts().empty()) << "a stop shows no box";
    EXPECT_EQ(ReadTree(card.path()), c.cardAfter);
    EXPECT_EQ(engine.copyTargets.size(), c.copyNotices);
    EXPECT_FALSE(CopyStopEventIsSet(state));
}

// Stopped at the second copy, the card keeps its own files plus a.txt and b.txt only: the file
// being copied finishes whole. The DeleteAllFiles stop removes 1.dat alone.
INSTANTIATE_TEST_SUITE_P(
    Points, StopProtocol,
    testing::Values(StopCase{"CopyNotPermittedAtAll", "S:\\ --[Copy]--> E:\\dst",
                             StoppingEngine::At::Never, true, kCard, 0},
                    StopCase{"CopyStoppedWhileMakingItsFolder", "S:\\ --[Copy]--> E:\\dst",
                             StoppingEngine::At::FirstFolder, false, kCard, 0},
                    // The second file was being copied when the stop came; nothing after it.
                    StopCase{"CopyStoppedDuringTheSecondFile", "S:\\ --[Copy]--> E:\\dst",
                             StoppingEngine::At::SecondCopy, false,
                             Tree{{"KT_Way/1.dat", "1"},
                                  {"KT_Way/2.dat", "2"},
                                  {"KT_Way/3.dat", "3"},
                                  {"dst/a.txt", "a"},
                                  {"dst/b.txt", "b"}},
                             2},
                    StopCase{"DeleteStoppedAfterTheFirstFile", "[DeleteAllFiles] E:\\\\",
                             StoppingEngine::At::FirstDelete, false,
                             Tree{{"KT_Way/2.dat", "2"}, {"KT_Way/3.dat", "3"}}, 0}),
    CaseName());

// The copies run on threads behind the walk: a stop lets the files already
// begun finish, whole, and begins no other.
TEST_F(StopProtocol, FilesBegunBeforeTheStopAreFinishedAndNoOthers) {
    Tree files;
    for (int i = 0; i < 40; ++i) {
        // The "f0" prefix for i below 10 makes the std::map's name order match i, so the first ten
        // entries are the first ten files copied.
        const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i) + ".bin";
        // Large files among small ones keep the copy threads behind the walk.
        files[name] = i % 4 == 0 ? std::string((2u << 20) + static_cast<size_t>(i), 'x')
                                 : "small " + std::to_string(i);
    }
    WriteTree(source.path(), files);
    // Stops at the tenth copy notice while the large files are still being copied.
    StoppingEngine engine(state, StoppingEngine::At::SecondCopy, 10);
    ASSERT_EQ(engine.ReadLine("S:\\ --[Copy]--> E:\\dst", "", ""), LineOutcome::Command);
    ArmCopyStopEvent(state);

    RunCopyCommand(engine, boxes);

    Tree expected;
    // Expects exactly the first ten entries of the sorted tree under dst, each with its full
    // content.
    for (auto it = files.begin(); expected.size() < 10; ++it) {
        expected["dst/" + it->first] = it->second;
    }
    EXPECT_EQ(ReadTree(card.path()), expected);
    EXPECT_EQ(engine.copyTargets.size(), 10u);
    EXPECT_EQ(engine.copiedSizes.size(), 10u) << "every file begun is reported once finished";
    EXPECT_EQ(engine.steps.back(), CXCopyUtility::kStepStopped);
    EXPECT_TRUE(boxes.texts().empty());
}

// A finished command ends with kStepCommandEnded and leaves the event not set. Without any event,
// the next command stops at once and creates nothing.
TEST_F(StopProtocol, AStoppedCommandLeavesTheEventAloneAndAFinishedOneResetsIt) {
    WriteTree(source.path(), {{"a.txt", "a"}});
    RecordingEngine engine(state);

    ASSERT_TRUE(engine.RunScriptLine("S:\\ --[Copy]--> E:\\dst", boxes));
    EXPECT_EQ(engine.steps.back(), CXCopyUtility::kStepCommandEnded);
    EXPECT_FALSE(CopyStopEventIsSet(state));

    // Without a run-permission event at all a command may not run.
    {
        // The event pointer is cleared under workerLock, the lock StopWhen also takes around the
        // event.
        std::lock_guard guard(state.workerLock);
        state.CopyStopEvent.reset();
    }
    ASSERT_EQ(engine.ReadLine("S:\\ --[Copy]--> E:\\again", "", ""), LineOutcome::Command);
    RunCopyCommand(engine, boxes);
    EXPECT_EQ(engine.steps.back(), CXCopyUtility::kStepStopped);
    EXPECT_FALSE(card.Exists("again"));
}

}  // namespace
