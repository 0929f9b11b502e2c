// Errors that every following file would meet too (a full card, a locked
// card) end a copy at the first one with a single box. The cards are small
// tmpfs mounts in a forked child; machines that forbid mounting skip these.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "install/copy_command_runner.h"
#include "install/copy_error_report.h"
#include "install/text_report.h"
#include "install_test_support.h"
#include "platform/drive_map.h"
#include "support/mounted_child.h"
#include "support/named_case.h"
#include "support/private_tmpfs.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

struct FatalCase : NamedCase {
    const char* size;  // of the card
    bool locked;
    uint32_t code;  // of the one box
};

class ErrorsEveryFollowingFileMeets : public testing::TestWithParam<FatalCase> {};

TEST_P(ErrorsEveryFollowingFileMeets, EndTheCopyAtTheFirstWithOneBox) {
    const FatalCase& c = GetParam();
    TestFolder source;
    TestFolder folder;
    const std::string card = folder.MakeFolder("card");
    Tree files;
    for (int i = 0; i < 60; ++i) {
        files["f" + std::to_string(100 + i) + ".bin"] = std::string(8192, 'x');
    }
    WriteTree(source.path(), files);

    const ChildReport report = RunInChild(
        [&] { return MountPrivateTmpfs(card, c.size, c.locked, [] { return true; }); },
        [&] {
            platform::SetDrive('S', source.path());
            platform::SetDrive('E', card);
            WizardState state;
            RecordingEngine engine(state);
            ScriptedMessageBoxes boxes;
            boxes.AnswerEveryBoxWith(kAnswerOk);
            engine.RunScriptLine("S:\\ --[Copy]--> E:\\", boxes);
            std::vector<std::string> lines;
            for (const std::string& text : boxes.texts()) {
                lines.push_back("box=" + OneLine(text));
            }
            lines.push_back("result=" + std::to_string(engine.Result));
            lines.push_back("failed=" + std::to_string(std::count(engine.copiedOk.begin(),
                                                                  engine.copiedOk.end(), false)));
            lines.push_back("tried=" + std::to_string(engine.copiedOk.size()));
            return lines;
        });

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make the card: " << SetupText(report.setup);
    }
    const std::vector<std::string> boxes = report.Values("box=");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("複製檔案發生錯誤!(Code:" + std::to_string(c.code) + "L)", 0), 0u)
        << boxes[0];
    EXPECT_EQ(report.Values("result="), std::vector<std::string>{"2"});
    // The copies already running when the first failed may fail too; none
    // is begun after it.
    const int failed = std::stoi(report.Values("failed=").at(0));
    EXPECT_GE(failed, 1);
    EXPECT_LE(failed, 3);
    EXPECT_LT(std::stoi(report.Values("tried=").at(0)), 40);
}

INSTANTIATE_TEST_SUITE_P(Cards, ErrorsEveryFollowingFileMeets,
                         testing::Values(FatalCase{"FullCard", "64k", false, 112},
                                         FatalCase{"LockedCard", "1m", true, 19}),
                         CaseName());

}  // namespace
