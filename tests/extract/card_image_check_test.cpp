// The card-image check at the page's Next: finding the navigation folder,
// moving it where the card keeps it, renaming the executable, the platform
// rules on the way, and the proof file.
#include "extract/card_image_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "extract/decompress_session.h"
#include "extract_test_support.h"
#include "support/named_case.h"
#include "support/test_folder.h"
#include "tree_snapshot.h"

namespace {

using extracttest::MakeTree;
using extracttest::SessionRig;
using extracttest::TreeOf;
using extracttest::WindowsFolder;

// What the extraction left below its root and what the wizard knows of the card.
struct ImageScene {
    // Defaults describe a TR8 card whose navigation folder is \KT_Way with executable KT_Way.exe
    // and maps in \KT_Way\Maps\. Each case sets only the fields it changes, through designated
    // initializers.
    std::vector<std::string> before{};
    const char* naviFolder = "\\KT_Way";
    const char* naviExeName = "KT_Way.exe";
    const char* destDir0 = "\\KT_Way\\Maps\\";
    const char* modelCode = "TR8";
    const char* productId = "";
    // Any value other than 0 marks the extraction as failed; the cases use 257.
    int decompressStatus = 0;
};

struct ImageOutcome {
    bool passes = false;
    std::vector<std::string> after{};  // the whole extraction root afterwards; empty: unchanged
    const char* foundNaviDir = "";     // below the extraction root; "" when none
    // Read from ExtractedFileCount: each move during the check reports and counts one entry, while
    // a rename counts nothing.
    size_t moveLines = 0;
};

struct ImageCase : NamedCase {
    ImageScene scene;
    ImageOutcome expected;
};

class CheckExtractedImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(CheckExtractedImageTest, AlignsTheImageAndLooksForTheProofFile) {
    const ImageScene& c = GetParam().scene;
    const ImageOutcome& expected = GetParam().expected;
    TestFolder root;
    MakeTree(root.path(), c.before);
    SessionRig rig;
    // The expected folders are appended straight to ExtractRoot, so it has to end in a backslash.
    rig.state.ExtractRoot = WindowsFolder(root.path());
    rig.state.NaviFolder = c.naviFolder;
    rig.state.NaviExeName = c.naviExeName;
    // DestDir's second entry, the card root, is where the program archive goes.
    rig.state.DestDir = {c.destDir0, "\\"};
    rig.state.ModelCode = c.modelCode;
    rig.state.ProductId = c.productId;
    rig.state.DecompressStatus = c.decompressStatus;
    // Snapshot taken before the check, for cases that expect the tree to stay as it was.
    const std::vector<std::string> before = TreeOf(root.path());

    EXPECT_EQ(CheckExtractedImage(*rig.session), expected.passes);
    EXPECT_EQ(TreeOf(root.path()), expected.after.empty() ? before : expected.after);
    EXPECT_EQ(rig.session->FoundNaviDir, std::string(expected.foundNaviDir).empty()
                                             ? ""
                                             : rig.state.ExtractRoot + expected.foundNaviDir);
    // Nothing is extracted in this test, so the count holds only the moves made by the check.
    EXPECT_EQ(static_cast<size_t>(rig.state.ExtractedFileCount), expected.moveLines);
}

// A folder holding Organic is taken as the navigation folder and moved into NaviFolder beside the
// existing Maps. The executable named .exe in lower case is renamed to NaviExeName; WAY.EXE is
// moved but not renamed. A folder matching the target in another case is not moved, and KT_Way2
// stays. bghkgtr00m.ttf is the proof file, or FHWR.DLL for TR27 only. A failed extraction and the
// TR V5/KLTRU27 pair fail, and nothing is searched. VLKRA002 lower-cases Maps, its files and
// subfolder names, but not files inside the subfolders.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckExtractedImageTest,
    ::testing::Values(
        ImageCase{"NewNaviMovedIntoTheCardsFolderAndExecutableRenamed",
                  {.before = {"SDCard/KT_Way/Maps/m.key", "SDCard/NEWNAVI/Organic/o.dat",
                              "SDCard/NEWNAVI/Way.exe", "SDCard/NEWNAVI/bghkgtr00m.ttf",
                              "SDCard/NEWNAVI/sub/s.dat"}},
                  {.passes = true,
                   .after = {"SDCard/KT_Way/KT_Way.exe", "SDCard/KT_Way/Maps/m.key",
                             "SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/bghkgtr00m.ttf",
                             "SDCard/KT_Way/sub/s.dat"},
                   .foundNaviDir = "SDCard\\NEWNAVI\\",
                   .moveLines = 4}},
        ImageCase{"OrganicDirectlyInTheImageMovesAllButTheTargetFolder",
                  {.before = {"SDCard/KT_Way/Maps/m.key", "SDCard/Organic/o.dat", "SDCard/Way.exe",
                              "SDCard/bghkgtr00m.ttf", "SDCard/KT_Way2/k.dat"}},
                  {.passes = true,
                   // KT_Way2 holds the target's name as a prefix and stays, as the rule has it.
                   .after = {"SDCard/KT_Way/KT_Way.exe", "SDCard/KT_Way/Maps/m.key",
                             "SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/bghkgtr00m.ttf",
                             "SDCard/KT_Way2/k.dat"},
                   .foundNaviDir = "SDCard\\",
                   .moveLines = 3}},
        ImageCase{"TargetFolderInAnotherCaseIsNotMovedIntoItself",
                  {.before = {"SDCard/kt_way/Maps/m.key", "SDCard/Organic/o.dat",
                              "SDCard/bghkgtr00m.ttf"}},
                  {.passes = true,
                   .after = {"SDCard/kt_way/Maps/m.key", "SDCard/kt_way/Organic/o.dat",
                             "SDCard/kt_way/bghkgtr00m.ttf"},
                   .foundNaviDir = "SDCard\\",
                   .moveLines = 2}},
        ImageCase{"ExecutableWithCapitalExtensionNotRecognised",
                  {.before = {"SDCard/NEWNAVI/Organic/o.dat", "SDCard/NEWNAVI/WAY.EXE",
                              "SDCard/NEWNAVI/bghkgtr00m.ttf"}},
                  {.passes = true,
                   .after = {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/WAY.EXE",
                             "SDCard/KT_Way/bghkgtr00m.ttf"},
                   .foundNaviDir = "SDCard\\NEWNAVI\\",
                   .moveLines = 3}},
        ImageCase{"AlreadyInPlaceOnlyTheExecutableIsRenamed",
                  {.before = {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/wayfinder.exe",
                              "SDCard/KT_Way/bghkgtr00m.ttf"}},
                  {.passes = true,
                   .after = {"SDCard/KT_Way/KT_Way.exe", "SDCard/KT_Way/Organic/o.dat",
                             "SDCard/KT_Way/bghkgtr00m.ttf"},
                   .foundNaviDir = "SDCard\\KT_Way\\"}},
        ImageCase{"Tr27LooksForFhwrDll",
                  {.before = {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/FHWR.DLL"},
                   .modelCode = "TR27"},
                  {.passes = true, .foundNaviDir = "SDCard\\KT_Way\\"}},
        ImageCase{"Tr27WithoutFhwrDllFails",
                  {.before = {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/bghkgtr00m.ttf"},
                   .modelCode = "TR27"},
                  {.passes = false, .foundNaviDir = "SDCard\\KT_Way\\"}},
        ImageCase{"OtherModelsDoNotTakeFhwrDll",
                  {.before = {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/FHWR.DLL"}},
                  {.passes = false, .foundNaviDir = "SDCard\\KT_Way\\"}},
        ImageCase{"NaviFolderEndingInMapsLetters",
                  {.before = {"SDCard/Papas/Maps/m.key", "SDCard/Papas/Organic/o.dat",
                              "SDCard/Papas/bghkgtr00m.ttf"},
                   .naviFolder = "\\Papas",
                   .naviExeName = "",
                   .destDir0 = "\\Papas\\Maps\\"},
                  {.passes = true, .foundNaviDir = "SDCard\\Papas\\"}},
        ImageCase{"MapsFolderAtTheCardRoot",
                  {.before = {"SDCard/Maps/m.key", "SDCard/bghkgtr00m.ttf"},
                   .naviFolder = "",
                   .naviExeName = "",
                   .destDir0 = "\\Maps\\"},
                  {.passes = true}},
        ImageCase{"NothingFoundMovesAndRenamesNothing",
                  {.before = {"SDCard/NEWNAVI/Way.exe", "SDCard/NEWNAVI/data.dat"}},
                  {.passes = false}},
        ImageCase{"OrganicDirectlyInTheExtractionRootMovesNothing",
                  {.before = {"Organic/o.dat", "Way.exe", "SDCard/NEWNAVI/data.dat"}},
                  {.passes = false}},
        ImageCase{"FailedExtractionNeverPasses",
                  {.before = {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/bghkgtr00m.ttf"},
                   .decompressStatus = 257},
                  {.passes = false}},
        ImageCase{
            "KltruV5NaviCannotBeUpdated",
            {.before = {"SDCard/KT_Way/NAVI/Organic/o.dat", "SDCard/KT_Way/NAVI/bghkgtr00m.ttf"},
             .naviFolder = "\\KT_Way\\NAVI",
             .naviExeName = "",
             .destDir0 = "\\KT_Way\\NAVI\\Maps\\",
             .modelCode = "TR V5",
             .productId = "KLTRU27"},
            {.passes = false}},
        ImageCase{"MapsFolderLowerCasedForVlkra002",
                  {.before = {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/Maps/ABC.KEY",
                              "SDCard/KT_Way/Maps/Sub/X.DAT", "SDCard/KT_Way/bghkgtr00m.ttf"},
                   .naviExeName = "",
                   .productId = "VLKRA002"},
                  {.passes = true,
                   .after = {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/bghkgtr00m.ttf",
                             "SDCard/KT_Way/maps/abc.key", "SDCard/KT_Way/maps/sub/X.DAT"},
                   .foundNaviDir = "SDCard\\KT_Way\\"}}),
    CaseName());

// Product id, whether the card already had an extra POI file, and whether the one in the update
// must be gone afterwards.
struct ExtraPoiCase : NamedCase {
    const char* productId;
    int extraPoiPresent;
    bool deleted;
};

class ExtraPoiTest : public ::testing::TestWithParam<ExtraPoiCase> {};

TEST_P(ExtraPoiTest, RemovesTheUpdatesExtraPoiOnlyWhereTheCardHadNone) {
    TestFolder root;
    MakeTree(root.path(), {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/Save/QvaExtraPoi_1.dat",
                           "SDCard/KT_Way/Save/other.dat"});
    SessionRig rig;
    rig.state.ExtractRoot = WindowsFolder(root.path());
    rig.state.NaviFolder = "\\KT_Way";
    rig.state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
    rig.state.ProductId = GetParam().productId;
    rig.state.ExtraPoiPresent = GetParam().extraPoiPresent;
    // FindNaviFolder alone does the removal; CheckExtractedImage is not called here.
    EXPECT_TRUE(FindNaviFolder(*rig.session, rig.state.ExtractRoot));
    EXPECT_EQ(std::filesystem::exists(root.path() + "/SDCard/KT_Way/Save/QvaExtraPoi_1.dat"),
              !GetParam().deleted);
    EXPECT_TRUE(std::filesystem::exists(root.path() + "/SDCard/KT_Way/Save/other.dat"));
    // The flag is cleared in every case, also where it was 1 and nothing was removed.
    EXPECT_EQ(rig.state.ExtraPoiPresent, 0);
}

// Only VLMRE002 with no extra POI on the card removes Save/QvaExtraPoi_1.dat. The other file in
// Save stays in every case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtraPoiTest,
    ::testing::Values(ExtraPoiCase{"Vlmre002WithoutOneOnTheCard", "VLMRE002", 0, true},
                      ExtraPoiCase{"Vlmre002WithOneOnTheCard", "VLMRE002", 1, false},
                      ExtraPoiCase{"OtherProduct", "VLKRA002", 0, false}),
    CaseName());

TEST(FindNaviFolder, DoesNotFollowALinkedFolderBackUpTheTree) {
    TestFolder root;
    MakeTree(root.path(), {"SDCard/a/file.dat"});
    // "up" points at SDCard itself, so following it would search the same tree again and again.
    // The search must end with no folder found.
    std::filesystem::create_directory_symlink("..", root.path() + "/SDCard/a/up");
    SessionRig rig;
    rig.state.ExtractRoot = WindowsFolder(root.path());
    EXPECT_FALSE(FindNaviFolder(*rig.session, rig.state.ExtractRoot));
    EXPECT_EQ(rig.session->FoundNaviDir, "");
}

// The two shown paths are relative to the SDCard folder, old path first, and files in subfolders
// are moved with their relative path kept.
TEST(MoveTree, ReportsEveryMovedFileWithOldAndNewPath) {
    TestFolder root;
    MakeTree(root.path(), {"SDCard/NEW/a.dat", "SDCard/NEW/d/b.dat"});
    SessionRig rig;
    rig.state.ExtractRoot = WindowsFolder(root.path());
    const std::string image = rig.state.ExtractRoot + "SDCard\\";
    MoveTree(*rig.session, image + "NEW\\", image + "OLD\\");
    EXPECT_EQ(TreeOf(root.path()),
              (std::vector<std::string>{"SDCard/OLD/a.dat", "SDCard/OLD/d/b.dat"}));
    EXPECT_EQ(rig.session->LogText(),
              "搬移 \\NEW\\a.dat -> \\OLD\\a.dat\r\n搬移 \\NEW\\d\\b.dat -> \\OLD\\d\\b.dat\r\n");
}

}  // namespace
