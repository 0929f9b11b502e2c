// The driver's files going back onto the card after the copy: a card pulled
// between two of them gets nothing more (nothing lands on the bare mount
// point), and a file that reads back other than its saved copy keeps every
// saved copy and never ends with "更新完成". The card is a small tmpfs in a
// forked child; machines that forbid mounting skip these tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "install_test_support.h"
#include "mounted_install.h"
#include "platform/paths.h"
#include "support/named_case.h"
#include "support/private_tmpfs.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

enum class PutBackFault { CardPulled, ReadsBackDifferently };

struct PutBackCase {
    const char* name;
    PutBackFault fault;
    int atFile;  // the file (from 1) of the put-back after which it happens
    const char* lastBoxSays;
};

void PrintTo(const PutBackCase& c, std::ostream* out) {
    *out << c.name;
}

Tree CardFiles() {
    Tree card = {{"KT_Way/Navi.exe", "old-exe"}, {"music/song.mp3", "song"}};
    for (const UserFilePlace& file : FiveUserFiles()) {
        // The favourites over one read block, as a real file is.
        card[file.card] = file.card.find("QVAPOI17") != std::string::npos ? std::string(100000, 'f')
                                                                          : "mine:" + file.card;
    }
    return card;
}

// Hears of each of the driver's files once it is back on the card.
class PutBackWatch : public InstallToCard {
  public:
    PutBackWatch(WizardState& state, MessageBoxService& boxes, InstallPageView& view,
                 std::function<void(const std::string&)> onFile)
        : InstallToCard(state, boxes, view), onFile_(std::move(onFile)) {}

  protected:
    void OnFilePutBack(const std::string& cardFile) override { onFile_(cardFile); }

  private:
    std::function<void(const std::string&)> onFile_;
};

class PutBackFaults : public testing::TestWithParam<PutBackCase> {};

TEST_P(PutBackFaults, KeepEverySavedCopyAndNeverSayComplete) {
    const PutBackCase& c = GetParam();
    TestFolder folder;
    const std::string card = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    const Tree cardFiles = CardFiles();
    WriteTree(folder.path() + "/work/SDCard",
              {{"KT_Way/Navi.exe", "new-exe"}, {"KT_Way/Save/QVAPOI17.dat", "image-poi"}});
    int filesBack = 0;
    bool faulted = false;
    ChildInstall install{card, folder.path() + "/work", appData, "\\KT_Way", {}, {}};
    install.makePage = [&](WizardState& state, MessageBoxService& boxes, InstallPageView& view) {
        return std::make_unique<PutBackWatch>(state, boxes, view, [&](const std::string& cardFile) {
            if (++filesBack != c.atFile) {
                return;
            }
            if (c.fault == PutBackFault::CardPulled) {
                faulted = TakeAway(card);
            } else {
                // The card stores other bytes than it was given.
                std::ofstream out(platform::ToNativePath(cardFile).path,
                                  std::ios::binary | std::ios::in | std::ios::out);
                out.seekp(16384);
                out << "X";
                faulted = static_cast<bool>(out);
            }
        });
    };

    const ChildReport report = RunInChild(
        [&] {
            return MountPrivateTmpfs(card, "4m", false, [&] {
                WriteTree(card, cardFiles);
                return true;
            });
        },
        [&] {
            std::vector<std::string> lines = install();
            lines.push_back(std::string("faulted=") + (faulted ? "1" : "0"));
            return lines;
        });

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make the card: " << SetupText(report.setup);
    }
    EXPECT_EQ(report.Values("faulted="), std::vector<std::string>{"1"}) << "the fault happened";
    EXPECT_EQ(report.Values("completed="), std::vector<std::string>{"0"});
    const std::vector<std::string> boxes = report.Values("box=");
    ASSERT_FALSE(boxes.empty());
    for (const std::string& box : boxes) {
        EXPECT_EQ(box.find("更新完成"), std::string::npos) << box;
    }
    const std::string& last = boxes.back();
    EXPECT_NE(last.find(c.lastBoxSays), std::string::npos) << last;
    const std::string backupId = report.Values("backupid=").at(0);
    EXPECT_NE(last.find(appData + "/" + backupId), std::string::npos)
        << "the last box names the backup: " << last;
    const Tree onPc = TreeOf(report, "appdata:");
    for (const UserFilePlace& file : FiveUserFiles()) {
        const auto saved = onPc.find(backupId + "/" + file.backup);
        ASSERT_NE(saved, onPc.end()) << file.backup << " is no longer saved";
        EXPECT_EQ(saved->second, Shown(cardFiles.at(file.card))) << file.backup;
    }
    EXPECT_EQ(report.Values("bare:"), std::vector<std::string>{})
        << "nothing is written on the PC's own disk once the card has gone";
}

INSTANTIATE_TEST_SUITE_P(Faults, PutBackFaults,
                         testing::Values(PutBackCase{.name = "CardPulledAfterTheFirstFile",
                                                     .fault = PutBackFault::CardPulled,
                                                     .atFile = 1,
                                                     .lastBoxSays = "儲存卡已被移除或更換"},
                                         PutBackCase{.name = "CardPulledAfterTheThirdFile",
                                                     .fault = PutBackFault::CardPulled,
                                                     .atFile = 3,
                                                     .lastBoxSays = "儲存卡已被移除或更換"},
                                         PutBackCase{.name = "FavouritesReadBackDifferently",
                                                     .fault = PutBackFault::ReadsBackDifferently,
                                                     .atFile = 1,
                                                     .lastBoxSays = "讀回的檔案內容與原檔不同"}),
                         CaseName());

}  // namespace
