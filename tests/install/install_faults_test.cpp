// The install when the backup place fails, when the card fills up or is
// taken away, and when the card holds files that are not navigation data.
// Cards and backup places are small tmpfs mounts in a forked child (see
// mounted_child.h); machines that forbid mounting skip these tests.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <atomic>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "install/copy_messages.h"
#include "install/text_report.h"
#include "install_test_support.h"
#include "mounted_install.h"
#include "support/named_case.h"
#include "support/private_tmpfs.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

constexpr size_t kKiB = 1024;

// Openings of the box texts the tests expect; they are matched with StartsWith or Contains because
// the rest of each box holds folders, sizes and reasons that vary. Each \\n in them is two
// characters, a backslash and an n, not a line break.
const std::string kBackupFailed =
    "無法備份您的個人資料，更新沒有開始，儲存卡上的資料都沒有變動。\\n備份資料夾:\\n";
const std::string kKeptFailed =
    "無法把儲存卡上與導航資料無關的檔案保存到電腦上，更新沒有開始，儲存卡上的資料都沒有變動。"
    "\\n保存資料夾:\\n";
const std::string kPutBackFailed =
    "更新未完成!新的導航資料已複製到儲存卡，但您的個人資料無法全部放回儲存卡。";
const std::string kCardGone = "更新未完成!儲存卡已被移除或更換，更新已停止。";
const std::string kBackupKeptAt = "您的個人資料備份保留在:\\n";

// rfind starting at position 0 can only find start at the very beginning, so this is true only for
// a prefix; an empty start always matches.
bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A card with old navigation data and the driver's five files.
Tree CardWithFiveUserFiles(size_t poiSize = 40) {
    // Each user file holds "user:" and its own card path, so a file found in a backup can be
    // traced to where it came from. The POI file is set after the loop, so it holds poiSize bytes
    // of 'p' even if one of the five has the same path.
    Tree card = {{"KT_Way/Maps/old.hdr", std::string(8 * kKiB, 'o')},
                 {"KT_Way/Navi.exe", "old-exe"}};
    for (const UserFilePlace& file : FiveUserFiles()) {
        card[file.card] = "user:" + file.card;
    }
    card["KT_Way/Save/QVAPOI17.dat"] = std::string(poiSize, 'p');
    return card;
}

// The image's POI file holds "image-poi" rather than the card's contents, so a test can tell
// whether the image's file or the user's file ends up on the card.
Tree NewImage() {
    return {{"KT_Way/Maps/new.hdr", std::string(8 * kKiB, 'n')},
            {"KT_Way/Navi.exe", "new-exe"},
            {"KT_Way/Save/QVAPOI17.dat", "image-poi"}};
}

// The card and image on the PC's disk, the backup place on a small tmpfs.
struct BackupPlaceCase : NamedCase {
    // Passed as the mount options, so it can carry extra options after the size, such as
    // "1m,nr_inodes=5"; readOnly goes to MountPrivateTmpfs as its third argument.
    std::string size;  // of the application-data folder's tmpfs, with more options
    bool readOnly;
    std::string naviFolder;  // "" puts the navigation data in the card's root
    Tree card;
    // When this equals kBackupFailed the test requires the box to name the backup folder itself;
    // otherwise it requires only the application-data folder.
    std::string expectedBox;     // the start of the one box
    std::string expectedReason;  // the start of its reason
};

// Navigation data in the card's root beside a 256 KiB photo that is not navigation data; a 128k
// backup place cannot hold the photo, so keeping the card's other files fails.
Tree RootCardWithPhotos() {
    return {{"Maps/old.hdr", "old"},
            {"Save/QVAPOI17.dat", "user-poi"},
            {"Photos/trip.jpg", std::string(256 * kKiB, 'j')}};
}

class BackupPlaceFaults : public testing::TestWithParam<BackupPlaceCase> {};

// Only appData is mounted in the child, and its setup writes nothing into it; the card and the
// image stay on the PC's disk, so only the backup place can run short.
TEST_P(BackupPlaceFaults, StopTheInstallBeforeTheCardIsTouched) {
    const BackupPlaceCase& c = GetParam();
    TestFolder folder;
    const std::string card = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    WriteTree(card, c.card);
    // A root card (empty naviFolder) gets an image with its navigation data in the root as well;
    // otherwise the image uses KT_Way, like the card.
    WriteTree(folder.path() + "/work/SDCard",
              c.naviFolder.empty() ? Tree{{"Maps/new.hdr", "new"}} : NewImage());
    ChildInstall install{card, folder.path() + "/work", appData, c.naviFolder, {}, {}};

    const ChildReport report = RunInChild(
        [&] { return MountPrivateTmpfs(appData, c.size.c_str(), c.readOnly, [] { return true; }); },
        install);

    // Any setup result other than kReady, such as a machine that forbids mounting, skips the test
    // instead of failing it.
    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make the backup place: " << SetupText(report.setup);
    }
    EXPECT_EQ(report.Values("completed="), std::vector<std::string>{"0"});
    EXPECT_EQ(Shown(ReadTree(card)), Shown(c.card)) << "the card is untouched";
    EXPECT_EQ(report.Values("script="), std::vector<std::string>{""}) << "no command ran";
    EXPECT_EQ(report.Values("button1="), std::vector<std::string>{"11"}) << "a retry is offered";
    const std::vector<std::string> boxes = report.Values("box=");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(StartsWith(boxes[0], c.expectedBox)) << boxes[0];
    // at(0) throws when the report has no backupid line, so the test fails there instead of
    // reading past the end.
    const std::string backupFolder = appData + "/" + report.Values("backupid=").at(0);
    // backupFolder begins with appData, so the kept-files case checks the shorter and weaker of
    // the two names.
    EXPECT_TRUE(Contains(boxes[0], c.expectedBox == kBackupFailed ? backupFolder : appData))
        << boxes[0];
    EXPECT_TRUE(Contains(boxes[0], "\\n原因: " + c.expectedReason)) << boxes[0];
}

// Each case is a different way the backup place fails. In FullFromTheStart the 300 KiB POI file
// alone is larger than the 64k mount.
INSTANTIATE_TEST_SUITE_P(
    Places, BackupPlaceFaults,
    testing::Values(
        // The POI file alone is larger than the whole backup place.
        BackupPlaceCase{"FullFromTheStart", "64k", false, "\\KT_Way",
                        CardWithFiveUserFiles(300 * kKiB), kBackupFailed,
                        "電腦硬碟的空間不足，需要 "},
        BackupPlaceCase{"ReadOnly", "1m", true, "\\KT_Way", CardWithFiveUserFiles(), kBackupFailed,
                        "無法建立資料夾。媒體是防寫的。"},
        // Room for the bytes but not for the files: the mount root, the
        // backup folder, Save and two files leave no inode for the third file.
        BackupPlaceCase{"FullAtTheThirdFile", "1m,nr_inodes=5", false, "\\KT_Way",
                        CardWithFiveUserFiles(), kBackupFailed,
                        "無法儲存 E:\\KT_Way\\Save\\QVAEXTRAPOI_A.DAT。磁碟空間不足。"},
        BackupPlaceCase{"NoRoomForTheCardsOtherFiles", "128k", false, "", RootCardWithPhotos(),
                        kKeptFailed, "電腦硬碟的空間不足，需要 "}),
    CaseName());

// The card is a 2 MiB tmpfs holding a 300 KiB POI file and old map data; the
// image fills what is free, the POI file and the old map all but 8 KiB.
TEST(CardSpaceWithTheUserFiles, ACardFullOnlyOnceTheUserFilesGoBackIsRefusedUntouched) {
    TestFolder folder;
    const std::string card = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    const std::string image = folder.path() + "/work/SDCard";
    Tree cardFiles = CardWithFiveUserFiles(300 * kKiB);
    cardFiles["KT_Way/Maps/old.hdr"] = std::string(512 * kKiB, 'o');
    ChildInstall install{card, folder.path() + "/work", appData, "\\KT_Way", {}, {}};

    const ChildReport report = RunInChild(
        [&] {
            // The image is written inside the card's setup because its size depends on the card's
            // free space, which is known only once the tmpfs is mounted and filled; a failing
            // statvfs ends the setup with false.
            return MountPrivateTmpfs(card, "2m", false, [&] {
                WriteTree(card, cardFiles);
                struct statvfs info {};
                if (statvfs(card.c_str(), &info) != 0) {
                    return false;
                }
                // free is measured after the card files are written. The image is free + 300 KiB +
                // 512 KiB - 8 KiB: with free at 1000 KiB it is 1804 KiB, 8 KiB short of the 1812
                // KiB that the free space, the old map and the POI file take together, so no room
                // is left for the 300 KiB POI file to go back.
                const size_t free = info.f_bavail * info.f_frsize;
                const size_t size = free + 300 * kKiB + 512 * kKiB - 8 * kKiB;
                WriteTree(image, {{"KT_Way/Maps/new.hdr", std::string(size, 'n')}});
                return true;
            });
        },
        install);

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make a small card: " << SetupText(report.setup);
    }
    EXPECT_EQ(report.Values("completed="), std::vector<std::string>{"0"});
    const std::vector<std::string> boxes = report.Values("box=");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(StartsWith(boxes[0], "儲存卡空間不足，無法安裝更新資料。")) << boxes[0];
    EXPECT_EQ(report.Values("button1="), std::vector<std::string>{"11"});
    // The card's report lines must equal the files written at setup, so nothing was deleted or
    // copied.
    EXPECT_EQ(TreeOf(report, "card:"), Shown(cardFiles));
}

// A page that does something to the card when it copies or deletes its n-th
// file (counting from 1), on the copy's own thread.
class FaultAtFile : public InstallToCard {
  public:
    // onDelete picks which counter fires the fault, and at is the 1-based count it fires on; an at
    // of -1 never matches, since each counter is already 1 after its first file.
    FaultAtFile(WizardState& state, MessageBoxService& boxes, InstallPageView& view, bool onDelete,
                int at, std::function<void()> fault)
        : InstallToCard(state, boxes, view),
          onDelete_(onDelete),
          at_(at),
          fault_(std::move(fault)) {}

    // The fault runs before the base class handles the file, so the n-th copy already meets its
    // effect. The counters are atomic because they change on the copy's thread.
    void OnCopyFile(const std::string& source, const std::string& target) override {
        copies.fetch_add(1);
        if (!onDelete_ && copies.load() == at_) {
            fault_();
        }
        InstallToCard::OnCopyFile(source, target);
    }
    void OnDeleteFile(const std::string& path) override {
        deletions.fetch_add(1);
        if (onDelete_ && deletions.load() == at_) {
            fault_();
        }
        InstallToCard::OnDeleteFile(path);
    }

    std::atomic<int> copies{0};
    std::atomic<int> deletions{0};

  private:
    bool onDelete_;
    int at_;
    std::function<void()> fault_;
};

struct TakenAwayCase : NamedCase {
    bool onDelete;
    int at;  // the file at which the card goes; 0: before the user's files go back
};

class CardTakenAway : public testing::TestWithParam<TakenAwayCase> {};

TEST_P(CardTakenAway, StopsAtOnceKeepsTheBackupAndSaysSo) {
    const TakenAwayCase& c = GetParam();
    TestFolder folder;
    const std::string card = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    Tree cardFiles = CardWithFiveUserFiles();
    Tree image = NewImage();
    // Forty extra files on each side give both walks many more files than the points at which the
    // card is taken away.
    for (int i = 0; i < 40; ++i) {
        cardFiles["KT_Way/Maps/old" + std::to_string(100 + i) + ".dat"] = "old";
        image["KT_Way/Maps/new" + std::to_string(100 + i) + ".dat"] = "new";
    }
    WriteTree(folder.path() + "/work/SDCard", image);
    auto copiesSeen = std::make_shared<std::atomic<int>>(-1);
    ChildInstall install{card, folder.path() + "/work", appData, "\\KT_Way", {}, {}};
    install.makePage = [&](WizardState& state, MessageBoxService& boxes, InstallPageView& view) {
        // A case with at 0 passes -1, so the page never takes the card; instead onMessage takes it
        // when XCM_SCRIPTDONE arrives.
        return std::make_unique<FaultAtFile>(state, boxes, view, c.onDelete, c.at == 0 ? -1 : c.at,
                                             [&] { TakeAway(card); });
    };
    install.onMessage = [&](const PageMessageLoop::Message& message) {
        if (c.at == 0 && message.message == XCM_SCRIPTDONE) {
            TakeAway(card);
        }
    };

    const ChildReport report = RunInChild(
        [&] {
            return MountPrivateTmpfs(card, "4m", false, [&] {
                WriteTree(card, cardFiles);
                return true;
            });
        },
        install);

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make a card: " << SetupText(report.setup);
    }
    EXPECT_EQ(report.Values("completed="), std::vector<std::string>{"0"});
    const std::vector<std::string> boxes = report.Values("box=");
    ASSERT_FALSE(boxes.empty());
    // Up to two boxes may appear; only the last must say the card has gone and name the backup
    // folder that was kept.
    EXPECT_LE(boxes.size(), 2u) << "one box for the command at most, and the page's";
    const std::string backupFolder = appData + "/" + report.Values("backupid=").at(0);
    EXPECT_TRUE(StartsWith(boxes.back(), kCardGone)) << boxes.back();
    EXPECT_TRUE(Contains(boxes.back(), kBackupKeptAt + backupFolder)) << boxes.back();
    const Tree appDataFiles = TreeOf(report, "appdata:");
    const std::string backupId = report.Values("backupid=").at(0);
    // Each of the five user files must sit in the backup under its backup name, holding the
    // contents the card had, compared in Shown form.
    for (const UserFilePlace& file : FiveUserFiles()) {
        const auto saved = appDataFiles.find(backupId + "/" + file.backup);
        ASSERT_NE(saved, appDataFiles.end()) << file.card;
        EXPECT_EQ(saved->second, Shown(cardFiles[file.card]));
    }
    EXPECT_EQ(report.Values("bare:"), std::vector<std::string>{})
        << "nothing is written on the PC's own disk once the card has gone";
}

// DuringTheDelete takes the card at the third delete, DuringTheCopy at the fifth copy, and
// BeforeTheUserFilesGoBack when the script is done.
INSTANTIATE_TEST_SUITE_P(Points, CardTakenAway,
                         testing::Values(TakenAwayCase{"DuringTheDelete", true, 3},
                                         TakenAwayCase{"DuringTheCopy", false, 5},
                                         TakenAwayCase{"BeforeTheUserFilesGoBack", false, 0}),
                         CaseName());

// The card fills up after the copy, before the user's files go back.
TEST(PutBack, AFailureKeepsTheBackupAndNeverReportsCompletion) {
    TestFolder folder;
    const std::string card = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    // A 64 KiB POI file on a 1m card; FillUp runs on the card when XCM_SCRIPTDONE arrives, before
    // the user's files go back.
    const Tree cardFiles = CardWithFiveUserFiles(64 * kKiB);
    WriteTree(folder.path() + "/work/SDCard", NewImage());
    ChildInstall install{card, folder.path() + "/work", appData, "\\KT_Way", {}, {}};
    install.onMessage = [&](const PageMessageLoop::Message& message) {
        if (message.message == XCM_SCRIPTDONE) {
            FillUp(card);
        }
    };

    const ChildReport report = RunInChild(
        [&] {
            return MountPrivateTmpfs(card, "1m", false, [&] {
                WriteTree(card, cardFiles);
                return true;
            });
        },
        install);

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make a card: " << SetupText(report.setup);
    }
    EXPECT_EQ(report.Values("completed="), std::vector<std::string>{"0"});
    // The status line must not be the completion text, even though the new data was copied.
    EXPECT_NE(report.Values("status="), std::vector<std::string>{"更新完成."});
    const std::vector<std::string> boxes = report.Values("box=");
    ASSERT_EQ(boxes.size(), 1u);
    const std::string backupId = report.Values("backupid=").at(0);
    EXPECT_TRUE(StartsWith(boxes[0], kPutBackFailed)) << boxes[0];
    EXPECT_TRUE(Contains(boxes[0], kBackupKeptAt + appData + "/" + backupId)) << boxes[0];
    const Tree appDataFiles = TreeOf(report, "appdata:");
    // Each user file must be in the kept backup exactly once.
    for (const UserFilePlace& file : FiveUserFiles()) {
        EXPECT_EQ(appDataFiles.count(backupId + "/" + file.backup), 1u) << file.card;
    }
}

}  // namespace
