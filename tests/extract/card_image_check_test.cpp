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
#include "support/test_folder.h"
#include "tree_snapshot.h"

namespace {

using extracttest::MakeTree;
using extracttest::SessionRig;
using extracttest::TreeOf;
using extracttest::WindowsFolder;

struct ImageCase {
    const char* name;
    std::vector<std::string> before;  // below the extraction root
    const char* naviFolder;
    const char* naviExeName;
    const char* destDir0;
    const char* modelCode;
    const char* productId;
    int decompressStatus;
    bool passes;
    std::vector<std::string> after;  // the whole extraction root afterwards; empty: unchanged
    const char* foundNaviDir;        // below the extraction root; "" when none
    size_t moveLines;
};

class CheckExtractedImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(CheckExtractedImageTest, AlignsTheImageAndLooksForTheProofFile) {
    const ImageCase& c = GetParam();
    TestFolder root;
    MakeTree(root.path(), c.before);
    SessionRig rig;
    rig.state.ExtractRoot = WindowsFolder(root.path());
    rig.state.NaviFolder = c.naviFolder;
    rig.state.NaviExeName = c.naviExeName;
    rig.state.DestDir = {c.destDir0, "\\"};
    rig.state.ModelCode = c.modelCode;
    rig.state.ProductId = c.productId;
    rig.state.DecompressStatus = c.decompressStatus;
    const std::vector<std::string> before = TreeOf(root.path());

    EXPECT_EQ(CheckExtractedImage(*rig.session), c.passes);
    EXPECT_EQ(TreeOf(root.path()), c.after.empty() ? before : c.after);
    EXPECT_EQ(rig.session->FoundNaviDir,
              std::string(c.foundNaviDir).empty() ? "" : rig.state.ExtractRoot + c.foundNaviDir);
    EXPECT_EQ(static_cast<size_t>(rig.state.ExtractedFileCount), c.moveLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckExtractedImageTest,
    ::testing::Values(
        ImageCase{
            "NewNaviMovedIntoTheCardsFolderAndExecutableRenamed",
            {"SDCard/KT_Way/Maps/m.key", "SDCard/NEWNAVI/Organic/o.dat", "SDCard/NEWNAVI/Way.exe",
             "SDCard/NEWNAVI/bghkgtr00m.ttf", "SDCard/NEWNAVI/sub/s.dat"},
            "\\KT_Way",
            "KT_Way.exe",
            "\\KT_Way\\Maps\\",
            "TR8",
            "",
            0,
            true,
            {"SDCard/KT_Way/KT_Way.exe", "SDCard/KT_Way/Maps/m.key", "SDCard/KT_Way/Organic/o.dat",
             "SDCard/KT_Way/bghkgtr00m.ttf", "SDCard/KT_Way/sub/s.dat"},
            "SDCard\\NEWNAVI\\",
            4},
        ImageCase{
            "OrganicDirectlyInTheImageMovesAllButTheTargetFolder",
            {"SDCard/KT_Way/Maps/m.key", "SDCard/Organic/o.dat", "SDCard/Way.exe",
             "SDCard/bghkgtr00m.ttf", "SDCard/KT_Way2/k.dat"},
            "\\KT_Way",
            "KT_Way.exe",
            "\\KT_Way\\Maps\\",
            "TR8",
            "",
            0,
            true,
            // KT_Way2 holds the target's name as a prefix and stays, as the rule has it.
            {"SDCard/KT_Way/KT_Way.exe", "SDCard/KT_Way/Maps/m.key", "SDCard/KT_Way/Organic/o.dat",
             "SDCard/KT_Way/bghkgtr00m.ttf", "SDCard/KT_Way2/k.dat"},
            "SDCard\\",
            3},
        ImageCase{"TargetFolderInAnotherCaseIsNotMovedIntoItself",
                  {"SDCard/kt_way/Maps/m.key", "SDCard/Organic/o.dat", "SDCard/bghkgtr00m.ttf"},
                  "\\KT_Way",
                  "KT_Way.exe",
                  "\\KT_Way\\Maps\\",
                  "TR8",
                  "",
                  0,
                  true,
                  {"SDCard/kt_way/Maps/m.key", "SDCard/kt_way/Organic/o.dat",
                   "SDCard/kt_way/bghkgtr00m.ttf"},
                  "SDCard\\",
                  2},
        ImageCase{"ExecutableWithCapitalExtensionNotRecognised",
                  {"SDCard/NEWNAVI/Organic/o.dat", "SDCard/NEWNAVI/WAY.EXE",
                   "SDCard/NEWNAVI/bghkgtr00m.ttf"},
                  "\\KT_Way",
                  "KT_Way.exe",
                  "\\KT_Way\\Maps\\",
                  "TR8",
                  "",
                  0,
                  true,
                  {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/WAY.EXE",
                   "SDCard/KT_Way/bghkgtr00m.ttf"},
                  "SDCard\\NEWNAVI\\",
                  3},
        ImageCase{"AlreadyInPlaceOnlyTheExecutableIsRenamed",
                  {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/wayfinder.exe",
                   "SDCard/KT_Way/bghkgtr00m.ttf"},
                  "\\KT_Way",
                  "KT_Way.exe",
                  "\\KT_Way\\Maps\\",
                  "TR8",
                  "",
                  0,
                  true,
                  {"SDCard/KT_Way/KT_Way.exe", "SDCard/KT_Way/Organic/o.dat",
                   "SDCard/KT_Way/bghkgtr00m.ttf"},
                  "SDCard\\KT_Way\\",
                  0},
        ImageCase{"Tr27LooksForFhwrDll",
                  {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/FHWR.DLL"},
                  "\\KT_Way",
                  "KT_Way.exe",
                  "\\KT_Way\\Maps\\",
                  "TR27",
                  "",
                  0,
                  true,
                  {},
                  "SDCard\\KT_Way\\",
                  0},
        ImageCase{"Tr27WithoutFhwrDllFails",
                  {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/bghkgtr00m.ttf"},
                  "\\KT_Way",
                  "KT_Way.exe",
                  "\\KT_Way\\Maps\\",
                  "TR27",
                  "",
                  0,
                  false,
                  {},
                  "SDCard\\KT_Way\\",
                  0},
        ImageCase{"OtherModelsDoNotTakeFhwrDll",
                  {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/FHWR.DLL"},
                  "\\KT_Way",
                  "KT_Way.exe",
                  "\\KT_Way\\Maps\\",
                  "TR8",
                  "",
                  0,
                  false,
                  {},
                  "SDCard\\KT_Way\\",
                  0},
        ImageCase{"NaviFolderEndingInMapsLetters",
                  {"SDCard/Papas/Maps/m.key", "SDCard/Papas/Organic/o.dat",
                   "SDCard/Papas/bghkgtr00m.ttf"},
                  "\\Papas",
                  "",
                  "\\Papas\\Maps\\",
                  "TR8",
                  "",
                  0,
                  true,
                  {},
                  "SDCard\\Papas\\",
                  0},
        ImageCase{"MapsFolderAtTheCardRoot",
                  {"SDCard/Maps/m.key", "SDCard/bghkgtr00m.ttf"},
                  "",
                  "",
                  "\\Maps\\",
                  "TR8",
                  "",
                  0,
                  true,
                  {},
                  "",
                  0},
        ImageCase{"NothingFoundMovesAndRenamesNothing",
                  {"SDCard/NEWNAVI/Way.exe", "SDCard/NEWNAVI/data.dat"},
                  "\\KT_Way",
                  "KT_Way.exe",
                  "\\KT_Way\\Maps\\",
                  "TR8",
                  "",
                  0,
                  false,
                  {},
                  "",
                  0},
        ImageCase{"OrganicDirectlyInTheExtractionRootMovesNothing",
                  {"Organic/o.dat", "Way.exe", "SDCard/NEWNAVI/data.dat"},
                  "\\KT_Way",
                  "KT_Way.exe",
                  "\\KT_Way\\Maps\\",
                  "TR8",
                  "",
                  0,
                  false,
                  {},
                  "",
                  0},
        ImageCase{"FailedExtractionNeverPasses",
                  {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/bghkgtr00m.ttf"},
                  "\\KT_Way",
                  "KT_Way.exe",
                  "\\KT_Way\\Maps\\",
                  "TR8",
                  "",
                  257,
                  false,
                  {},
                  "",
                  0},
        ImageCase{"KltruV5NaviCannotBeUpdated",
                  {"SDCard/KT_Way/NAVI/Organic/o.dat", "SDCard/KT_Way/NAVI/bghkgtr00m.ttf"},
                  "\\KT_Way\\NAVI",
                  "",
                  "\\KT_Way\\NAVI\\Maps\\",
                  "TR V5",
                  "KLTRU27",
                  0,
                  false,
                  {},
                  "",
                  0},
        ImageCase{"MapsFolderLowerCasedForVlkra002",
                  {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/Maps/ABC.KEY",
                   "SDCard/KT_Way/Maps/Sub/X.DAT", "SDCard/KT_Way/bghkgtr00m.ttf"},
                  "\\KT_Way",
                  "",
                  "\\KT_Way\\Maps\\",
                  "TR8",
                  "VLKRA002",
                  0,
                  true,
                  {"SDCard/KT_Way/Organic/o.dat", "SDCard/KT_Way/bghkgtr00m.ttf",
                   "SDCard/KT_Way/maps/abc.key", "SDCard/KT_Way/maps/sub/X.DAT"},
                  "SDCard\\KT_Way\\",
                  0}),
    [](const ::testing::TestParamInfo<ImageCase>& testInfo) { return testInfo.param.name; });

struct ExtraPoiCase {
    const char* name;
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
    EXPECT_TRUE(FindNaviFolder(*rig.session, rig.state.ExtractRoot));
    EXPECT_EQ(std::filesystem::exists(root.path() + "/SDCard/KT_Way/Save/QvaExtraPoi_1.dat"),
              !GetParam().deleted);
    EXPECT_TRUE(std::filesystem::exists(root.path() + "/SDCard/KT_Way/Save/other.dat"));
    EXPECT_EQ(rig.state.ExtraPoiPresent, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtraPoiTest,
    ::testing::Values(ExtraPoiCase{"Vlmre002WithoutOneOnTheCard", "VLMRE002", 0, true},
                      ExtraPoiCase{"Vlmre002WithOneOnTheCard", "VLMRE002", 1, false},
                      ExtraPoiCase{"OtherProduct", "VLKRA002", 0, false}),
    [](const ::testing::TestParamInfo<ExtraPoiCase>& testInfo) { return testInfo.param.name; });

TEST(FindNaviFolder, DoesNotFollowALinkedFolderBackUpTheTree) {
    TestFolder root;
    MakeTree(root.path(), {"SDCard/a/file.dat"});
    std::filesystem::create_directory_symlink("..", root.path() + "/SDCard/a/up");
    SessionRig rig;
    rig.state.ExtractRoot = WindowsFolder(root.path());
    EXPECT_FALSE(FindNaviFolder(*rig.session, rig.state.ExtractRoot));
    EXPECT_EQ(rig.session->FoundNaviDir, "");
}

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
