// Finding the update's archives: the downloaded set and single archive, the
// user package's work list, and the renaming of files with a prefix.
#include "extract/archive_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/strings.h"
#include "app/wizard_state.h"
#include "extract_test_support.h"
#include "platform/win_error.h"
#include "support/scoped_environment.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

using extracttest::WindowsFolder;
using extracttest::WriteAll;

// FindDownloadedPackage looks for archives in this folder under ExeFolder. The rename test expects
// its name in the box's path.
constexpr const char* kDownloads = "更新精靈";

// Sorted, because directory iteration order is left open. Directories are listed too, which is why
// the work-list tests expect FOLDER.rar.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Takes the list by value so the expected names can be sorted without touching the case's own
// list.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// srcFileNames is the work list the wizard was given, and the files are created with their own
// names as content. package is compared only on firstVolume, setDisplayName and singleArchive.
struct DownloadedCase {
    const char* name;
    std::vector<std::string> srcFileNames;
    std::vector<std::string> files;  // in DownloadFolder
    const char* modelCode;
    const char* updateExeName;
    DiscoveryResult result;
    DownloadedPackage package;
    std::vector<std::string> filesAfter;  // empty: the same as before
};

class FindDownloadedPackageTest : public ::testing::TestWithParam<DownloadedCase> {};

TEST_P(FindDownloadedPackageTest, FindsTheSetAndTheSingleArchive) {
    const DownloadedCase& c = GetParam();
    TestFolder exe;
    // Every file is created inside the download folder; nothing else is written beside it.
    for (const std::string& file : c.files) {
        WriteAll(exe.path() + "/" + kDownloads + "/" + file, file);
    }
    WizardState state;
    state.ExeFolder = WindowsFolder(exe.path());
    state.SrcFileNames = c.srcFileNames;
    state.ModelCode = c.modelCode;
    state.UpdateExeName = c.updateExeName;
    ScriptedMessageBoxes boxes;
    DownloadedPackage package;
    // No case may show a message box, whether the package is found or not. The failures here are
    // reported only through the result.
    EXPECT_EQ(FindDownloadedPackage(state, boxes, package), c.result);
    EXPECT_EQ(package.firstVolume, c.package.firstVolume);
    EXPECT_EQ(package.setDisplayName, c.package.setDisplayName);
    EXPECT_EQ(package.singleArchive, c.package.singleArchive);
    // Prefixed volumes come back renamed through filesAfter; in all other cases the folder must be
    // left as it was.
    EXPECT_EQ(FilesIn(exe.path() + "/" + kDownloads),
              Sorted(c.filesAfter.empty() ? c.files : c.filesAfter));
    EXPECT_TRUE(boxes.boxes().empty());
}

const std::vector<std::string> kMapSet = {"MAP.part1.rar", "MAP.part2.rar", "MAP.part3.rar",
                                          "POI.rar"};

INSTANTIATE_TEST_SUITE_P(
    Cases, FindDownloadedPackageTest,
    ::testing::Values(
        DownloadedCase{"SetAndSingle",
                       {"MAP.part1.rar", "POI.rar"},
                       kMapSet,
                       "TR8",
                       "",
                       DiscoveryResult::Found,
                       {"MAP.PART1.RAR", "MAP.rar", "POI.rar"},
                       {}},
        DownloadedCase{"PrefixedVolumesRenamed",
                       {"MAP.part1.rar", "POI.rar"},
                       {"(1)MAP.part1.rar", "(1)MAP.part2.rar", "(1)MAP.part3.rar", "POI.rar"},
                       "TR8",
                       "",
                       DiscoveryResult::Found,
                       {"MAP.PART1.RAR", "MAP.rar", "POI.rar"},
                       kMapSet},
        DownloadedCase{"OneEntry",
                       {"MAP.part1.rar"},
                       {"(1)MAP.part1.rar", "(1)MAP.part2.rar", "(1)MAP.part3.rar", "POI.rar"},
                       "TR8",
                       "",
                       DiscoveryResult::NoValidArchive,
                       {},
                       {}},
        DownloadedCase{"ThreeEntries",
                       {"MAP.part1.rar", "POI.rar", "X.rar"},
                       {"(1)MAP.part1.rar", "(1)MAP.part2.rar", "(1)MAP.part3.rar", "POI.rar"},
                       "TR8",
                       "",
                       DiscoveryResult::NoValidArchive,
                       {},
                       {}},
        DownloadedCase{"SetEntryInCapitals",
                       {"MAP.PART1.RAR", "POI.rar"},
                       kMapSet,
                       "TR8",
                       "",
                       DiscoveryResult::NoValidArchive,
                       {},
                       {}},
        DownloadedCase{"ThirdVolumeMissing",
                       {"MAP.part1.rar", "POI.rar"},
                       {"MAP.part1.rar", "MAP.part2.rar", "POI.rar"},
                       "TR8",
                       "",
                       DiscoveryResult::NoValidArchive,
                       {},
                       {}},
        DownloadedCase{"SingleArchiveMissing",
                       {"MAP.part1.rar", "POI.rar"},
                       {"MAP.part1.rar", "MAP.part2.rar", "MAP.part3.rar"},
                       "TR8",
                       "",
                       DiscoveryResult::NoValidArchive,
                       {},
                       {}},
        DownloadedCase{
            "TwelveVolumes",
            {"MAP.part1.rar", "POI.rar"},
            {"MAP.part1.rar", "MAP.part2.rar", "MAP.part3.rar", "MAP.part4.rar", "MAP.part5.rar",
             "MAP.part6.rar", "MAP.part7.rar", "MAP.part8.rar", "MAP.part9.rar", "MAP.part10.rar",
             "MAP.part11.rar", "MAP.part12.rar", "POI.rar"},
            "TR8",
            "",
            DiscoveryResult::Found,
            {"MAP.PART1.RAR", "MAP.rar", "POI.rar"},
            {}},
        // ".PART1" is also in ".PART10": without volume 1 the tenth takes its place.
        DownloadedCase{"TenthVolumeTakenForTheFirst",
                       {"MAP.part1.rar", "POI.rar"},
                       {"MAP.part2.rar", "MAP.part3.rar", "MAP.part10.rar", "POI.rar"},
                       "TR8",
                       "",
                       DiscoveryResult::Found,
                       {"MAP.PART10.RAR", "MAP.rar", "POI.rar"},
                       {}},
        DownloadedCase{"LaterSingleMatchReplacesEarlier",
                       {"MAP.part1.rar", "POI.rar"},
                       {"APOI.rar", "BPOI.rar", "MAP.part1.rar", "MAP.part2.rar", "MAP.part3.rar"},
                       "TR8",
                       "",
                       DiscoveryResult::Found,
                       {"MAP.PART1.RAR", "MAP.rar", "BPOI.rar"},
                       {}},
        // Once the set and a single archive are found, the enumeration stops.
        DownloadedCase{"SearchStopsWhenEverythingIsFound",
                       {"MAP.part1.rar", "POI.rar"},
                       {"MAP.part1.rar", "MAP.part2.rar", "MAP.part3.rar", "NEWPOI.rar", "POI.rar"},
                       "TR8",
                       "",
                       DiscoveryResult::Found,
                       {"MAP.PART1.RAR", "MAP.rar", "NEWPOI.rar"},
                       {}},
        DownloadedCase{"Tr27SingleArchiveByRecognitionName",
                       {"MAP.part1.rar", "UPD.exe"},
                       {"MAP.part1.rar", "MAP.part2.rar", "MAP.part3.rar", "UPD_DATA.rar"},
                       "TR27",
                       "UPD",
                       DiscoveryResult::Found,
                       {"MAP.PART1.RAR", "MAP.rar", "UPD_DATA.rar"},
                       {}}),
    [](const ::testing::TestParamInfo<DownloadedCase>& testInfo) { return testInfo.param.name; });

// MAP.part1.rar already exists, so renaming (1)MAP.part1.rar fails. Exactly one box is shown and
// the prefixed file stays where it is.
TEST(FindDownloadedPackage, AFailedRenameShowsTheSystemReasonAndThePath) {
    TestFolder exe;
    // The prefixed volume cannot take the name of a volume that is already there.
    for (const char* file :
         {"(1)MAP.part1.rar", "MAP.part1.rar", "MAP.part2.rar", "MAP.part3.rar", "POI.rar"}) {
        WriteAll(exe.path() + "/" + kDownloads + "/" + file, file);
    }
    WizardState state;
    state.ExeFolder = WindowsFolder(exe.path());
    state.SrcFileNames = {"MAP.part1.rar", "POI.rar"};
    ScriptedMessageBoxes boxes;
    // The scripted boxes need an answer queued for the one Ok box the failure shows.
    boxes.Answer(kAnswerOk);
    DownloadedPackage package;
    EXPECT_EQ(FindDownloadedPackage(state, boxes, package), DiscoveryResult::RenameFailed);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const ScriptedMessageBoxes::Box box = boxes.boxes()[0];
    // The box shows the system's text for an existing file, a newline, then File: and the quoted
    // source path. That path is ExeFolder joined directly to the download folder, with a backslash
    // before the file name.
    EXPECT_EQ(box.text, platform::FormatMessageText(platform::kErrorAlreadyExists) + "\nFile:\"" +
                            state.ExeFolder + kDownloads + "\\(1)MAP.part1.rar\"");
    EXPECT_EQ(box.caption, kProductTitle);
    EXPECT_EQ(box.icon, BoxIcon::Information);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_TRUE(std::filesystem::exists(exe.path() + "/" + kDownloads + "/(1)MAP.part1.rar"));
}

// In items, kind 1 is a set and kind 0 a single archive; each gets an archive name and a display
// name.
struct UserCase {
    const char* name;
    std::vector<std::string> srcFileNames;
    std::vector<std::string> files;  // in ExeFolder
    DiscoveryResult result;
    WorkList items;
    std::vector<std::string> filesAfter;  // empty: the same as before
};

class BuildWorkListTest : public ::testing::TestWithParam<UserCase> {};

TEST_P(BuildWorkListTest, ListsOneItemPerEntry) {
    const UserCase& c = GetParam();
    TestFolder exe;
    for (const std::string& file : c.files) {
        WriteAll(exe.path() + "/" + file, file);
    }
    // FOLDER.rar is a directory whose name looks like an archive. No case may list it or move it.
    std::filesystem::create_directories(exe.path() + "/FOLDER.rar");
    WizardState state;
    state.ExeFolder = WindowsFolder(exe.path());
    state.SrcFileNames = c.srcFileNames;
    ScriptedMessageBoxes boxes;
    WorkList list;
    std::string folder;
    EXPECT_EQ(BuildWorkList(state, boxes, list, folder), c.result);
    // folder and the list are checked only when something is found. The files are checked in every
    // case, because a failing search must not rename anything.
    if (c.result == DiscoveryResult::Found) {
        EXPECT_EQ(folder, state.ExeFolder);
        ASSERT_EQ(list.size(), c.items.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].kind, c.items[i].kind) << i;
            EXPECT_EQ(list[i].archiveName, c.items[i].archiveName) << i;
            EXPECT_EQ(list[i].displayName, c.items[i].displayName) << i;
        }
    }
    std::vector<std::string> expectedFiles = c.filesAfter.empty() ? c.files : c.filesAfter;
    expectedFiles.push_back("FOLDER.rar");
    EXPECT_EQ(FilesIn(exe.path()), Sorted(expectedFiles));
}

const std::vector<std::string> kFiveVolumesAndProg = {"MAP.part1.rar", "MAP.part2.rar",
                                                      "MAP.part3.rar", "MAP.part4.rar",
                                                      "MAP.part5.rar", "PROG.rar"};

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildWorkListTest,
    ::testing::Values(UserCase{"SetOfFiveAndSingle",
                               {"MAP.part1.rar", "PROG.rar"},
                               kFiveVolumesAndProg,
                               DiscoveryResult::Found,
                               {{1, "MAP.part1.RAR", "MAP.RAR"}, {0, "PROG.rar", "PROG.rar"}},
                               {}},
                      UserCase{"TwoFilesMatchOneEntry",
                               {"MAP.part1.rar", "PROG.rar"},
                               {"MAP.part1.rar", "MAP.part2.rar", "OLDPROG.rar", "PROG.rar"},
                               DiscoveryResult::NoValidArchive,
                               {},
                               {}},
                      UserCase{
                          "LaterSetHiddenByEarlierLongerName",
                          {"MAP2.part1.rar", "MAP.part1.rar"},
                          {"MAP.part1.rar", "MAP.part2.rar", "MAP2.part1.rar", "MAP2.part2.rar"},
                          DiscoveryResult::NoValidArchive,
                          {},
                          {}},
                      UserCase{"SetEntryInCapitals",
                               {"X.PART1.RAR"},
                               {"x.part1.rar", "x.part2.rar"},
                               DiscoveryResult::Found,
                               {{1, "X.part1.RAR", "X.RAR"}},
                               {}},
                      UserCase{"PrefixedVolumesRenamed",
                               {"MAP.part1.rar"},
                               {"new_MAP.part1.rar", "new_MAP.part2.rar"},
                               DiscoveryResult::Found,
                               {{1, "MAP.part1.RAR", "MAP.RAR"}},
                               {"MAP.part1.rar", "MAP.part2.rar"}},
                      UserCase{"MissingArchive",
                               {"MAP.part1.rar", "PROG.rar"},
                               {"MAP.part1.rar"},
                               DiscoveryResult::NoValidArchive,
                               {},
                               {}}),
    [](const ::testing::TestParamInfo<UserCase>& testInfo) { return testInfo.param.name; });

// An installed program's folder is the system's: the user package is looked
// for in the user's data folder too.
TEST(BuildWorkList, InstalledProgramFindsTheUserPackageInTheUsersDataFolder) {
    TestFolder program;
    TestFolder data;
    // Points the user's data folder at this test's own folder, away from the real one.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", data.path());
    for (const char* file : {"MAP.part1.rar", "MAP.part2.rar", "PROG.rar"}) {
        WriteAll(data.path() + "/quorva/" + file, file);
    }
    WizardState state;
    // Installed layout: the program folder is left empty, and the package is found under
    // $XDG_DATA_HOME/quorva. folder reports that place in Windows form.
    state.Layout = ProgramLayout::Installed;
    state.ExeFolder = WindowsFolder(program.path());
    state.SrcFileNames = {"MAP.part1.rar", "PROG.rar"};
    ScriptedMessageBoxes boxes;
    WorkList list;
    std::string folder;
    ASSERT_EQ(BuildWorkList(state, boxes, list, folder), DiscoveryResult::Found);
    // The list keeps the order of srcFileNames: the set first, then PROG.rar.
    EXPECT_EQ(folder, WindowsFolder(data.path() + "/quorva"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].archiveName, "MAP.part1.RAR");
    EXPECT_EQ(list[1].archiveName, "PROG.rar");
}

TEST(BuildWorkList, PortableCopyLooksOnlyBesideTheProgram) {
    TestFolder program;
    TestFolder data;
    const ScopedEnvironment dataHome("XDG_DATA_HOME", data.path());
    WriteAll(data.path() + "/quorva/PROG.rar", "PROG.rar");
    WizardState state;
    // Layout is left as constructed, so the copy counts as portable. PROG.rar in the data folder
    // must be ignored, and folder stays empty on failure.
    state.ExeFolder = WindowsFolder(program.path());
    state.SrcFileNames = {"PROG.rar"};
    ScriptedMessageBoxes boxes;
    WorkList list;
    std::string folder;
    EXPECT_EQ(BuildWorkList(state, boxes, list, folder), DiscoveryResult::NoValidArchive);
    EXPECT_TRUE(folder.empty());
}

}  // namespace
