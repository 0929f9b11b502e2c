// Page 13 through the real page factory: the install of a card image onto a
// card folder (drive E:), with the backup of the user's files below a
// private application-data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <thread>

#include "app/page_table.h"
#include "app/strings.h"
#include "install/card_space_check.h"
#include "install/copy_error_report.h"
#include "install_scene.h"
#include "mounted_card.h"
#include "page_harness.h"
#include "pages/CInstallToCardDlg.h"
#include "platform/paths.h"
#include "support/named_case.h"
#include "support/private_tmpfs.h"
#include "support/scoped_drive.h"
#include "working_pages_support.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// The card before the install, as relative path to contents. It holds the old navigation files the
// image replaces, the user's files below KT_Way that the install must save and put back, and a
// music file outside the navigation folder.
Files CardWithUserFiles() {
    return {{"KT_Way/Maps/old.hdr", "old-map"},
            {"KT_Way/KT_Way.exe", "old-exe"},
            {"KT_Way/Save/QVAPOI17.dat", "user-poi"},
            {"KT_Way/Save/Recent17.dat", "user-recent"},
            {"KT_Way/MGpsInfo.inf", "user-mgps"},
            {"KT_Way/CalibrationData.txt", "user-calib"},
            {"music/song.mp3", "song"}};
}

// The extracted image. It has its own QVAPOI17.dat and MGpsInfo.inf, which must give way to the
// user's copies, and files the card lacks.
Files Image() {
    return {{"KT_Way/Maps/new.hdr", "new-map"},
            {"KT_Way/KT_Way.exe", "new-exe"},
            {"KT_Way/Save/QVAPOI17.dat", "image-poi"},
            {"KT_Way/MGpsInfo.inf", "image-mgps"},
            {"KT_Way/bghkgtr00m.ttf", "font"}};
}

// What the card holds after a finished install: the image, with the user's
// files put back and what lay outside the navigation data kept.
Files Installed() {
    // Starting from Image means KT_Way/Maps/old.hdr, held only by the old card, is expected gone,
    // and KT_Way.exe is expected to carry the image's contents.
    Files expected = Image();
    // Each user file overrides the image's copy of the same path, or is added where the image has
    // none.
    expected["KT_Way/Save/QVAPOI17.dat"] = "user-poi";
    expected["KT_Way/Save/Recent17.dat"] = "user-recent";
    expected["KT_Way/MGpsInfo.inf"] = "user-mgps";
    expected["KT_Way/CalibrationData.txt"] = "user-calib";
    expected["music/song.mp3"] = "song";
    return expected;
}

// A control that is missing, hidden or disabled counts as not offered.
bool Shows(const CKioskDialog& page, int id) {
    const QWidget* control = page.Control(id);
    return control != nullptr && control->isVisible() && control->isEnabled();
}

// One parameter row: the button pressed after the finished install and the page result that press
// must give. The leading string, held by NamedCase, names the case.
struct InstallRow : NamedCase {
    int button;  // pressed once the install has finished
    uint32_t expected;
};

class InstallPage : public testing::TestWithParam<InstallRow> {};

TEST_P(InstallPage, InstallsByItselfKeepsTheUserFilesAndOffersTheNextStep) {
    InstallScene scene;
    WriteFiles(scene.card.path(), CardWithUserFiles());
    WriteFiles(scene.Image(), Image());
    // One Ok answer for the single information box a finished install shows; the test later checks
    // that this box is the only one.
    scene.t.boxes.Answer(kAnswerOk);
    CInstallToCardDlg* page = &scene.BuildPage();
    auto* bar = page->ControlAs<QProgressBar>(CInstallToCardDlg::kProgressBar);
    int barAtTheEnd = -1;
    bool leaveOfferedEarly = false;
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        // The small install may be over before the first look; every look
        // while it runs must find nothing offered. The status lines the copy
        // posted are shown in turn after the end; the page is done once the
        // last one is up.
        WhenReady(
            shown,
            [&] {
                // The first callback is polled until it returns true. Each poll made before
                // completion records whether Leave or OK is already offered.
                if (!page->Install().Completed() &&
                    (Shows(shown, kControlLeave) || Shows(shown, kControlOk))) {
                    leaveOfferedEarly = true;
                }
                // Completion alone is not enough: the status lines are shown in turn after the
                // end, so the page counts as done only once the last one is up.
                return page->Install().Completed() && Utf8(page->StatusLine()) == "更新完成.";
            },
            [&] {
                // The bar value is kept here and checked after the page ends; it must be 100.
                barAtTheEnd = bar->value();
                EXPECT_TRUE(Shows(shown, kControlLeave));
                EXPECT_TRUE(Shows(shown, kControlSecond));
                EXPECT_FALSE(shown.Button(kControlOk)->isVisible());
                // The id is streamed with the failure, so a visible control is named by its id.
                for (int id : {1004, 1005, 1006, 1007, 1010}) {
                    EXPECT_FALSE(shown.Control(id)->isVisible()) << id;
                }
                Press(shown, GetParam().button);
            });
    });
    EXPECT_EQ(result, GetParam().expected) << std::hex << "result 0x" << result;
    EXPECT_FALSE(leaveOfferedEarly) << "離開 or OK offered while the install ran";
    EXPECT_EQ(scene.t.boxes.texts(), std::vector<std::string>{"更新完成"});
    // The one box must carry the information icon.
    EXPECT_EQ(scene.t.boxes.boxes()[0].icon, BoxIcon::Information);
    EXPECT_EQ(barAtTheEnd, 100);
    EXPECT_EQ(Utf8(page->StatusLine()), "更新完成.");
    EXPECT_EQ(ReadFiles(scene.card.path()), Installed());
    // A finished install removes its backup once the user's files are back.
    EXPECT_TRUE(scene.Backups().empty()) << "the backup goes once the files are back";
    // A finished install never asks to confirm the exit; the copy-error test expects 1.
    EXPECT_EQ(scene.t.state.ConfirmExit.load(), 0);
    // The work folder must still exist for every button but Leave. For the Leave row, exists must
    // be false.
    EXPECT_EQ(fs::exists(scene.work.path()), GetParam().button != kControlLeave)
        << "離開 removes the work folder";
}

// Two rows: kControlSecond must end with the update-contents result, and kControlLeave with the
// leave result.
INSTANTIATE_TEST_SUITE_P(Pages, InstallPage,
                         testing::Values(InstallRow{"UpdateContentsShowsTheNotes", kControlSecond,
                                                    ResultOf(PageEnd::InstallUpdateContents)},
                                         InstallRow{"LeaveEndsTheWizard", kControlLeave,
                                                    ResultOf(PageEnd::InstallLeave)}),
                         CaseName());

TEST(InstallPage, ACopyErrorPutsTheUserFilesBackNamesTheBackupAndOffersLeave) {
    InstallScene scene;
    Files card = CardWithUserFiles();
    // A folder outside the navigation data stands where the image has a file.
    card["readme.txt/keep.txt"] = "in the way";
    WriteFiles(scene.card.path(), card);
    Files image = Image();
    image["readme.txt"] = "read me";
    WriteFiles(scene.Image(), image);
    // Every box is answered Ok, because a failure shows two: the copy error, then the one naming
    // the backup.
    scene.t.boxes.AnswerEveryBoxWith(kAnswerOk);
    CInstallToCardDlg* page = &scene.BuildPage();
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        WhenReady(
            shown,
            [&] {
                // Ready once the install is abandoned and the failure status line is up.
                return page->Install().Abandoned() && Utf8(page->StatusLine()) == "更新未完成.";
            },
            [&] {
                EXPECT_TRUE(Shows(shown, kControlLeave));
                // After a failure only Leave is offered; the button for the notes stays hidden.
                EXPECT_FALSE(shown.Button(kControlSecond)->isVisible());
                Press(shown, kControlLeave);
            });
    });
    EXPECT_EQ(result, ResultOf(PageEnd::InstallLeave));
    const std::vector<std::string> backups = scene.Backups();
    // A failed install keeps exactly one backup folder.
    ASSERT_EQ(backups.size(), 1u) << "the backup stays";
    ASSERT_EQ(scene.t.boxes.texts().size(), 2u);
    // The first box is built by CopyErrorText for a file error, with the card path in Windows form
    // on drive E:.
    EXPECT_EQ(scene.t.boxes.texts()[0], CopyErrorText(CopyErrorKind::File, 5, "E:\\readme.txt"));
    // The second box must contain the backup folder's path.
    EXPECT_NE(scene.t.boxes.texts()[1].find(backups[0]), std::string::npos)
        << scene.t.boxes.texts()[1];
    const Files after = ReadFiles(scene.card.path());
    EXPECT_EQ(after.at("KT_Way/Save/QVAPOI17.dat"), "user-poi");
    EXPECT_EQ(after.at("KT_Way/MGpsInfo.inf"), "user-mgps");
    // A failure asks once to confirm the exit.
    EXPECT_EQ(scene.t.state.ConfirmExit.load(), 1);
}

TEST(InstallPage, AMissingImageLeavesTheCardAloneAndOffersTheNotes) {
    InstallScene scene;
    WriteFiles(scene.card.path(), CardWithUserFiles());
    scene.t.boxes.Answer(kAnswerOk);
    // No image is written, so the page is built straight from the state, with nothing below
    // ExtractRoot's SDCard folder.
    scene.t.Build(13);
    const uint32_t result = RunPage(*scene.t.page, [&](CKioskDialog& shown) {
        WhenReady(
            shown, [&] { return !scene.t.boxes.texts().empty(); },
            [&] { Press(shown, kControlSecond); });
    });
    EXPECT_EQ(result, ResultOf(PageEnd::InstallUpdateContents));
    // The one box is a newline, the missing-folder string, then the quoted ExtractRoot followed by
    // SDCard.
    EXPECT_EQ(scene.t.boxes.texts(),
              std::vector<std::string>{"\n" + std::string(LoadString(IDS_SOURCE_FOLDER_MISSING)) +
                                       "\"" + scene.t.state.ExtractRoot + "SDCard\""});
    // The card must hold exactly what it held before.
    EXPECT_EQ(ReadFiles(scene.card.path()), CardWithUserFiles());
}

TEST(InstallPage, ACardThatCannotBeWrittenOffersTheRetryWhichRunsEverythingAgain) {
    InstallScene scene;
    WriteFiles(scene.card.path(), CardWithUserFiles());
    WriteFiles(scene.Image(), Image());
    // A leftover of the write test that cannot be removed.
    const std::string leftover = scene.card.WriteFile(".qvaTestDir", "locked");
    // While this leftover is read-only, the card counts as not writable and the page offers OK as
    // a retry.
    ASSERT_EQ(chmod(leftover.c_str(), 0444), 0);
    scene.t.boxes.AnswerEveryBoxWith(kAnswerOk);
    CInstallToCardDlg* page = &scene.BuildPage();
    const std::string notWritable = LoadString(IDS_CARD_NOT_WRITABLE);
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        WhenReady(
            shown, [&] { return Shows(shown, kControlOk); },
            [&] {
                EXPECT_FALSE(shown.Button(kControlSecond)->isVisible());
                EXPECT_EQ(scene.t.boxes.texts(), std::vector<std::string>{notWritable});
                // The box count is checked right after the press, so the retry's check and its box
                // happen during Press itself.
                Press(shown, kControlOk);  // still locked: the same box again
                EXPECT_EQ(scene.t.boxes.texts().size(), 2u);
                // Write permission comes back, so the next retry passes and the whole install
                // runs.
                ASSERT_EQ(chmod(leftover.c_str(), 0644), 0);
                Press(shown, kControlOk);
                // A second wait inside the first: once the rerun completes, the notes button ends
                // the page.
                WhenReady(
                    shown, [&] { return page->Install().Completed(); },
                    [&] { Press(shown, kControlSecond); });
            });
    });
    EXPECT_EQ(result, ResultOf(PageEnd::InstallUpdateContents));
    // Two not-writable boxes, one per failed check, then the completion box.
    EXPECT_EQ(scene.t.boxes.texts(),
              (std::vector<std::string>{notWritable, notWritable, "更新完成"}));
    EXPECT_EQ(ReadFiles(scene.card.path()), Installed());
}

// A card of 2 MiB for an image of 3 MiB, in a child process.
TEST(InstallPage, ACardTooSmallIsRefusedBeforeAnythingIsDeleted) {
    // The parent only prepares folders and reads the report. The page itself runs in the child
    // test below, on a card mounted with the size "2m".
    TestFolder folder;
    const std::string mountPoint = folder.MakeFolder("card");
    const std::string appData = folder.MakeFolder("appdata");
    WriteFiles(folder.path() + "/work/SDCard",
               {{"KT_Way/Maps/new.bin", std::string(3 << 20, 'n')}});
    const Files card = {{"KT_Way/Maps/old.hdr", "old"}, {"KT_Way/Save/QVAPOI17.dat", "poi"}};
    // The environment hands the child its card folder and image parent through MountedCardValue,
    // and points XDG_DATA_HOME at a private application-data folder.
    const MountedCardReport report =
        RunOnMountedCard(mountPoint, "2m", false, card, "InstallPageOnMountedCard.Runs",
                         {{"CARD_FOLDER", mountPoint},
                          {"XDG_DATA_HOME", appData},
                          {"IMAGE_PARENT", folder.path() + "/work"}});
    // If the small card cannot be set up, the test is skipped rather than failed.
    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make a small card: " << SetupText(report.setup);
    }
    EXPECT_EQ(report.Values("retry="), std::vector<std::string>{"1"}) << "更新 offers a retry";
    const std::string tooSmall = LoadString(IDS_CARD_TOO_SMALL);
    // Only the first line of the too-small text is compared, because the child reports each box
    // only up to its first newline.
    EXPECT_EQ(report.Values("box="),
              std::vector<std::string>{tooSmall.substr(0, tooSmall.find('\n'))});
    // Both original files with their original contents show that nothing was deleted before the
    // refusal.
    EXPECT_EQ(report.Values("card="), (std::vector<std::string>{"KT_Way/Maps/old.hdr:old",
                                                                "KT_Way/Save/QVAPOI17.dat:poi"}));
}

// The child's part of the test above; it runs only as that child.
TEST(InstallPageOnMountedCard, Runs) {
    // The child is recognised by RunsOnMountedCard; in a normal run this test skips.
    if (!RunsOnMountedCard()) {
        GTEST_SKIP() << "runs as the child of ACardTooSmallIsRefusedBeforeAnythingIsDeleted";
    }
    const std::string mountPoint = MountedCardValue("CARD_FOLDER");
    // The state mirrors InstallScene, but on the mounted card, with the image parent taken from
    // the environment.
    ScopedDrive e('E', mountPoint);
    PageUnderTest t;
    t.state.DriveRoot = "E:";
    t.state.SDCardFolder = "SDCard";
    t.state.ExtractRoot = WindowsFolder(MountedCardValue("IMAGE_PARENT"));
    t.state.NaviFolder = "\\KT_Way";
    t.state.NaviSubFolder = "\\KT_Way";
    t.state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
    t.state.MyPoiPathFormat = "%sSave\\QVAPOI17.dat";
    t.boxes.AnswerEveryBoxWith(kAnswerOk);
    t.Build(13);
    bool retry = false;
    RunPage(*t.page, [&](CKioskDialog& shown) {
        WhenReady(
            shown, [&] { return !t.boxes.texts().empty(); },
            [&] {
                // Whether OK is offered when the first box appears is the retry the parent checks;
                // the page is then ended with 0.
                retry = Shows(shown, kControlOk);
                shown.EndPage(0);
            });
    });
    // Each report line is a key followed by a value; the parent reads them back by key prefix with
    // report.Values.
    std::vector<std::string> lines = {std::string("retry=") + (retry ? "1" : "0")};
    for (const std::string& text : t.boxes.texts()) {
        lines.push_back("box=" + text.substr(0, text.find('\n')));
    }
    for (const auto& [name, contents] : ReadFiles(mountPoint)) {
        lines.push_back("card=" + name + ":" + contents);
    }
    ReportFromMountedCard(lines);
}

TEST(InstallPage, CloseDuringTheCopyAsksAndYesStopsItWithTheUserFilesBackAndNamesTheBackup) {
    InstallScene scene;
    WriteFiles(scene.card.path(), CardWithUserFiles());
    Files image = Image();
    // 100 files of 64 << 10, that is 65,536 bytes each, so the copy is still running when the gate
    // holds it.
    const std::string block = RarLikeBody(64 << 10, 5);
    for (int i = 0; i < 100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "KT_Way/Maps/c%03d.dat", i);
        image[name] = block;
    }
    WriteFiles(scene.Image(), image);
    // The copy is held at the gate file until Release; gate.Reached tells the page callback it is
    // there.
    CopyGate gate(scene.Image() + "/KT_Way/Maps/b-gate.dat");
    // Three answers in order: No to the first close, Yes to the second, and Ok to the box that
    // reports the stop.
    scene.t.boxes.Answer(kAnswerNo);
    scene.t.boxes.Answer(kAnswerYes);
    scene.t.boxes.Answer(kAnswerOk);  // the install has stopped
    CInstallToCardDlg* page = &scene.BuildPage();
    bool keptAfterNo = false;
    std::thread opener;
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        WhenReady(
            shown, [&] { return gate.Reached(); },
            [&] {
                shown.close();  // answered No
                // After No, the page must still be open and the worker must still exist.
                keptAfterNo = !shown.Ended() && CurrentWorker(scene.t.state) != nullptr;
                // The close takes the copy's run permission and then sets
                // CancelEvent; the gate opens once it has.
                const platform::EventHandle cancel = CurrentCancelEvent(scene.t.state);
                // The wait runs on its own thread with a 30000 ms limit, so the UI thread can make
                // the second close; the thread is joined before any check.
                opener = std::thread([cancel, &gate] {
                    cancel->Wait(30000);
                    gate.Release();
                });
                shown.close();  // answered Yes
            });
    });
    opener.join();
    // Either flag counts as stopped: abandoned, or not completed.
    const bool stopped = page->Install().Abandoned() || !page->Install().Completed();
    // The page is reset before the files and backups are checked, because the user's files go back
    // only as the page goes.
    scene.t.page.reset();  // the install puts the user's files back as the page goes

    EXPECT_TRUE(keptAfterNo);
    EXPECT_EQ(result, kResultEndsWizard);
    EXPECT_TRUE(stopped);
    const std::vector<std::string> texts = scene.t.boxes.texts();
    ASSERT_EQ(texts.size(), 3u);
    // Both closes showed the stop-confirmation text.
    EXPECT_EQ(texts[0], LoadString(IDS_CONFIRM_STOP_WORKER));
    EXPECT_EQ(texts[1], LoadString(IDS_CONFIRM_STOP_WORKER));
    // Before the wizard ends the user learns where the saved files are.
    ASSERT_EQ(scene.Backups().size(), 1u);
    // rfind with position 0 is a prefix test: the third box must start with the stop notice.
    EXPECT_EQ(texts[2].rfind("更新已中止!", 0), 0u) << texts[2];
    EXPECT_NE(texts[2].find(scene.Backups()[0]), std::string::npos) << texts[2];
    EXPECT_EQ(CurrentWorker(scene.t.state), nullptr);
    const Files after = ReadFiles(scene.card.path());
    EXPECT_EQ(after.at("KT_Way/Save/QVAPOI17.dat"), "user-poi") << "user files went back";
    EXPECT_EQ(after.at("KT_Way/MGpsInfo.inf"), "user-mgps");
    EXPECT_EQ(scene.Backups().size(), 1u) << "the backup stays";
    // Every file the copy began it finished; it began no file after the stop.
    int copied = 0;
    for (const auto& [name, contents] : after) {
        if (name.rfind("KT_Way/Maps/c", 0) == 0) {
            ++copied;
            EXPECT_EQ(contents.size(), block.size()) << name;
        }
    }
    EXPECT_LT(copied, 100);
}

}  // namespace

namespace {

// A copy that loses its run permission without the page's close (the
// program's exit does that) reports a stop: the page ends with -1.
TEST(InstallPage, AStoppedCopyEndsTheWizardWithTheUserFilesBackAndNamesTheBackup) {
    InstallScene scene;
    WriteFiles(scene.card.path(), CardWithUserFiles());
    Files image = Image();
    for (int i = 0; i < 40; ++i) {
        // 40 files, c100 to c139, each built by RarLikeBody from its own index.
        image["KT_Way/Maps/c" + std::to_string(100 + i) + ".dat"] = RarLikeBody(64 << 10, i);
    }
    WriteFiles(scene.Image(), image);
    CopyGate gate(scene.Image() + "/KT_Way/Maps/b-gate.dat");
    scene.t.boxes.Answer(kAnswerOk);
    CInstallToCardDlg* page = &scene.BuildPage();
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        WhenReady(
            shown, [&] { return gate.Reached(); },
            [&] {
                // The run permission is taken by resetting CopyStopEvent under workerLock while
                // the copy waits at the gate. The gate then opens, so the copy meets the lost
                // permission.
                std::lock_guard guard(scene.t.state.workerLock);
                scene.t.state.CopyStopEvent->Reset();
                gate.Release();
            });
    });
    // 0xFFFFFFFF is -1 as uint32_t, the result the existing comment gives a stopped copy.
    EXPECT_EQ(result, 0xFFFFFFFFu);
    EXPECT_TRUE(page->Install().Abandoned());
    // No error, but where the saved files are before the wizard ends.
    const std::vector<std::string> texts = scene.t.boxes.texts();
    // Exactly one box: no error box, only the stop notice naming the backup.
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(scene.Backups().size(), 1u);
    EXPECT_EQ(texts[0].rfind("更新已中止!", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find(scene.Backups()[0]), std::string::npos) << texts[0];
    const Files after = ReadFiles(scene.card.path());
    EXPECT_EQ(after.at("KT_Way/Save/QVAPOI17.dat"), "user-poi");
    EXPECT_EQ(after.at("KT_Way/Save/Recent17.dat"), "user-recent");
}

}  // namespace
