// The install on cards that are locked or too small. Each card is a tmpfs
// mounted in a forked child inside its own mount namespace, so nothing
// outlives the child; the child runs the install and sends back a report of
// what the page showed and what the card holds. Machines that forbid
// mounting skip these tests.
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/strings.h"
#include "install/card_space_check.h"
#include "install/text_report.h"
#include "install_test_support.h"
#include "platform/drive_map.h"
#include "platform/paths.h"
#include "support/mounted_child.h"
#include "support/private_tmpfs.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

struct Card {
    const char* size;  // tmpfs size option
    bool locked;       // remounted read-only once filled
    Tree files;
};

// In the child: the card on `mountPoint`, filled with its files.
uint32_t MakeCard(const std::string& mountPoint, const Card& card) {
    // The setup reads the card back after writing it and answers false when that tree differs from
    // the files, for example when the tmpfs cannot hold them.
    return MountPrivateTmpfs(mountPoint, card.size, card.locked, [&] {
        WriteTree(mountPoint, card.files);
        return ReadTree(mountPoint) == card.files;
    });
}

// Forks; the child makes the card, runs `body` and sends its report lines.
ChildReport RunOnCard(const std::string& mountPoint, const Card& card,
                      const std::function<std::vector<std::string>()>& body) {
    return RunInChild([&] { return MakeCard(mountPoint, card); }, body);
}

std::vector<std::string> Values(const ChildReport& report, const std::string& key) {
    return report.Values(key);
}

// One line per file in path order, as "path=contents"; contents over 32 bytes become '#' and their
// size, so a 512 KiB file reads "KT_Way/Maps/old.bin=#524288".
std::vector<std::string> CardLines(const Tree& files) {
    std::vector<std::string> lines;
    for (const auto& [relative, contents] : files) {
        lines.push_back(relative + "=" +
                        (contents.size() <= 32 ? contents : "#" + std::to_string(contents.size())));
    }
    return lines;
}

// The install in the child: the card in drive E:, the image and the backup
// folder made by the parent. `retries` presses "更新" again that often.
struct ChildInstall {
    std::string mountPoint;
    std::string imageParent;
    std::string appData;
    int retries = 0;

    // Runs in the forked child: E: maps to the mount point and XDG_DATA_HOME to appData, so the
    // install's data folder is the one the parent made; every box is answered OK.
    std::vector<std::string> operator()() const {
        platform::SetDrive('E', mountPoint);
        setenv("XDG_DATA_HOME", appData.c_str(), 1);
        WizardState state;
        state.DriveRoot = "E:";
        state.SDCardFolder = "SDCard";
        // ExtractRoot is the image's parent in Windows form with a trailing backslash; the parent
        // wrote the image below it in the SDCard folder.
        state.ExtractRoot = platform::ToWindowsPath(imageParent) + "\\";
        state.NaviFolder = "\\KT_Way";
        state.NaviSubFolder = "\\KT_Way";
        state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
        state.MyPoiPathFormat = "%sSave\\QVAPOI17.dat";
        ScriptedMessageBoxes boxes;
        boxes.AnswerEveryBoxWith(kAnswerOk);
        std::vector<std::string> lines;
        {
            InstallHarness harness(state, boxes);
            const bool idle = harness.Run();
            // Each retry sends the update button's command straight to the page after Run has gone
            // idle; the report is taken only after the last one.
            for (int i = 0; i < retries; ++i) {
                harness.page->HandleMessage(kMsgCommand, InstallPageView::kButtonUpdate, 0);
            }
            lines.push_back(std::string("idle=") + (idle ? "1" : "0"));
            lines.push_back(std::string("completed=") + (harness.page->Completed() ? "1" : "0"));
            // Each line is "button<id>=" followed by a visible digit and an enabled digit; a
            // button the page never set is read through map operator[], which adds it as hidden
            // and disabled, giving "00".
            for (int id :
                 {InstallPageView::kButtonUpdate, InstallPageView::kButtonUpdateContents}) {
                const auto& button = harness.view.buttons[id];
                lines.push_back("button" + std::to_string(id) + "=" + (button.visible ? "1" : "0") +
                                (button.enabled ? "1" : "0"));
            }
            lines.push_back("script=" + OneLine(harness.view.script));
        }
        for (const std::string& text : boxes.texts()) {
            lines.push_back("box=" + OneLine(text));
        }
        for (const std::string& line : CardLines(ReadTree(mountPoint))) {
            lines.push_back("card:" + line);
        }
        // ListFolders is recursive, so this counts every folder at any depth below appData; 0
        // means no folder was made there.
        lines.push_back("backups=" + std::to_string(ListFolders(appData).size()));
        return lines;
    }
};

constexpr size_t kKiB = 1024;

TEST(InstallOnMountedCards, ALockedCardOffersTheRetryAndStaysUntouched) {
    TestFolder folder;
    const std::string mountPoint = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    WriteTree(folder.path() + "/work/SDCard", {{"KT_Way/Maps/new.hdr", "new"}});
    const Card card{
        "1m", true, {{"KT_Way/Maps/old.hdr", "old"}, {"KT_Way/Save/QVAPOI17.dat", "poi"}}};

    // retries is 1, so the checks run twice and the locked card must give the same box both times.
    const ChildReport report =
        RunOnCard(mountPoint, card, ChildInstall{mountPoint, folder.path() + "/work", appData, 1});

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make a locked card: " << SetupText(report.setup);
    }
    const std::string notWritable = LoadString(IDS_CARD_NOT_WRITABLE);
    EXPECT_EQ(Values(report, "box="), (std::vector<std::string>{notWritable, notWritable}))
        << "the retry runs the checks again";
    EXPECT_EQ(Values(report, "button1="), std::vector<std::string>{"11"});
    EXPECT_EQ(Values(report, "button1000="), std::vector<std::string>{"00"});
    EXPECT_EQ(Values(report, "script="), std::vector<std::string>{""});
    EXPECT_EQ(Values(report, "card:"), CardLines(card.files));
    EXPECT_EQ(Values(report, "backups="), std::vector<std::string>{"0"});
}

TEST(InstallOnMountedCards, ACardTooSmallIsRefusedBeforeAnythingIsDeleted) {
    TestFolder folder;
    const std::string mountPoint = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    // A 3 MiB image cannot fit on a 2 MiB card whatever is removed, so the install must refuse it
    // with the card as it was and no backup made.
    WriteTree(folder.path() + "/work/SDCard",
              {{"KT_Way/Maps/new.bin", std::string(3 * 1024 * kKiB, 'n')}});
    const Card card{"2m",
                    false,
                    {{"KT_Way/Maps/old.bin", std::string(512 * kKiB, 'o')},
                     {"KT_Way/Save/QVAPOI17.dat", "user-poi"},
                     {"music/song.mp3", std::string(200 * kKiB, 'm')}}};

    const ChildReport report =
        RunOnCard(mountPoint, card, ChildInstall{mountPoint, folder.path() + "/work", appData, 0});

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make a small card: " << SetupText(report.setup);
    }
    const std::vector<std::string> boxes = Values(report, "box=");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("儲存卡空間不足，無法安裝更新資料。", 0), 0u) << boxes[0];
    // The box must state the need in the form ByteSizeText gives for 3 MiB, followed by the
    // full-width comma.
    EXPECT_NE(boxes[0].find("需要 " + ByteSizeText(3 * 1024 * kKiB) + "，"), std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[0].find("只有 "), std::string::npos) << boxes[0];
    EXPECT_EQ(Values(report, "button1="), std::vector<std::string>{"11"});
    EXPECT_EQ(Values(report, "button1000="), std::vector<std::string>{"00"});
    EXPECT_EQ(Values(report, "card:"), CardLines(card.files));
    EXPECT_EQ(Values(report, "backups="), std::vector<std::string>{"0"});
    EXPECT_EQ(Values(report, "completed="), std::vector<std::string>{"0"});
}

TEST(InstallOnMountedCards, ACardThatHoldsTheImageOnceTheOldDataIsGoneIsUpdated) {
    TestFolder folder;
    const std::string mountPoint = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    // The 1536 KiB new map cannot sit on the 2 MiB card beside the 1536 KiB old map, but it fits
    // once the old map is deleted.
    const std::string newMap(1536 * kKiB, 'n');
    WriteTree(folder.path() + "/work/SDCard",
              {{"KT_Way/Maps/new.bin", newMap}, {"KT_Way/Save/QVAPOI17.dat", "image-poi"}});
    const Card card{"2m",
                    false,
                    {{"KT_Way/Maps/old.bin", std::string(1536 * kKiB, 'o')},
                     {"KT_Way/Save/QVAPOI17.dat", "user-poi"}}};

    const ChildReport report =
        RunOnCard(mountPoint, card, ChildInstall{mountPoint, folder.path() + "/work", appData, 0});

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make a small card: " << SetupText(report.setup);
    }
    EXPECT_EQ(Values(report, "box="), std::vector<std::string>{"更新完成"});
    EXPECT_EQ(Values(report, "completed="), std::vector<std::string>{"1"});
    // The card must end with the image's map and the user's POI file rather than the image's, and
    // no folder may be left below appData.
    EXPECT_EQ(Values(report, "card:"), CardLines({{"KT_Way/Maps/new.bin", newMap},
                                                  {"KT_Way/Save/QVAPOI17.dat", "user-poi"}}));
    EXPECT_EQ(Values(report, "backups="), std::vector<std::string>{"0"});
}

}  // namespace
