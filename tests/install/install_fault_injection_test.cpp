// Fault injection over a whole install of a card image of a few hundred
// files: the card fills up or is taken away, or the backup place fails, at
// several points of the run. Whatever happens, each of the driver's five
// files is on the card or in the backup folder that the last message names,
// a file moved off the card is in the folder the last message names, and the
// run ends with "更新完成" only when the card holds the whole new image and
// the driver's files. The card and the backup place are small tmpfs mounts in
// a forked child; machines that forbid mounting skip these tests.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <atomic>
#include <functional>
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

// The image's file count; the cases below put a copy fault at its first file, its middle (150) and
// its last.
constexpr int kImageFiles = 300;
constexpr const char* kApk = "app/old.apk";  // removed by the delete line, kept on the PC

// The card before the install: the old program, a song, the app at kApk, 50 old maps and the five
// user files, whose contents are "mine:" plus their path so they can be told from the image's.
Tree CardFiles() {
    Tree card = {
        {"KT_Way/Navi.exe", "old-exe"}, {"music/song.mp3", "song"}, {kApk, "the driver's own app"}};
    for (int i = 0; i < 50; ++i) {
        card["KT_Way/Maps/old/o" + std::to_string(i) + ".dat"] = "old map " + std::to_string(i);
    }
    for (const UserFilePlace& file : FiveUserFiles()) {
        card[file.card] = "mine:" + file.card;
    }
    return card;
}

Tree ImageFiles() {
    Tree image = {{"KT_Way/Navi.exe", "new-exe"}, {"KT_Way/Save/QVAPOI17.dat", "image-poi"}};
    // Two named files plus 298 maps make 300; the maps spread over ten folders by i % 10, each i
    // gives its own name, and sizes run from 512 to 512 + 97 * 22 = 2646 bytes, filled with one
    // letter.
    for (int i = 0; i < kImageFiles - 2; ++i) {
        image["KT_Way/Maps/m" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".dat"] =
            std::string(512 + 97 * static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26));
    }
    return image;
}

enum class Fault { None, CardFull, CardTakenAway, BackupPlaceReadOnlyLater };
enum class Point { Delete, Copy, PutBack, None };

struct InjectionCase : NamedCase {
    Fault fault;
    Point point;
    int at;                     // the file (from 1) of the delete or copy at which it happens
    std::string backupOptions;  // tmpfs options of the backup place
    // Mounts the backup place read-only from the start.
    bool backupReadOnly;
};

// Runs the fault on the copy worker when the n-th file is deleted or copied.
class InjectingInstall : public InstallToCard {
  public:
    InjectingInstall(WizardState& state, MessageBoxService& boxes, InstallPageView& view,
                     Point point, int at, std::function<void()> fault)
        : InstallToCard(state, boxes, view), point_(point), at_(at), fault_(std::move(fault)) {}

    void OnDeleteFile(const std::string& path) override {
        // Only the counter of the chosen point moves, so at counts deletions or copies alone; the
        // atomic pre-increment lets exactly one call see at, and the fault runs before that file
        // is handled.
        if (point_ == Point::Delete && ++deletions_ == at_) {
            fault_();
        }
        InstallToCard::OnDeleteFile(path);
    }
    void OnCopyFile(const std::string& source, const std::string& target) override {
        if (point_ == Point::Copy && ++copies_ == at_) {
            fault_();
        }
        InstallToCard::OnCopyFile(source, target);
    }

  private:
    Point point_;
    int at_;
    std::function<void()> fault_;
    std::atomic<int> deletions_{0};
    std::atomic<int> copies_{0};
};

std::string Contents(const Tree& tree, const std::string& file) {
    const auto found = tree.find(file);
    return found == tree.end() ? std::string("<none>") : found->second;
}

class InstallFaultInjection : public testing::TestWithParam<InjectionCase> {};

TEST_P(InstallFaultInjection, NeverLosesTheDriversFilesNorReportsAFailureAsSuccess) {
    const InjectionCase& c = GetParam();
    TestFolder folder;
    const std::string card = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    const Tree cardFiles = CardFiles();
    const Tree image = ImageFiles();
    WriteTree(folder.path() + "/work/SDCard", image);
    // Starts true for the no-fault cases, so their faulted=1 check holds; shared so the lambda's
    // copy and the line written after the install see one flag.
    auto faulted = std::make_shared<bool>(c.fault == Fault::None);
    // Each fault records whether it took effect; the read-only remount keeps the backup place's
    // own tmpfs options.
    const std::function<void()> fault = [&, faulted] {
        switch (c.fault) {
            case Fault::CardFull:
                *faulted = FillUp(card);
                break;
            case Fault::CardTakenAway:
                *faulted = TakeAway(card);
                break;
            case Fault::BackupPlaceReadOnlyLater:
                *faulted = mount("tmpfs", appData.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                                 c.backupOptions.c_str()) == 0;
                break;
            case Fault::None:
                break;
        }
    };
    ChildInstall install{card, folder.path() + "/work", appData, "\\KT_Way", {}, {}};
    // The page made in the child counts deletions and copies and runs the fault at the chosen one.
    install.makePage = [&](WizardState& state, MessageBoxService& boxes, InstallPageView& view) {
        return std::make_unique<InjectingInstall>(state, boxes, view, c.point, c.at, fault);
    };
    install.onMessage = [&](const PageMessageLoop::Message& message) {
        // The put-back cases fault when the page receives XCM_SCRIPTDONE rather than at a numbered
        // file.
        if (c.point == Point::PutBack && message.message == XCM_SCRIPTDONE) {
            fault();
        }
    };

    const ChildReport report = RunInChild(
        [&] {
            // In the child, the card is a 4 MiB tmpfs filled with the card's files, and the backup
            // place is mounted only if that worked; any other setup code is passed back as it is.
            const uint32_t setup = MountPrivateTmpfs(card, "4m", false, [&] {
                WriteTree(card, cardFiles);
                return true;
            });
            return setup == kReady ? MountMoreTmpfs(appData, c.backupOptions, c.backupReadOnly)
                                   : setup;
        },
        [&] {
            std::vector<std::string> lines = install();
            // Appended last, inside the child, so the parent can tell whether the fault took
            // effect.
            lines.push_back(std::string("faulted=") + (*faulted ? "1" : "0"));
            return lines;
        });

    // A setup other than kReady, as when mounting is forbidden, skips the case rather than failing
    // it.
    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make the card or the backup place: " << SetupText(report.setup);
    }
    EXPECT_EQ(report.Values("faulted="), std::vector<std::string>{"1"}) << "the fault happened";
    EXPECT_EQ(report.Values("idle="), std::vector<std::string>{"1"}) << "the page never hangs";
    const std::vector<std::string> boxes = report.Values("box=");
    ASSERT_FALSE(boxes.empty());
    const std::string& last = boxes.back();
    const bool completed = report.Values("completed=") == std::vector<std::string>{"1"};
    // The run counts as complete exactly when its last box begins with 更新完成, and no earlier box
    // may begin so.
    EXPECT_EQ(completed, last.rfind("更新完成", 0) == 0) << last;
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        EXPECT_NE(boxes[i].rfind("更新完成", 0), 0u) << "only the last box may say so";
    }
    EXPECT_LE(boxes.size(), 3u) << "one box for the command, one for the page";

    // The card and the PC's data folder as the child reported them at the end.
    const Tree onCard = TreeOf(report, "card:");
    const Tree onPc = TreeOf(report, "appdata:");
    // at(0) throws if no backup id was reported, which ends the test as failed.
    const std::string backupId = report.Values("backupid=").at(0);
    if (completed) {
        for (const auto& [file, contents] : image) {
            // The image's QVAPOI17.dat is not expected: the card keeps the driver's own, checked
            // in the next loop.
            if (file != "KT_Way/Save/QVAPOI17.dat") {
                EXPECT_EQ(Contents(onCard, file), Shown(contents)) << file;
            }
        }
        for (const UserFilePlace& file : FiveUserFiles()) {
            EXPECT_EQ(Contents(onCard, file.card), Shown(cardFiles.at(file.card))) << file.card;
        }
    } else {
        for (const UserFilePlace& file : FiveUserFiles()) {
            // On a failed run each user file must be unchanged on the card, or saved in the backup
            // folder whose path the last box names.
            const bool kept = Contents(onCard, file.card) == Shown(cardFiles.at(file.card));
            const bool backedUp =
                Contents(onPc, backupId + "/" + file.backup) == Shown(cardFiles.at(file.card)) &&
                last.find(appData + "/" + backupId) != std::string::npos;
            EXPECT_TRUE(kept || backedUp) << file.card << " is lost; last box: " << last;
        }
    }
    // The app the delete line removes is on the card or in the folder named last.
    if (Contents(onCard, kApk) != Shown(cardFiles.at(kApk))) {
        bool inNamedFolder = false;
        for (const auto& [file, contents] : onPc) {
            const std::string app = std::string("/") + kApk;
            // Only PC files ending in /app/old.apk with a folder in front count; a path no longer
            // than that suffix has no folder and is passed over.
            if (file.size() <= app.size() ||
                file.compare(file.size() - app.size(), std::string::npos, app) != 0) {
                continue;
            }
            // The part before the suffix is the folder the app was moved into, which the last box
            // must name.
            const std::string folderOnPc = file.substr(0, file.size() - app.size());
            if (contents == Shown(cardFiles.at(kApk)) &&
                last.find(appData + "/" + folderOnPc) != std::string::npos) {
                inNamedFolder = true;
            }
        }
        EXPECT_TRUE(inNamedFolder) << "the app is lost; last box: " << last;
    }
    EXPECT_EQ(report.Values("bare:"), std::vector<std::string>{})
        << "nothing is written on the PC's own disk once the card has gone";
}

// 4 MiB, the backup place for every case that does not test its own limits.
const std::string kBackupPlace = "size=4m";

INSTANTIATE_TEST_SUITE_P(
    Points, InstallFaultInjection,
    testing::Values(
        InjectionCase{"NoFault", Fault::None, Point::None, 0, kBackupPlace, false},
        InjectionCase{"CardFullAtTheFirstCopy", Fault::CardFull, Point::Copy, 1, kBackupPlace,
                      false},
        InjectionCase{"CardFullHalfwayThroughTheCopy", Fault::CardFull, Point::Copy,
                      kImageFiles / 2, kBackupPlace, false},
        InjectionCase{"CardFullAtTheLastCopy", Fault::CardFull, Point::Copy, kImageFiles,
                      kBackupPlace, false},
        InjectionCase{"CardFullBeforeThePutBack", Fault::CardFull, Point::PutBack, 0, kBackupPlace,
                      false},
        InjectionCase{"CardTakenAwayAtTheFirstDeletion", Fault::CardTakenAway, Point::Delete, 1,
                      kBackupPlace, false},
        InjectionCase{"CardTakenAwayDuringTheDelete", Fault::CardTakenAway, Point::Delete, 30,
                      kBackupPlace, false},
        InjectionCase{"CardTakenAwayAtTheFirstCopy", Fault::CardTakenAway, Point::Copy, 1,
                      kBackupPlace, false},
        InjectionCase{"CardTakenAwayHalfwayThroughTheCopy", Fault::CardTakenAway, Point::Copy,
                      kImageFiles / 2, kBackupPlace, false},
        InjectionCase{"CardTakenAwayAtTheLastCopy", Fault::CardTakenAway, Point::Copy, kImageFiles,
                      kBackupPlace, false},
        InjectionCase{"CardTakenAwayBeforeThePutBack", Fault::CardTakenAway, Point::PutBack, 0,
                      kBackupPlace, false},
        InjectionCase{"BackupPlaceFull", Fault::None, Point::None, 0, "size=4k", false},
        InjectionCase{"BackupPlaceReadOnly", Fault::None, Point::None, 0, kBackupPlace, true},
        // The mount root, the backup folder and its Save folder take three
        // inodes; each saved file one more.
        InjectionCase{"BackupPlaceFullAtTheFirstFile", Fault::None, Point::None, 0,
                      "size=4m,nr_inodes=3", false},
        InjectionCase{"BackupPlaceFullAtTheThirdFile", Fault::None, Point::None, 0,
                      "size=4m,nr_inodes=5", false},
        InjectionCase{"BackupPlaceFullAtTheFifthFile", Fault::None, Point::None, 0,
                      "size=4m,nr_inodes=7", false},
        InjectionCase{"BackupPlaceFullForTheAppOffTheCard", Fault::None, Point::None, 0,
                      "size=4m,nr_inodes=9", false},
        InjectionCase{"BackupPlaceReadOnlyDuringTheCopy", Fault::BackupPlaceReadOnlyLater,
                      Point::Copy, kImageFiles / 2, kBackupPlace, false}),
    CaseName());

}  // namespace
