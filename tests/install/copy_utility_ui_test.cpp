// Running a script line by line as the install page does: one worker per
// command, the page's messages, the status texts and the end of a script.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "install/copy_utility_ui.h"
#include "install/page_message_loop.h"
#include "install_test_support.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

// The page's side of a script run: handles the messages as page 13 does.
struct ScriptRun {
    // The stop event is manual-reset, so once set it stays set for every waiter until reset; it is
    // stored while workerLock is held because the state's worker fields are read under that lock
    // (CurrentWorker, CopyStopEventIsSet).
    explicit ScriptRun(WizardState& wizardState)
        : state(wizardState), shownBoxes(loop, boxes), engine(state, shownBoxes, view) {
        // The engine's own messages (next line, command done, script done, status) go to this
        // loop, which is the one Run pumps.
        engine.Owner = &loop;
        {
            std::lock_guard guard(state.workerLock);
            state.CopyStopEvent = platform::CreateEvent(platform::Event::ResetMode::Manual);
        }
    }

    bool Run(const std::string& script) {
        view.script = script;
        // Reset so that BytesDone counts only this script's files.
        engine.BytesDone = 0;
        loop.Post(XCM_RUNLINE, 0, 0);
        return PumpUntilIdle(
            loop, state,
            [&](const PageMessageLoop::Message& message) {
                handled.push_back(message);
                switch (message.message) {
                    case XCM_RUNLINE:
                        // Recorded before running so a test sees the order even when a line fails.
                        // A trailing "\r\n" adds an empty last line, so two commands give {0, 1,
                        // 2, 3}.
                        runLines.push_back(static_cast<int>(message.wParam));
                        engine.RunLine(static_cast<int>(message.wParam));
                        break;
                    case XCM_COMMANDDONE:
                        engine.CommandDone();
                        break;
                    case XCM_SCRIPTDONE:
                        // Stays empty when a failed command ends the script. In these tests it
                        // equals the line count, including a trailing empty line (twelve lines
                        // plus "\r\n" give 13).
                        scriptDone = static_cast<int>(message.wParam);
                        engine.ScriptDone();
                        break;
                    case XCM_STATUS:
                        // Each XCM_STATUS takes one text, for example "Copy to E:\new\a.txt\n".
                        statusTexts.push_back(engine.TakeStatusText());
                        break;
                    default:
                        break;
                }
                // true for every message, unknown ones included, so the pump keeps going until the
                // loop is quiet.
                return true;
            },
            kQuietLimitMs);
    }

    WizardState& state;
    // Declaration order matters: loop, boxes, shownBoxes and view are built before engine, which
    // is constructed from them. state is a reference, so the WizardState must outlive the run.
    PageMessageLoop loop;
    ScriptedMessageBoxes boxes;
    LoopMessageBoxes shownBoxes;
    MemoryScriptView view;
    CXCopyUtilityUI engine;
    std::vector<PageMessageLoop::Message> handled;
    std::vector<int> runLines;
    std::vector<std::string> statusTexts;
    std::optional<int> scriptDone;
};

// refusedBoxes is the number of Stop boxes expected for unrecognised lines, each answered OK in
// advance. scriptDone is nullopt when XCM_SCRIPTDONE never arrives.
struct ScriptCase : NamedCase {
    std::string script;
    std::vector<int> runLines;
    std::optional<int> scriptDone;
    int refusedBoxes;
    Tree cardAfter;
};

class ScriptDriving : public DriveScene, public testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptDriving, RunsLinesInOrderAndReportsTheEnd) {
    const ScriptCase& c = GetParam();
    WriteTree(source.path(), {{"a.txt", "a"}});
    ScriptRun run(state);
    // Answers are queued before Run because the boxes appear during the pump.
    for (int i = 0; i < c.refusedBoxes; ++i) {
        run.boxes.Answer(kAnswerOk);
    }

    ASSERT_TRUE(run.Run(c.script));

    EXPECT_EQ(run.runLines, c.runLines);
    EXPECT_EQ(run.scriptDone, c.scriptDone);
    EXPECT_EQ(run.boxes.texts(),
              std::vector<std::string>(static_cast<size_t>(c.refusedBoxes), "不要亂打啦><"));
    for (const ScriptedMessageBoxes::Box& box : run.boxes.boxes()) {
        EXPECT_EQ(box.icon, BoxIcon::Stop);
    }
    EXPECT_EQ(ReadTree(card.path()), c.cardAfter);
    // Once the script is done, no worker is left in the state.
    EXPECT_EQ(CurrentWorker(state), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptDriving,
    testing::Values(
        ScriptCase{"TwoCommandLines",
                   "S:\\ --[Copy]--> E:\\one\r\nS:\\ --[Copy]--> E:\\two",
                   {0, 1, 2},
                   2,
                   0,
                   {{"one/a.txt", "a"}, {"two/a.txt", "a"}}},
        ScriptCase{"TrailingLineEndGivesAnEmptyLastLine",
                   "S:\\ --[Copy]--> E:\\one\r\nS:\\ --[Copy]--> E:\\two\r\n",
                   {0, 1, 2, 3},
                   3,
                   0,
                   {{"one/a.txt", "a"}, {"two/a.txt", "a"}}},
        ScriptCase{"EmptyScriptEndsAtOnce", "", {0}, 0, 0, {}},
        ScriptCase{"CommentsAndEmptyLinesDoNothing",
                   "; S:\\ --[Copy]--> E:\\no\r\n\r\nS:\\ --[Copy]--> E:\\yes",
                   {0, 1, 2, 3},
                   3,
                   0,
                   {{"yes/a.txt", "a"}}},
        ScriptCase{"UnrecognisedLineIsNamedAndTheNextRuns",
                   "S:\\ --[Copy]--> E:\\one\r\ncopy everything please\r\nS:\\ --[Copy]--> E:\\two",
                   {0, 1, 2, 3},
                   3,
                   1,
                   {{"one/a.txt", "a"}, {"two/a.txt", "a"}}},
        ScriptCase{"MalformedAndIncompleteLinesNeverLeaveTheScriptWaiting",
                   "[Remove \"*.txt\" E:\\\r\nS:\\ --[ACopy \"*.txt\" E:\\x\r\n"
                   "--[Copy]--> E:\\\r\nS:\\ --[Copy]--> \r\n[DeleteFile] \r\n"
                   "S:\\ --[Copy]--> E:\\last",
                   {0, 1, 2, 3, 4, 5, 6},
                   6,
                   5,
                   {{"last/a.txt", "a"}}}),
    CaseName());

TEST_F(ScriptDriving, AFailedCommandStopsTheScriptWithoutScriptDone) {
    WriteTree(source.path(), {{"a.txt", "a"}, {"b.txt", "b"}});
    card.MakeFolder("one/a.txt/in-the-way");
    ScriptRun run(state);
    run.boxes.Answer(kAnswerOk);

    ASSERT_TRUE(run.Run("S:\\ --[Copy]--> E:\\one\r\nS:\\ --[Copy]--> E:\\two"));

    EXPECT_EQ(run.runLines, std::vector<int>{0});
    EXPECT_FALSE(run.scriptDone.has_value());
    EXPECT_EQ(run.engine.Result, CXCopyUtility::kResultErrorReported);
    ASSERT_EQ(run.boxes.texts().size(), 1u);
    // rfind with position 0 checks that the text starts with this prefix.
    EXPECT_EQ(run.boxes.texts()[0].rfind("複製檔案發生錯誤!", 0), 0u);
    EXPECT_FALSE(card.Exists("two"));
    EXPECT_EQ(run.engine.BytesDone.load(), 2u) << "the failed file counts as well";
}

// click05.wav is neither counted nor named: BytesDone is 5, from "12345" alone. After the end
// text, the engine's own status returns to "Ready", the view's end display runs once and the stop
// event is left unset.
TEST_F(ScriptDriving, StatusTextsNameEachFileAndTheEnd) {
    WriteTree(source.path(), {{"a.txt", "12345"}, {"click05.wav", "not counted"}});
    WriteTree(card.path(), {{"old/x.dat", "x"}});
    ScriptRun run(state);

    ASSERT_TRUE(run.Run("[DeleteAllFiles] E:\\old\r\nS:\\ --[Copy]--> E:\\new"));

    EXPECT_EQ(run.statusTexts, (std::vector<std::string>{"Delete E:\\old\\x.dat\n",
                                                         "Copy to E:\\new\\a.txt\n", "更新完成."}));
    EXPECT_EQ(run.engine.StatusText(), "Ready");
    EXPECT_EQ(run.engine.BytesDone.load(), 5u);
    EXPECT_EQ(run.view.endDisplays, 1);
    EXPECT_FALSE(CopyStopEventIsSet(state));
}

TEST_F(ScriptDriving, ThePageReceivesTheEngineMessageNumbers) {
    WriteTree(source.path(), {{"a.txt", "a"}});
    ScriptRun run(state);

    ASSERT_TRUE(run.Run("S:\\ --[Copy]--> E:\\one"));

    std::map<uint32_t, int> counts;
    for (const PageMessageLoop::Message& message : run.handled) {
        ++counts[message.message];
    }
    // Run line 0 and 1; one command done; script done; a status for the file
    // and one for the end; a progress step and the command's end step.
    EXPECT_EQ(counts,
              (std::map<uint32_t, int>{{1125, 2}, {1126, 1}, {1127, 1}, {1129, 2}, {1355, 2}}));
}

// Selections are in UTF-16 units. ";ab" is 0 to 3; with "\r\n", ";中文" starts at 5 and ends at 8 (3
// units, although it is 7 UTF-8 bytes); the empty last line is 10 to 10.
TEST_F(ScriptDriving, SelectsEachLineInUtf16Positions) {
    ScriptRun run(state);

    ASSERT_TRUE(run.Run(";ab\r\n;中文\r\n"));

    EXPECT_EQ(run.view.selections, (std::vector<std::pair<int, int>>{{0, 3}, {5, 8}, {10, 10}}));
    EXPECT_EQ(run.scriptDone, 3);
}

// Twelve commands, each run by a fresh worker. After all of them, every copy is present and no
// worker remains.
TEST_F(ScriptDriving, CommandsRunOneAfterAnotherOnFreshWorkers) {
    WriteTree(source.path(), {{"a.txt", "a"}});
    ScriptRun run(state);
    std::string script;
    Tree expected;
    for (int i = 0; i < 12; ++i) {
        script += "S:\\ --[Copy]--> E:\\d" + std::to_string(i) + "\r\n";
        expected["d" + std::to_string(i) + "/a.txt"] = "a";
    }

    ASSERT_TRUE(run.Run(script));

    EXPECT_EQ(run.scriptDone, 13);
    EXPECT_EQ(ReadTree(card.path()), expected);
    EXPECT_EQ(CurrentWorker(state), nullptr);
}

}  // namespace
