// The driver's other files inside the navigation folder (a trip log in the
// save folder, music in a folder of its own) that the new image does not
// replace: saved with the backup before the delete line, put back where they
// were after the copy, also by the run that finishes an interrupted update,
// and left on the PC, named by the last message, when the card has no room.
// Files the image replaces and old map data are not kept.
#include <gtest/gtest.h>
#include <csignal>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install_test_support.h"
#include "mounted_install.h"
#include "support/named_case.h"
#include "support/private_tmpfs.h"
#include "support/run_command.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

constexpr const char* kTripLog = "KT_Way/Save/行程記錄.dat";
constexpr const char* kOldMusic = "KT_Way/Music/old.mp3";
constexpr const char* kOtherFilesFolder = "導航資料夾內的其他檔案/";

Tree CardBefore() {
    Tree card = {{"KT_Way/Navi.exe", "old-exe"},        {"KT_Way/ProductID.txt", "KLTRV5"},
                 {"KT_Way/Save/Help.dat", "old help"},  {kTripLog, "trip log of the driver"},
                 {kOldMusic, std::string(300000, 'M')}, {"Music/drive.mp3", "the driver's music"}};
    for (int i = 0; i < 6; ++i) {
        card["KT_Way/Maps/old" + std::to_string(i) + ".map"] = "old map " + std::to_string(i);
    }
    for (const UserFilePlace& file : FiveUserFiles()) {
        card[file.card] = "mine:" + file.card;
    }
    return card;
}

Tree Image() {
    Tree image = {{"KT_Way/Navi.exe", "new-exe"},
                  {"KT_Way/ProductID.txt", "KLTRV5"},
                  {"KT_Way/Save/QVAPOI17.dat", "factory favourites"},
                  {"KT_Way/Save/Help.dat", "new help"}};
    for (int i = 0; i < 8; ++i) {
        image["KT_Way/Maps/new" + std::to_string(i) + ".map"] = std::string(3000 + i, 'm');
    }
    return image;
}

// The new image, the driver's table files, the other files back where they
// were, the files outside the navigation folder; no old maps.
Tree CardAfter() {
    Tree card = Image();
    const Tree before = CardBefore();
    for (const UserFilePlace& file : FiveUserFiles()) {
        card[file.card] = before.at(file.card);
    }
    for (const char* kept : {kTripLog, kOldMusic, "Music/drive.mp3"}) {
        card[kept] = before.at(kept);
    }
    return card;
}

void MakeScene(TestFolder& folder) {
    WriteTree(folder.path() + "/card", CardBefore());
    WriteTree(folder.path() + "/work/SDCard", Image());
    folder.MakeFolder("appdata");
}

struct OtherFilesCase : NamedCase {
    const char* stopAt;  // empty: the install runs to its end
};

class DriversOtherFiles : public testing::TestWithParam<OtherFilesCase> {};

TEST_P(DriversOtherFiles, GoBackWhereTheyWereAndNothingStaysOnThePc) {
    TestFolder folder;
    MakeScene(folder);

    const std::string stopAt = GetParam().stopAt;
    if (!stopAt.empty()) {
        const CliInstallRun killed = InstallWithCli(folder, stopAt);
        ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << "the install was to kill itself:\n"
                                                  << killed.output;
    }
    const CliInstallRun run = InstallWithCli(folder);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("box: 更新完成"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("沒有放回記憶卡"), std::string::npos) << run.output;
    EXPECT_EQ(Shown(ReadTree(folder.path() + "/card")), Shown(CardAfter()));
    EXPECT_EQ(ReadTree(folder.path() + "/appdata"), Tree{})
        << "the saved copies go once every file is back";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DriversOtherFiles,
    testing::Values(OtherFilesCase{{"Uninterrupted"}, ""},
                    OtherFilesCase{{"KilledAfterTheBackup"}, "backup-done"},
                    OtherFilesCase{{"KilledAtAMiddleDelete"}, "delete:6"},
                    OtherFilesCase{{"KilledHalfwayThroughTheCopy"}, "copy:6"},
                    // The five table files go back first, then the others.
                    OtherFilesCase{{"KilledWhileTheOtherFilesGoBack"}, "putback:6"},
                    OtherFilesCase{{"KilledAfterThePutBack"}, "put-back-done"}),
    CaseName());

TEST(DriversOtherFilesBackup, HoldsOnlyTheFilesTheImageNeitherReplacesNorBrings) {
    TestFolder folder;
    MakeScene(folder);

    const CliInstallRun killed = InstallWithCli(folder, "backup-done");
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.output;

    // A file the image replaces (Help.dat) and the old map data are not kept.
    Tree saved;
    for (const auto& [name, contents] : ReadTree(folder.path() + "/appdata")) {
        const size_t at = name.find(kOtherFilesFolder);
        if (at != std::string::npos) {
            saved[name.substr(at + std::string(kOtherFilesFolder).size())] = contents;
        }
    }
    const Tree before = CardBefore();
    EXPECT_EQ(Shown(saved),
              Shown(Tree{{kTripLog, before.at(kTripLog)}, {kOldMusic, before.at(kOldMusic)}}));
}

TEST(DriversOtherFilesNoRoom, StayOnThePcAndTheLastMessageNamesTheFolder) {
    TestFolder folder;
    const std::string card = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    // A 4 MB card: the 2.5 MB image fits once the old data is gone, the
    // driver's 2 MB of music then no longer does; the small trip log does.
    Tree before = {{"KT_Way/Navi.exe", "old-exe"},
                   {"KT_Way/Maps/old.map", std::string(1 << 20, 'o')},
                   {kOldMusic, std::string(2 << 20, 'M')},
                   {kTripLog, "trip log of the driver"}};
    for (const UserFilePlace& file : FiveUserFiles()) {
        before[file.card] = "mine:" + file.card;
    }
    WriteTree(folder.path() + "/work/SDCard", {{"KT_Way/Navi.exe", "new-exe"},
                                               {"KT_Way/Save/QVAPOI17.dat", "factory favourites"},
                                               {"KT_Way/Maps/new.map", std::string(5 << 19, 'n')}});
    const ChildInstall install{card, folder.path() + "/work", appData, "\\KT_Way", {}, {}};

    const ChildReport report = RunInChild(
        [&] {
            return MountPrivateTmpfs(card, "4m", false, [&] {
                WriteTree(card, before);
                return true;
            });
        },
        [&] { return install(); });

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make the card: " << SetupText(report.setup);
    }
    EXPECT_EQ(report.Values("completed="), std::vector<std::string>{"1"});
    const Tree onCard = TreeOf(report, "card:");
    EXPECT_EQ(onCard.count(kOldMusic), 0u) << "no room for it on the card";
    ASSERT_EQ(onCard.count(kTripLog), 1u) << "the small file fits and goes back";
    EXPECT_EQ(onCard.at(kTripLog), Shown(before.at(kTripLog)));

    // The music stays on the PC under its path on the card, in the folder
    // the last message names; nothing else of the update stays.
    const Tree onPc = TreeOf(report, "appdata:");
    const std::string music = std::string("/") + kOldMusic;
    std::string keptAs;
    for (const auto& [name, contents] : onPc) {
        const size_t at = name.rfind(music);
        ASSERT_EQ(at + music.size(), name.size()) << name << " stays on the PC";
        keptAs = name.substr(0, at);
        EXPECT_EQ(contents, Shown(before.at(kOldMusic)));
    }
    ASSERT_FALSE(keptAs.empty()) << "the music is kept on the PC";
    const std::vector<std::string> boxes = report.Values("box=");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("更新完成"), std::string::npos) << boxes.back();
    EXPECT_NE(boxes.back().find("沒有放回記憶卡"), std::string::npos) << boxes.back();
    EXPECT_NE(boxes.back().find(appData + "/" + keptAs), std::string::npos)
        << "the last box names the folder: " << boxes.back();
}

}  // namespace
