// The install page's logic from start to finish on a card folder (drive E:)
// with a card image beside it and the backup below a private application-data
// folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/close_handling.h"
#include "app/strings.h"
#include "install/card_space_check.h"
#include "install/copy_error_report.h"
#include "install/install_to_card.h"
#include "install_test_support.h"
#include "platform/paths.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/scoped_environment.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;
using Buttons = std::map<int, RecordingInstallView::ButtonState>;

// A card, an extracted image and an application-data folder for the backup.
struct InstallSetup {
    // Drive E: is mapped onto the card folder, and XDG_DATA_HOME points at the folder that
    // receives the backup. ExtractRoot is the work folder in Windows form with a trailing
    // backslash, so appending "SDCard" names the image. image names the same folder in native
    // form, for writing trees into it.
    InstallSetup() : cardDrive('E', card.path()), appData("XDG_DATA_HOME", appDataFolder.path()) {
        state.DriveRoot = "E:";
        state.SDCardFolder = "SDCard";
        state.ExtractRoot = platform::ToWindowsPath(work.path()) + "\\";
        image = work.path() + "/SDCard";
    }

    // Wizard state as the card identification leaves it for a navigation
    // folder ("" or "\KT_Way").
    void IdentifiedAs(const std::string& naviFolder) {
        // With two DestDir entries, InstallRoot stays at the drive root, as the texts test shows.
        // The two path formats are filled with the data root to find the saved files.
        state.NaviFolder = naviFolder;
        state.NaviSubFolder = naviFolder;
        state.DestDir = {naviFolder + "\\Maps\\", "\\"};
        state.SrcFileNames = {"a.rar"};
        state.MyPoiPathFormat = "%sSave\\QVAPOI17.dat";
        state.RecentPathFormat = "%sSave\\Recent17.dat";
    }

    // Rebuilds what InstallSource composes (ExtractRoot directly followed by SDCardFolder), for
    // comparing against scripts and messages.
    std::string Source() const { return state.ExtractRoot + "SDCard"; }

    // The declaration order matters: members are built in this order and destroyed in reverse. So
    // the folders exist before the drive and the environment variable point at them, and they
    // outlast both.
    TestFolder card;
    TestFolder work;
    TestFolder appDataFolder;
    ScopedDrive cardDrive;
    ScopedEnvironment appData;
    std::string image;
    WizardState state;
    // Tests queue one answer with Answer for each message box they expect, then read the boxes
    // that were shown.
    ScriptedMessageBoxes boxes;
};

// Card and image of a unit whose data lies in a folder (prefix "KT_Way/") or
// in the card's root (prefix "").
Tree CardWithUserFiles(const std::string& p) {
    // music/song.mp3 never takes the prefix. It lies outside the navigation folder when the prefix
    // is "KT_Way/" and in the card root when the prefix is empty.
    return {{p + "Maps/old.hdr", "old-map"},
            {p + "Navi.exe", "old-exe"},
            {p + "Save/QVAPOI17.dat", "user-poi"},
            {p + "Save/Recent17.dat", "user-recent"},
            {p + "Save/QVAEXTRAPOI_A.DAT", "user-extra"},
            {p + "Save/.RouteAway", "user-route"},
            {p + "MGpsInfo.inf", "user-mgps"},
            {p + "PGpsInfo.inf", "user-pgps"},
            {p + "Psystem.inf", "user-psys"},
            {p + "CalibrationData.txt", "user-calib"},
            {p + "Sounds/SpeedCamera1.wav", "user-camera"},
            {"music/song.mp3", "song"}};
}

// The image repeats only some user-file names, with contents of its own, so a test can tell whose
// copy survives. It has no extra POI file, no .RouteAway, no PGpsInfo.inf, no Psystem.inf and no
// calibration file.
Tree ImageFor(const std::string& p) {
    return {
        {p + "Maps/new.hdr", "new-map"},        {p + "Navi.exe", "new-exe"},
        {p + "Save/QVAPOI17.dat", "image-poi"}, {p + "Save/Recent17.dat", "image-recent"},
        {p + "MGpsInfo.inf", "image-mgps"},     {p + "Sounds/SpeedCamera1.wav", "image-camera"}};
}

// keepPoi and keepRecent go straight into KeepMyPoi and KeepRecent. expectedPoiFormat is what
// MyPoiPathFormat must read after the run.
struct UserFileCase : NamedCase {
    std::string naviFolder;
    std::string productId;
    int keepPoi;
    int keepRecent;
    bool extraPoi;
    Tree expectedCard;
    std::string expectedPoiFormat;
};

// The card after a finished update: the image's map and exe, the POI and recent files with the
// given contents, and every other user file back with the driver's contents. The old map is gone.
// The extra POI file appears under extraName only when extraKept is set, so the lower-case row can
// pass its own name.
Tree Expected(const std::string& p, const std::string& poi, const std::string& recent,
              const std::string& extraName, bool extraKept) {
    Tree expected = {{p + "Maps/new.hdr", "new-map"},
                     {p + "Navi.exe", "new-exe"},
                     {p + "Save/QVAPOI17.dat", poi},
                     {p + "Save/Recent17.dat", recent},
                     {p + "Save/.RouteAway", "user-route"},
                     {p + "MGpsInfo.inf", "user-mgps"},
                     {p + "PGpsInfo.inf", "user-pgps"},
                     {p + "Psystem.inf", "user-psys"},
                     {p + "CalibrationData.txt", "user-calib"},
                     {p + "Sounds/SpeedCamera1.wav", "user-camera"},
                     {"music/song.mp3", "song"}};
    if (extraKept) {
        expected[p + "Save/" + extraName] = "user-extra";
    }
    return expected;
}

// Takes the tree by value and returns the copy without key; a key that is absent leaves it
// unchanged.
Tree Without(Tree tree, const std::string& key) {
    tree.erase(key);
    return tree;
}

class UserFiles : public testing::TestWithParam<UserFileCase> {};

TEST_P(UserFiles, AreSavedBeforeTheUpdateAndPutBackAfterIt) {
    const UserFileCase& c = GetParam();
    InstallSetup setup;
    // "\KT_Way" becomes "KT_Way/" for tree paths, and an empty folder stays an empty prefix.
    const std::string prefix = c.naviFolder.empty() ? "" : c.naviFolder.substr(1) + "/";
    WriteTree(setup.card.path(), CardWithUserFiles(prefix));
    WriteTree(setup.image, ImageFor(prefix));
    setup.IdentifiedAs(c.naviFolder);
    setup.state.ProductId = c.productId;
    setup.state.KeepMyPoi = c.keepPoi;
    setup.state.KeepRecent = c.keepRecent;
    if (c.extraPoi) {
        setup.state.ExtraPoiPresent = 1;
        setup.state.ExtraPoiPathFormat = "%sSave\\QVAEXTRAPOI_A.DAT";
    }
    // One answer, for the single closing box.
    setup.boxes.Answer(kAnswerOk);
    InstallHarness harness(setup.state, setup.boxes);

    ASSERT_TRUE(harness.Run());

    EXPECT_EQ(ReadTree(setup.card.path()), c.expectedCard);
    EXPECT_EQ(setup.state.MyPoiPathFormat, c.expectedPoiFormat);
    // Exactly one box: the closing one, with no error or confirmation before it.
    ASSERT_EQ(setup.boxes.boxes().size(), 1u);
    // The song outside the navigation data of a root install is kept on the PC.
    EXPECT_EQ(setup.boxes.boxes()[0].text.rfind("更新完成", 0), 0u);
    EXPECT_EQ(setup.boxes.boxes()[0].icon, BoxIcon::Information);
    // A completed run removes its backup folder, which is named by BackupId below the
    // application-data folder.
    EXPECT_TRUE(harness.page->Completed());
    EXPECT_FALSE(
        std::filesystem::exists(setup.appDataFolder.path() + "/" + harness.page->BackupId()))
        << "the backup is deleted";
}

// The opening of the closing box when files were kept; the kept folder's path follows it to the
// end of the text.
constexpr const char* kKeptNote =
    "更新完成\n儲存卡上與導航資料無關的檔案(例如相片、音樂)已移到電腦上的這個資料夾:\n";

// Files the delete line removes and the new image has no place for (their
// top folder, or their name in the root, is not in the image) are kept in a
// folder on the PC that the final message names.
struct KeptCase : NamedCase {
    std::string naviFolder;
    Tree card;
    Tree image;
    Tree expectedCard;
    Tree expectedKept;
};

class FilesOutsideTheNavigationData : public testing::TestWithParam<KeptCase> {};

// Same run as the user-file rows, but the card and image come from the row, so only what falls
// outside the image is checked.
TEST_P(FilesOutsideTheNavigationData, AreKeptOnThePcAndNamedAtTheEnd) {
    const KeptCase& c = GetParam();
    InstallSetup setup;
    WriteTree(setup.card.path(), c.card);
    WriteTree(setup.image, c.image);
    setup.IdentifiedAs(c.naviFolder);
    setup.boxes.Answer(kAnswerOk);
    InstallHarness harness(setup.state, setup.boxes);

    ASSERT_TRUE(harness.Run());

    EXPECT_TRUE(harness.page->Completed());
    EXPECT_EQ(ReadTree(setup.card.path()), c.expectedCard);
    ASSERT_EQ(setup.boxes.texts().size(), 1u);
    const std::string box = setup.boxes.texts()[0];
    EXPECT_FALSE(
        std::filesystem::exists(setup.appDataFolder.path() + "/" + harness.page->BackupId()))
        << "the backup is deleted";
    // With nothing kept, the box is the bare completion text and no folder of any kind is made in
    // the application-data folder.
    if (c.expectedKept.empty()) {
        EXPECT_EQ(box, "更新完成");
        EXPECT_TRUE(ListFolders(setup.appDataFolder.path()).empty());
        return;
    }
    ASSERT_EQ(box.rfind(kKeptNote, 0), 0u) << box;
    // The kept folder is the rest of the box text after the note. It must lie directly within the
    // application-data folder and hold exactly the row's kept files.
    const std::string keptFolder = box.substr(std::string(kKeptNote).size());
    EXPECT_EQ(keptFolder.rfind(setup.appDataFolder.path() + "/", 0), 0u) << keptFolder;
    EXPECT_EQ(ReadTree(keptFolder), c.expectedKept);
}

// In the root row, Navi.exe is neither kept nor left beside NAVI.EXE, so root names are matched
// against the image without regard to case. Sounds/own.wav stays on the card although the image
// has no Sounds folder, and the POI file goes back as a user file. In both rows with a navigation
// folder, music/song.mp3 stays on the card while app/nav.apk is moved to the PC.
INSTANTIATE_TEST_SUITE_P(
    Cards, FilesOutsideTheNavigationData,
    testing::Values(KeptCase{"DataInTheRootKeepsPhotosMusicAndLooseFiles",
                             "",
                             {{"Maps/old.hdr", "old"},
                              {"Navi.exe", "old-exe"},
                              {"Save/QVAPOI17.dat", "user-poi"},
                              {"Photos/trip.jpg", "photo"},
                              {"Photos/2019/beach.jpg", "beach"},
                              {"music/song.mp3", "song"},
                              {"notes.txt", "notes"},
                              {"Sounds/own.wav", "voice"}},
                             {{"Maps/new.hdr", "new"}, {"NAVI.EXE", "new-exe"}},
                             {{"Maps/new.hdr", "new"},
                              {"NAVI.EXE", "new-exe"},
                              {"Save/QVAPOI17.dat", "user-poi"},
                              {"Sounds/own.wav", "voice"}},
                             {{"Photos/trip.jpg", "photo"},
                              {"Photos/2019/beach.jpg", "beach"},
                              {"music/song.mp3", "song"},
                              {"notes.txt", "notes"}}},
                    KeptCase{"NaviFolderKeepsApksElsewhere",
                             "\\KT_Way",
                             {{"KT_Way/Maps/old.hdr", "old"},
                              {"KT_Way/Own/mine.txt", "inside"},
                              {"app/nav.apk", "apk"},
                              {"music/song.mp3", "song"}},
                             {{"KT_Way/Maps/new.hdr", "new"}},
                             // The driver's own folder inside the navigation
                             // folder goes back where it was.
                             {{"KT_Way/Maps/new.hdr", "new"},
                              {"KT_Way/Own/mine.txt", "inside"},
                              {"music/song.mp3", "song"}},
                             {{"app/nav.apk", "apk"}}},
                    KeptCase{"NothingOutsideTheImage",
                             "\\KT_Way",
                             {{"KT_Way/Maps/old.hdr", "old"}, {"music/song.mp3", "song"}},
                             {{"KT_Way/Maps/new.hdr", "new"}},
                             {{"KT_Way/Maps/new.hdr", "new"}, {"music/song.mp3", "song"}},
                             {}}),
    CaseName());

// Rows vary the folder, the keep flags and the product. With both flags at 0, the image's POI and
// recent files win. In the root row, keepRecent 0 gives the image's recent file and the song
// leaves the card. For VLKRA002, the extra file comes back as qvaextrapoi_a.dat and
// MyPoiPathFormat is rewritten to lower case, while the main POI file keeps its written name.
INSTANTIATE_TEST_SUITE_P(
    Rows, UserFiles,
    testing::Values(
        UserFileCase{"AllRowsInNaviFolder", "\\KT_Way", "", 1, 1, true,
                     Expected("KT_Way/", "user-poi", "user-recent", "QVAEXTRAPOI_A.DAT", true),
                     "%sSave\\QVAPOI17.dat"},
        // The extra POI file the settings do not name is one of the driver's
        // other files in the save folder: it goes back all the same.
        UserFileCase{"PoiAndRecentNotKept", "\\KT_Way", "", 0, 0, false,
                     Expected("KT_Way/", "image-poi", "image-recent", "QVAEXTRAPOI_A.DAT", true),
                     "%sSave\\QVAPOI17.dat"},
        // Without a navigation folder the delete line takes every file.
        UserFileCase{"DataInTheCardRoot", "", "", 1, 0, true,
                     Without(Expected("", "user-poi", "image-recent", "QVAEXTRAPOI_A.DAT", true),
                             "music/song.mp3"),
                     "%sSave\\QVAPOI17.dat"},
        UserFileCase{"Vlkra002UsesLowerCaseNames", "\\KT_Way", "VLKRA002", 1, 1, true,
                     Expected("KT_Way/", "user-poi", "user-recent", "qvaextrapoi_a.dat", true),
                     "%ssave\\qvapoi17.dat"}),
    CaseName());

// One run checks everything the page leaves behind. The script shown and ScriptText agree; DestDir
// and SrcFileNames are emptied and InstallTarget comes from DriveRoot. Only the length of BackupId
// is checked. The bar runs 0 to 100 with positions that never fall and end at 100. ConfirmExit is
// cleared, and no result word is set until a button is pressed.
TEST(InstallToCard, RunsByItselfAndEndsReadyToLeave) {
    InstallSetup setup;
    WriteTree(setup.card.path(), CardWithUserFiles("KT_Way/"));
    WriteTree(setup.image, ImageFor("KT_Way/"));
    setup.IdentifiedAs("\\KT_Way");
    setup.boxes.Answer(kAnswerOk);
    InstallHarness harness(setup.state, setup.boxes);

    ASSERT_TRUE(harness.Run());

    const RecordingInstallView& view = harness.view;
    EXPECT_EQ(view.script, "[DeleteAllFiles] E:\\\\\r\n" + setup.Source() + "\\ --[Copy]--> E:\\");
    EXPECT_EQ(setup.state.ScriptText, view.script);
    EXPECT_TRUE(setup.state.DestDir.empty());
    EXPECT_TRUE(setup.state.SrcFileNames.empty());
    EXPECT_EQ(setup.state.InstallTarget, "E:");
    EXPECT_EQ(harness.page->BackupId().size(), 38u);
    EXPECT_EQ(view.range, (std::pair<int, int>{0, 100}));
    ASSERT_FALSE(view.positions.empty());
    EXPECT_EQ(view.positions.back(), 100);
    for (size_t i = 1; i < view.positions.size(); ++i) {
        EXPECT_LE(view.positions[i - 1], view.positions[i]);
    }
    EXPECT_EQ(view.buttons, (Buttons{{InstallPageView::kButtonUpdate, {false, false}},
                                     {InstallPageView::kButtonUpdateContents, {true, true}},
                                     {InstallPageView::kButtonLeave, {true, true}},
                                     {InstallPageView::kStaticNote, {false, false}}}));
    EXPECT_EQ(view.statusLines.front(), "Ready");
    EXPECT_EQ(view.statusLines.back(), "更新完成.");
    EXPECT_EQ(view.flashes, 1);
    EXPECT_EQ(setup.state.ConfirmExit.load(), 0);
    EXPECT_FALSE(view.resultWord.has_value()) << "the page waits for the user's choice";

    // "離開" removes the work folder and ends the wizard.
    setup.state.WorkFolder = platform::ToWindowsPath(setup.work.path());
    harness.page->HandleMessage(kMsgCommand, InstallPageView::kButtonLeave, 0);
    EXPECT_EQ(harness.view.resultWord, static_cast<int>(ResultOf(PageEnd::InstallLeave)));
    EXPECT_FALSE(std::filesystem::exists(setup.work.path()));
}

TEST(InstallToCard, UpdateContentsLeadsToTheUpdateNotes) {
    InstallSetup setup;
    WizardState& state = setup.state;
    InstallHarness harness(state, setup.boxes);
    // No run is needed: the command alone ends the page with its own result.
    harness.page->HandleMessage(kMsgCommand, InstallPageView::kButtonUpdateContents, 0);
    EXPECT_EQ(harness.view.resultWord, static_cast<int>(ResultOf(PageEnd::InstallUpdateContents)));
}

// No image is written, so the source folder is missing. One exclamation box names it, the card and
// the application-data folder stay untouched, no script is shown, the Update button is hidden and
// ConfirmExit stays 1.
TEST(InstallToCard, AMissingSourceLeavesTheCardUntouched) {
    InstallSetup setup;
    WriteTree(setup.card.path(), CardWithUserFiles("KT_Way/"));
    setup.IdentifiedAs("\\KT_Way");
    setup.boxes.Answer(kAnswerOk);
    InstallHarness harness(setup.state, setup.boxes);

    ASSERT_TRUE(harness.Run());

    ASSERT_EQ(setup.boxes.boxes().size(), 1u);
    const ScriptedMessageBoxes::Box box = setup.boxes.boxes()[0];
    EXPECT_EQ(box.text, "\n找不到來源檔案目錄:\"" + setup.Source() + "\"");
    EXPECT_EQ(box.caption, kProductTitle);
    EXPECT_EQ(box.icon, BoxIcon::Exclamation);
    EXPECT_EQ(ReadTree(setup.card.path()), CardWithUserFiles("KT_Way/"));
    EXPECT_TRUE(harness.view.script.empty());
    EXPECT_TRUE(ListFolders(setup.appDataFolder.path()).empty());
    EXPECT_FALSE(harness.view.buttons[InstallPageView::kButtonUpdate].visible);
    EXPECT_EQ(setup.state.ConfirmExit.load(), 1);
}

TEST(InstallToCard, WithoutADriveNothingHappens) {
    InstallSetup setup;
    // With an empty DriveRoot, the run shows no box and composes no script.
    setup.state.DriveRoot.clear();
    InstallHarness harness(setup.state, setup.boxes);

    ASSERT_TRUE(harness.Run());

    EXPECT_TRUE(setup.boxes.boxes().empty());
    EXPECT_TRUE(harness.view.script.empty());
}

// No IdentifiedAs, so the image goes to the card root as it is. With a total of 0 bytes, every
// recorded position stays 0, and there are at least three of them.
TEST(InstallToCard, AnImageOfEmptyFilesKeepsTheBarAtZero) {
    InstallSetup setup;
    WriteTree(setup.image, {{"a.txt", ""}, {"b/c.txt", ""}});
    setup.boxes.Answer(kAnswerOk);
    InstallHarness harness(setup.state, setup.boxes);

    ASSERT_TRUE(harness.Run());

    EXPECT_EQ(harness.page->TotalBytes(), 0u);
    EXPECT_EQ(harness.view.positions, std::vector<int>(harness.view.positions.size(), 0));
    EXPECT_GE(harness.view.positions.size(), 3u) << "the first position and one per file";
    EXPECT_EQ(ReadTree(setup.card.path()), (Tree{{"a.txt", ""}, {"b/c.txt", ""}}));
}

// Rows 4 and 5 lie directly in the backup folder: they are saved even when
// no earlier row made it.
TEST(InstallToCard, CalibrationFilesAreKeptWithoutAnyOtherUserFile) {
    // Clearing both formats means the POI and recent rows save nothing. The GPS files are still
    // saved and put back: MGpsInfo.inf over the image's copy, and PGpsInfo.inf where the image has
    // none.
    InstallSetup setup;
    WriteTree(setup.card.path(), {{"KT_Way/Maps/old.hdr", "old"},
                                  {"KT_Way/MGpsInfo.inf", "user-mgps"},
                                  {"KT_Way/PGpsInfo.inf", "user-pgps"}});
    WriteTree(setup.image, {{"KT_Way/Maps/new.hdr", "new"}, {"KT_Way/MGpsInfo.inf", "image"}});
    setup.IdentifiedAs("\\KT_Way");
    setup.state.MyPoiPathFormat.clear();
    setup.state.RecentPathFormat.clear();
    setup.boxes.Answer(kAnswerOk);
    InstallHarness harness(setup.state, setup.boxes);

    ASSERT_TRUE(harness.Run());

    EXPECT_EQ(ReadTree(setup.card.path()), (Tree{{"KT_Way/Maps/new.hdr", "new"},
                                                 {"KT_Way/MGpsInfo.inf", "user-mgps"},
                                                 {"KT_Way/PGpsInfo.inf", "user-pgps"}}));
}

// A folder named readme.txt stands where the image puts a root file of that name. Since that name
// is in the image, the folder is not moved to the PC, and the copy of E:\readme.txt fails. Two
// answers are queued: one for the copy error and one for the closing message.
TEST(InstallToCard, AFailedCopyPutsTheUserFilesBackAndKeepsTheBackup) {
    InstallSetup setup;
    Tree card = CardWithUserFiles("KT_Way/");
    // A folder outside the navigation data stands where the image has a file.
    card["readme.txt/keep.txt"] = "in the way";
    WriteTree(setup.card.path(), card);
    Tree image = ImageFor("KT_Way/");
    image["readme.txt"] = "read me";
    WriteTree(setup.image, image);
    setup.IdentifiedAs("\\KT_Way");
    setup.boxes.Answer(kAnswerOk);
    setup.boxes.Answer(kAnswerOk);
    InstallHarness harness(setup.state, setup.boxes);

    ASSERT_TRUE(harness.Run());

    const std::string backup = harness.page->BackupFolder();
    ASSERT_FALSE(backup.empty());
    // Messages name the backup in native form, so the Windows path from BackupFolder is converted
    // before comparing.
    const std::string backupLinux = platform::ToNativePath(backup).path;
    ASSERT_EQ(setup.boxes.texts().size(), 2u);
    EXPECT_EQ(setup.boxes.texts()[0], CopyErrorText(CopyErrorKind::File, 5, "E:\\readme.txt"));
    EXPECT_EQ(setup.boxes.texts()[1],
              "更新未完成!複製更新資料時發生錯誤，儲存卡上的導航資料可能不完整。\n"
              "您的個人資料已盡可能放回儲存卡，備份仍保留在:\n" +
                  backupLinux + "\n請重新執行更新精靈。");
    EXPECT_EQ(setup.boxes.boxes()[1].icon, BoxIcon::Exclamation);
    const Tree after = ReadTree(setup.card.path());
    EXPECT_EQ(after.at("KT_Way/Save/QVAPOI17.dat"), "user-poi");
    EXPECT_EQ(after.at("KT_Way/MGpsInfo.inf"), "user-mgps");
    EXPECT_EQ(after.at("KT_Way/Psystem.inf"), "user-psys");
    EXPECT_EQ(ReadTree(backupLinux).at("Save/QVAPOI17.dat"), "user-poi");
    // A failed copy leaves the page abandoned, not completed. The backup keeps the driver's files,
    // and ConfirmExit stays 1.
    EXPECT_TRUE(harness.page->Abandoned());
    EXPECT_FALSE(harness.page->Completed());
    EXPECT_EQ(setup.state.ConfirmExit.load(), 1);
}

// A user's file that the update leaves on the card (the voice folders are
// spared) may be read-only: it is put back over itself all the same.
TEST(InstallToCard, AReadOnlyUserFileLeftOnTheCardIsPutBack) {
    InstallSetup setup;
    WriteTree(setup.card.path(), CardWithUserFiles("KT_Way/"));
    WriteTree(setup.image, {{"KT_Way/Maps/new.hdr", "new-map"}});
    // Mode 0444 makes the file read-only. The image has no Sounds folder, so the file stays on the
    // card and the put-back writes over it anyway.
    chmod((setup.card.path() + "/KT_Way/Sounds/SpeedCamera1.wav").c_str(), 0444);
    setup.IdentifiedAs("\\KT_Way");
    setup.boxes.Answer(kAnswerOk);
    InstallHarness harness(setup.state, setup.boxes);

    ASSERT_TRUE(harness.Run());

    EXPECT_EQ(setup.boxes.texts(), std::vector<std::string>{"更新完成"});
    EXPECT_EQ(ReadTree(setup.card.path()).at("KT_Way/Sounds/SpeedCamera1.wav"), "user-camera");
}

// A page that holds its copy worker inside the first file until the close
// handling has taken the run permission away (it signals CancelEvent after
// resetting CopyStopEvent), so the close comes during the copy.
class HeldInstall : public InstallToCard {
  public:
    using InstallToCard::InstallToCard;
    // Only the first call waits, after the base copy of its file, for CancelEvent, for up to
    // kQuietLimitMs. It records whether that event came; every later call goes straight to the
    // base copy.
    void OnCopyFile(const std::string& source, const std::string& target) override {
        // Marked before the status message goes out, so that the page, on
        // handling that message, knows the worker is held.
        const bool first = !reached->IsSet();
        reached->Set();
        InstallToCard::OnCopyFile(source, target);
        if (first) {
            cancelSeen = CurrentCancelEvent(State())->Wait(kQuietLimitMs);
        }
    }
    // Manual reset, so once set it stays set for every later check by the message loop.
    platform::EventHandle reached = platform::CreateEvent(platform::Event::ResetMode::Manual);
    bool cancelSeen = false;
};

// How the page goes after the close has stopped its copy: it handles the
// stop message, or its cancel operation stops the install before that
// message comes (as the close box's cancel does).
struct CloseCase : NamedCase {
    // When true, the test calls StopInstall itself right after the close is confirmed, before the
    // page has handled the stop message.
    bool pageCancelsFirst;
};

class ClosingDuringTheCopy : public testing::TestWithParam<CloseCase> {};

TEST_P(ClosingDuringTheCopy, StopsItPutsTheUserFilesBackAndNamesTheBackupOnce) {
    InstallSetup setup;
    WriteTree(setup.card.path(), CardWithUserFiles("KT_Way/"));
    Tree image = ImageFor("KT_Way/");
    // Forty more image files, so files are still left to copy when the close stops the worker in
    // the first file.
    for (int i = 0; i < 40; ++i) {
        image["KT_Way/Maps/part" + std::to_string(i) + ".dat"] = "part";
    }
    WriteTree(setup.image, image);
    setup.IdentifiedAs("\\KT_Way");
    // Set by the factory; it points into the page that harness.page owns, so it is valid only
    // until that page is reset.
    HeldInstall* held = nullptr;
    InstallHarness harness(
        setup.state, setup.boxes,
        [&](WizardState& state, MessageBoxService& boxes, InstallPageView& view) {
            auto page = std::make_unique<HeldInstall>(state, boxes, view);
            held = page.get();
            return page;
        });
    setup.boxes.Answer(kAnswerOk);  // the message that the install stopped
    // The close confirmation has its own boxes and a Yes answer, so it cannot use up the answer
    // queued for the stop message.
    ScriptedMessageBoxes closeBoxes;
    closeBoxes.Answer(kAnswerYes);
    bool closed = false;
    bool workerLeftAfterClose = true;
    bool stoppedByCancel = false;

    // Called for each message. Once the worker has reached its first file, the close is confirmed
    // exactly once, and the test records whether a worker is still registered right after it.
    // Returning true keeps the loop running.
    ASSERT_TRUE(harness.Run([&](const PageMessageLoop::Message&) {
        if (!closed && held->reached->IsSet()) {
            closed = ConfirmPageClose(setup.state, closeBoxes);
            workerLeftAfterClose = CurrentWorker(setup.state) != nullptr;
            if (closed && GetParam().pageCancelsFirst) {
                stoppedByCancel = held->StopInstall();
            }
        }
        return true;
    }));
    // Everything read through the page is taken before the page is reset, because held is
    // destroyed along with it.
    const bool cancelSeen = held->cancelSeen;
    const std::string backup = harness.page->BackupFolder();
    const bool abandoned = harness.page->Abandoned();
    harness.page.reset();

    EXPECT_TRUE(closed);
    EXPECT_TRUE(cancelSeen);
    EXPECT_FALSE(workerLeftAfterClose) << "the worker ended within the close's wait";
    // The close asks exactly one question, the stop-worker confirmation.
    EXPECT_EQ(closeBoxes.texts(), std::vector<std::string>{LoadString(IDS_CONFIRM_STOP_WORKER)});
    EXPECT_TRUE(abandoned);
    // A page cancel ends the page without a result word; otherwise, handling the stop message sets
    // the stopped result.
    if (GetParam().pageCancelsFirst) {
        EXPECT_TRUE(stoppedByCancel);
        EXPECT_FALSE(harness.view.resultWord.has_value())
            << "the cancel ends the page, not the stop";
    } else {
        EXPECT_EQ(harness.view.resultWord, static_cast<int>(ResultOf(PageEnd::InstallStopped)));
    }
    // One message, and it says where the user's files are kept.
    ASSERT_EQ(setup.boxes.texts().size(), 1u);
    const std::string shown = setup.boxes.texts()[0];
    EXPECT_EQ(shown.rfind("更新已中止!", 0), 0u) << shown;
    EXPECT_NE(shown.find(platform::ToNativePath(backup).path), std::string::npos) << shown;
    const Tree after = ReadTree(setup.card.path());
    // A stopped copy leaves the card with fewer files than the image, while the driver's files are
    // back and the backup still holds them.
    EXPECT_LT(after.size(), image.size()) << "the copy ended early";
    EXPECT_EQ(after.at("KT_Way/Save/QVAPOI17.dat"), "user-poi") << "user files went back";
    EXPECT_EQ(after.at("KT_Way/MGpsInfo.inf"), "user-mgps");
    EXPECT_EQ(ReadTree(platform::ToNativePath(backup).path).at("Save/QVAPOI17.dat"), "user-poi")
        << "the backup stays";
    EXPECT_EQ(CurrentWorker(setup.state), nullptr);
}

// Both orders: the page handles the stop message, or it cancels before that message comes.
INSTANTIATE_TEST_SUITE_P(Pages, ClosingDuringTheCopy,
                         testing::Values(CloseCase{"PageHandlesTheStop", false},
                                         CloseCase{"PageCancelsFirst", true}),
                         CaseName());

}  // namespace
