/*
 * Tests IdentifyMapData, which walks a card mapped to drive E:, finds the first Maps folder and
 * fills WizardState. It sets the model code, map date, navigation program, Save-folder data, path
 * formats and descriptor defaults. Each case builds a layout with BuildCard, maps it through a
 * CardDrive whose lifetime bounds the mapping, and calls Identify. The cases cover search order,
 * file-name patterns and their precedence, the FailReason values 0, 3 and 4, unreadable folders,
 * symbolic links and the path-length limit. The last test runs the quorva-cli identify command and
 * compares its key=value output.
 */
#include "card/map_identification.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/wizard_state.h"
#include "card/map_file_names.h"
#include "platform/drive_map.h"
#include "support/run_command.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

using Layout = std::vector<std::string>;

// Builds a card below `card`: entries ending in '/' are folders, the others
// empty files; '/' separates folders.
void BuildCard(const TestFolder& card, const Layout& layout) {
    // A file entry needs no folder entry of its own: "Maps/x.key" alone yields a Maps folder
    // holding one file.
    for (const std::string& entry : layout) {
        // The empty check keeps back() from running on an empty entry.
        if (!entry.empty() && entry.back() == '/') {
            card.MakeFolder(entry);
        } else {
            card.WriteFile(entry, "");
        }
    }
}

// A card folder standing in drive E: for as long as the object lives.
class CardDrive {
  public:
    // folder_ is built before this body runs, so the layout exists before E: points at it. On
    // destruction E: is unmapped before folder_ is removed.
    explicit CardDrive(const Layout& layout) {
        BuildCard(folder_, layout);
        platform::SetDrive('E', folder_.path());
    }
    ~CardDrive() { platform::RemoveDrive('E'); }
    // A copy would unmap E: when it died while the original still relied on the mapping.
    CardDrive(const CardDrive&) = delete;
    CardDrive& operator=(const CardDrive&) = delete;

    const TestFolder& folder() const { return folder_; }

  private:
    TestFolder folder_;
};

// Runs the identification on drive E: as the version query does.
MapDataResult Identify(WizardState& state) {
    // Every test here uses E:, the letter CardDrive maps.
    state.DriveRoot = "E:";
    return IdentifyMapData(state, state.DriveRoot);
}

// --- Where the data is found -------------------------------------------------

struct PlacementCase {
    // The card layout, whether Maps is found, and the folder holding it. That folder is written
    // with backslashes and a leading one, or is empty for the root.
    const char* what;
    Layout layout;
    bool found;
    std::string relativeFolder;
};

TEST(IdentifyMapDataTest, FindsTheFirstMapsFolderDepthFirstInPreOrder) {
    // The root's own Maps comes before any sub-folder's, and a folder's own Maps before its
    // sub-folders'. A whole branch is finished before its next sibling, and siblings sort ignoring
    // case, so "a" precedes "B". Any case of Maps matches, but a file named Maps or a folder named
    // Mapsx does not count, though Mapsx is still searched.
    const std::vector<PlacementCase> cases = {
        {"Maps in the root", {"Maps/x.key"}, true, ""},
        {"lower-case maps counts as Maps", {"maps/x.key"}, true, ""},
        {"upper-case MAPS counts as Maps", {"MAPS/"}, true, ""},
        {"Maps one level down", {"KT_Way/Maps/x.key"}, true, "\\KT_Way"},
        {"root Maps before a sub-folder's", {"A/Maps/", "Maps/"}, true, ""},
        {"a folder's own Maps before its sub-folders'", {"X/Alpha/Maps/", "X/Maps/"}, true, "\\X"},
        {"depth first: the whole first branch before the next",
         {"A/Deep/Deeper/Maps/", "B/Maps/"},
         true,
         "\\A\\Deep\\Deeper"},
        {"sibling order ignores case", {"B/Maps/", "a/Maps/"}, true, "\\a"},
        {"nested branch before a later sibling", {"A/B/Maps/", "C/Maps/"}, true, "\\A\\B"},
        {"a Save folder is walked like any other", {"Save/Maps/"}, true, "\\Save"},
        {"a file named Maps is not a folder", {"Maps", "Sub/Maps/"}, true, "\\Sub"},
        {"no Maps anywhere", {"A/B/", "C/readme.txt", "Save/Recent17.dat"}, false, ""},
        {"a name that only starts with Maps does not count", {"Mapsx/Maps/"}, true, "\\Mapsx"},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        CardDrive card(c.layout);
        WizardState state;
        const MapDataResult result = Identify(state);
        EXPECT_EQ(result.Found, c.found);
        EXPECT_EQ(result.RelativeFolder, c.relativeFolder);
        // FailReason is 4 whenever Maps is found, and 0 when a card with entries has none.
        EXPECT_EQ(state.FailReason, c.found ? 4 : 0);
    }
}

// --- Model code, map date and descriptor defaults ------------------------------

struct ModelCase {
    const char* what;
    Layout mapFiles;  // names inside the Maps folder
    std::string modelCode;
    int mapDate;
    int moveTstTab;
};

TEST(IdentifyMapDataTest, ModelCodeAndMapDateFollowTheLastMatchingKind) {
    // Precedence is key over VR_HD.pak over hdr, giving TRV5, TR27 or TR8, and MoveTSTtabToUpLevel
    // is 1 only for TR8 and TR27. A .pak without VR_HD matches nothing. Within one kind the first
    // name in case-ignoring order gives the date, so aaaaa11x22.key gives 1122 ahead of
    // Bbbbb33x44.key.
    const std::vector<ModelCase> cases = {
        {"hdr gives TR8", {"MAPS24xx07.hdr"}, "TR8", 2407, 1},
        {"VR_HD.pak gives TR27", {"MAPS23xx11VR_HD.pak"}, "TR27", 2311, 1},
        {"key gives TRV5", {"KEYS_24x07.key"}, "TRV5", 2407, 0},
        {"pak overrides hdr", {"MAPS24xx07.hdr", "MAPS23xx11VR_HD.pak"}, "TR27", 2311, 1},
        {"key overrides hdr", {"MAPS24xx07.hdr", "KEYS_22x03.key"}, "TRV5", 2203, 0},
        {"key overrides pak", {"MAPS23xx11VR_HD.pak", "KEYS_22x03.key"}, "TRV5", 2203, 0},
        {"key overrides both",
         {"MAPS24xx07.hdr", "MAPS23xx11VR_HD.pak", "KEYS_21x09.key"},
         "TRV5",
         2109,
         0},
        {"patterns ignore case", {"MAPS24xx07.HDR"}, "TR8", 2407, 1},
        {"vr_hd.PAK in any case", {"maps20xx01vr_hd.PAK"}, "TR27", 2001, 1},
        {"a plain .pak is not a map file", {"MAPS24xx07.pak"}, "", 0, 0},
        {"no map files leave the model empty", {"readme.txt"}, "", 0, 0},
        {"the first file in name order, ignoring case, gives the date",
         {"Bbbbb33x44.key", "aaaaa11x22.key"},
         "TRV5",
         1122,
         0},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout;
        for (const std::string& name : c.mapFiles) {
            // The Maps folder sits in the root, so RelativeFolder is empty in every case here.
            layout.push_back("Maps/" + name);
        }
        CardDrive card(layout);
        WizardState state;
        ASSERT_TRUE(Identify(state).Found);
        EXPECT_EQ(state.ModelCode, c.modelCode);
        EXPECT_EQ(state.CardMapDate, c.mapDate);
        EXPECT_EQ(state.MoveTSTtabToUpLevel, c.moveTstTab);
        // A found card reports 4 with or without map files.
        EXPECT_EQ(state.FailReason, 4);
    }
}

TEST(IdentifyMapDataTest, MapsWithoutMapFilesKeepsWhatPageFourLeft) {
    // A Maps folder without map files leaves ModelCode and CardMapDate as they were rather than
    // clearing them.
    CardDrive card({"Maps/readme.txt"});
    WizardState state;
    state.ModelCode = "TR8";
    state.CardMapDate = 1999;
    ASSERT_TRUE(Identify(state).Found);
    EXPECT_EQ(state.ModelCode, "TR8");
    EXPECT_EQ(state.CardMapDate, 1999);
}

struct MapDateCase {
    const char* name;
    size_t firstPiece;
    int date;
};

TEST(MapDateFromNameTest, ReadsTheTwoPiecesAsADecimalPrefix) {
    const std::vector<MapDateCase> cases = {
        {"MAPS24xx07.hdr", 4, 2407},
        {"KEYS_24x07.key", 5, 2407},
        {"abcd12xx3a.hdr", 4, 123},   // digits stop at the first other character
        {"abcd-1xx23.hdr", 4, -123},  // a sign is read
        {"abcd+1xx23.hdr", 4, 123},
        {"abcd 1xx23.hdr", 4, 123},  // leading blanks are skipped
        {"abcdx1xx23.hdr", 4, 0},    // no leading digit gives 0
        {"abcd12xx", 4, 12},         // second piece beyond the end
        {"abcd12xx9", 4, 129},       // second piece cut short
        {"abcd2", 4, 2},             // first piece cut short
        {"abc", 4, 0},               // nothing left at all
        {"x.key", 5, 0},             // the edge case's short key name
        {"abc.key", 5, 0},           // "y" then nothing: no digits
        {"", 5, 0},
    };
    for (const MapDateCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapDateFromName(c.name, c.firstPiece), c.date);
    }
}

TEST(IdentifyMapDataTest, DescriptorDefaultsDependOnTheRelativeFolder) {
    {
        SCOPED_TRACE("data in the root, the first edge case of the card layout");
        // waygo.exe sits beside Maps in the root, so the root walk picks it up.
        CardDrive card({"Maps/x.key", "waygo.exe"});
        WizardState state;
        // Stale values show that DestDir and NaviSubFolder are overwritten, not appended to.
        state.DestDir = {"stale"};
        state.NaviSubFolder = "\\stale";
        const MapDataResult result = Identify(state);
        ASSERT_TRUE(result.Found);
        EXPECT_EQ(result.RelativeFolder, "");
        EXPECT_EQ(state.ModelCode, "TRV5");
        EXPECT_EQ(state.NaviExeName, "waygo.exe");
        EXPECT_EQ(state.UpdateType, "OBU");
        // DestDir holds the Maps folder below RelativeFolder, then the root. With RelativeFolder
        // empty these are "\Maps\" and "\".
        EXPECT_EQ(state.DestDir, (TextList{"\\Maps\\", "\\"}));
        EXPECT_EQ(state.NaviSubFolder, "");
        EXPECT_EQ(state.MoveTSTtabToUpLevel, 0);
    }
    {
        SCOPED_TRACE("data in KT_Way");
        CardDrive card({"KT_Way/Maps/MAPS23xx11VR_HD.pak"});
        WizardState state;
        const MapDataResult result = Identify(state);
        ASSERT_TRUE(result.Found);
        EXPECT_EQ(result.RelativeFolder, "\\KT_Way");
        EXPECT_EQ(state.ModelCode, "TR27");
        EXPECT_EQ(state.UpdateType, "OBU");
        // Here RelativeFolder "\KT_Way" is the prefix of the first entry, and NaviSubFolder takes
        // the same text.
        EXPECT_EQ(state.DestDir, (TextList{"\\KT_Way\\Maps\\", "\\"}));
        EXPECT_EQ(state.NaviSubFolder, "\\KT_Way");
        EXPECT_EQ(state.MoveTSTtabToUpLevel, 1);
    }
    {
        // A TR8 card seen earlier in the run must not make a TRV5 image move its TSTtab.
        SCOPED_TRACE("a model other than TR8 and TR27 clears the TSTtab flag");
        CardDrive card({"Maps/KEYS_24x07.key"});
        WizardState state;
        state.MoveTSTtabToUpLevel = 1;
        ASSERT_TRUE(Identify(state).Found);
        EXPECT_EQ(state.MoveTSTtabToUpLevel, 0);
    }
    {
        SCOPED_TRACE("a failed search writes no defaults");
        CardDrive card({"A/B/"});
        WizardState state;
        ASSERT_FALSE(Identify(state).Found);
        // With no Maps folder, every descriptor and path-format field keeps its empty starting
        // value.
        EXPECT_EQ(state.UpdateType, "");
        EXPECT_TRUE(state.DestDir.empty());
        EXPECT_EQ(state.MyPoiPathFormat, "");
        EXPECT_EQ(state.RecentPathFormat, "");
        EXPECT_EQ(state.ExtraPoiPathFormat, "");
    }
}

// --- Navigation executable -------------------------------------------------------

struct ExecutableCase {
    const char* fileName;
    bool qualifies;
};

TEST(IdentifyMapDataTest, EachNavigationExecutableIsNotedWhenItsNameHoldsLowerCaseExe) {
    // Twelve names qualify, compared ignoring case, but the file name must also contain lower-case
    // "exe", so waygo.EXE and WayGo.Exe fail. Extra text, as in waygo.exe.bak or waygo2.exe, makes
    // a name that is none of the twelve.
    const std::vector<ExecutableCase> cases = {
        {"wayfinder.exe", true}, {"WAYONE.exe", true},          {"QuORvA.exe", true},
        {"Way.exe", true},       {"MobileWayfinder.exe", true}, {"wincewayf.exe", true},
        {"Qway3.exe", true},     {"Qway3_5.exe", true},         {"Qway3_6.exe", true},
        {"GpsWay.exe", true},    {"KT_Way.exe", true},          {"waygo.exe", true},
        {"WAYGO.exe", true},                                // the name compares ignoring case
        {"quorva.exe", true},    {"waygo.EXE", false},      // no lower-case "exe" in the name
        {"WayGo.Exe", false},    {"waygo.exe.bak", false},  // not one of the twelve names
        {"waygo2.exe", false},   {"Qway3_7.exe", false},        {"setup.exe", false},
    };
    for (const ExecutableCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        // The name check on its own and a full identification with the program in the root must
        // agree.
        EXPECT_EQ(IsNavigationExecutableName(c.fileName), c.qualifies);
        CardDrive card({"Maps/", c.fileName});
        WizardState state;
        ASSERT_TRUE(Identify(state).Found);
        EXPECT_EQ(state.NaviExeName, c.qualifies ? c.fileName : "");
    }
}

struct ExecutableWalkCase {
    const char* what;
    Layout layout;
    std::string naviExeName;
};

TEST(IdentifyMapDataTest, TheLastExecutableMetOnTheWayWins) {
    // Each folder walked up to the data folder can replace the noted program, so the last match
    // wins. A program in a folder walked after the data folder is never seen, and a folder with a
    // program's name does not count.
    const std::vector<ExecutableWalkCase> cases = {
        {"an earlier folder's program remains when the data folder has none",
         {"waygo.exe", "KT_Way/Maps/"},
         "waygo.exe"},
        {"the data folder's own program wins",
         {"waygo.exe", "KT_Way/Maps/", "KT_Way/KT_Way.exe"},
         "KT_Way.exe"},
        {"a folder walked before the data folder leaves its program",
         {"A/Way.exe", "B/Maps/"},
         "Way.exe"},
        {"several in one folder: the last in name order",
         {"Maps/", "Qway3.exe", "waygo.exe"},
         "waygo.exe"},
        {"a folder named like a program does not count", {"Maps/", "waygo.exe/"}, ""},
        {"a folder after the data folder is never walked", {"A/Maps/", "B/waygo.exe"}, ""},
    };
    for (const ExecutableWalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        CardDrive card(c.layout);
        WizardState state;
        ASSERT_TRUE(Identify(state).Found);
        EXPECT_EQ(state.NaviExeName, c.naviExeName);
    }
}

// --- Save folder and the user-data path formats --------------------------------

struct SaveCase {
    const char* what;
    Layout layout;
    std::string extraPoiName;
    int extraPoiPresent;
};

TEST(IdentifyMapDataTest, SaveFolderGivesTheExtraPoiFileAndPathFormats) {
    // Extra POI files are .dat files in a Save folder of any case whose name holds qvaextrapoi in
    // any case. The name is upper-cased, the last match in name order wins, and a Save folder
    // walked before the data folder still counts. QVAPOI17.dat and Recent17.dat are not extra POI
    // files.
    const std::vector<SaveCase> cases = {
        {"extra POI file", {"Maps/", "Save/qvaextrapoi_1.dat"}, "QVAEXTRAPOI_1.DAT", 1},
        {"only the user's own files", {"Maps/", "Save/QVAPOI17.dat", "Save/Recent17.dat"}, "", 0},
        {"no Save folder", {"Maps/"}, "", 0},
        {"lower-case save folder", {"Maps/", "save/QVAExtraPoi.dat"}, "QVAEXTRAPOI.DAT", 1},
        {"the marker anywhere in the name",
         {"Maps/", "Save/x_QvaExtraPoi.dat"},
         "X_QVAEXTRAPOI.DAT",
         1},
        {"the last match in name order wins",
         {"Maps/", "Save/QVAEXTRAPOI_A.dat", "Save/qvaextrapoi_b.dat"},
         "QVAEXTRAPOI_B.DAT",
         1},
        {"only .dat files count", {"Maps/", "Save/qvaextrapoi.txt"}, "", 0},
        {"a Save folder met before the data folder counts",
         {"Save/qvaextrapoi_9.dat", "KT_Way/Maps/"},
         "QVAEXTRAPOI_9.DAT",
         1},
        {"a file named Save is not a folder", {"Maps/", "Save"}, "", 0},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        CardDrive card(c.layout);
        WizardState state;
        const MapDataResult result = Identify(state);
        ASSERT_TRUE(result.Found);
        EXPECT_EQ(result.ExtraPoiName, c.extraPoiName);
        EXPECT_EQ(state.ExtraPoiPresent, c.extraPoiPresent);
        // These two formats are fixed and set whenever Maps is found. The extra-POI format appends
        // the upper-cased name, or nothing.
        EXPECT_EQ(state.MyPoiPathFormat, "%sSave\\QVAPOI17.dat");
        EXPECT_EQ(state.RecentPathFormat, "%sSave\\Recent17.dat");
        EXPECT_EQ(state.ExtraPoiPathFormat, "%sSave\\" + c.extraPoiName);
    }
}

TEST(IdentifyMapDataTest, ASecondCardReplacesThePathFormatsOfTheFirst) {
    WizardState state;
    {
        // The first card lives only inside this block, so E: can be remapped to the second card
        // afterwards.
        CardDrive first({"Maps/", "Save/qvaextrapoi_1.dat"});
        ASSERT_EQ(Identify(state).ExtraPoiName, "QVAEXTRAPOI_1.DAT");
        ASSERT_EQ(state.ExtraPoiPathFormat, "%sSave\\QVAEXTRAPOI_1.DAT");
    }
    // The second identification must overwrite these changed values.
    state.MyPoiPathFormat = "changed";
    state.RecentPathFormat = "changed";
    CardDrive second({"Maps/", "Save/QVAPOI17.dat"});
    const MapDataResult result = Identify(state);
    ASSERT_TRUE(result.Found);
    EXPECT_EQ(result.ExtraPoiName, "");
    // The second card has no extra POI file, so the format drops the first card's name and ends at
    // "Save\".
    EXPECT_EQ(state.ExtraPoiPathFormat, "%sSave\\");
    EXPECT_EQ(state.MyPoiPathFormat, "%sSave\\QVAPOI17.dat");
    EXPECT_EQ(state.RecentPathFormat, "%sSave\\Recent17.dat");
    // The flag is only ever set here; the extraction clears it.
    EXPECT_EQ(state.ExtraPoiPresent, 1);
}

// --- FailReason ------------------------------------------------------------------

struct FailCase {
    const char* what;
    Layout layout;
    bool found;
    int failReason;
};

TEST(IdentifyMapDataTest, FailReasonTellsWhyNothingWasFound) {
    // Reason 3 means no entries were listed at all, as for an empty card. A card with entries but
    // no Maps gives 0, because even an empty sub-folder lists "." and "..". A found Maps gives 4
    // whether or not it holds map files.
    const std::vector<FailCase> cases = {
        {"empty card", {}, false, 3},
        {"files but no Maps", {"readme.txt", "waygo.exe"}, false, 0},
        {"empty sub-folders still list . and ..", {"Empty/", "Other/Deeper/"}, false, 0},
        {"Maps found", {"Maps/"}, true, 4},
        {"Maps without map files", {"A/Maps/notes.txt"}, true, 4},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        CardDrive card(c.layout);
        WizardState state;
        const MapDataResult result = Identify(state);
        EXPECT_EQ(result.Found, c.found);
        EXPECT_EQ(state.FailReason, c.failReason);
    }
}

TEST(IdentifyMapDataTest, NoDriveMeansNoEntries) {
    // Q: is unmapped, so nothing is listed and the reason is 3, as for an empty card.
    platform::RemoveDrive('Q');
    WizardState state;
    EXPECT_FALSE(IdentifyMapData(state, "Q:").Found);
    EXPECT_EQ(state.FailReason, 3);

    // An empty drive text must not turn into a search of the system drive.
    WizardState noDrive;
    EXPECT_FALSE(IdentifyMapData(noDrive, "").Found);
    EXPECT_EQ(noDrive.FailReason, 3);
    // An empty NaviExeName shows that no folder was walked for a program.
    EXPECT_EQ(noDrive.NaviExeName, "");
}

TEST(IdentifyMapDataTest, UnreadableSubFolderIsSkipped) {
    // Root is not held back by permission bits, so the locked folder would be searched and the
    // cases would not hold.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    struct Case {
        const char* what;
        Layout layout;
        bool found;
        int failReason;
    };
    const std::vector<Case> cases = {
        {"the search goes on with the next folder", {"A/Hidden/Maps/", "B/Maps/"}, true, 4},
        // The platform lists nothing for it, not even "." and "..".
        {"nothing else found: reason as for an empty card", {"A/Hidden/Maps/", "B/"}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardDrive card(c.layout);
        const std::string locked = card.folder().path() + "/A";
        // Mode 0 makes A unreadable, hiding A/Hidden/Maps from the walk.
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        WizardState state;
        const MapDataResult result = Identify(state);
        // Access is restored right after the call, so the folder can be removed when the card goes
        // away.
        chmod(locked.c_str(), 0755);
        EXPECT_EQ(result.Found, c.found);
        EXPECT_EQ(result.RelativeFolder, c.found ? "\\B" : "");
        EXPECT_EQ(state.FailReason, c.failReason);
    }
}

// --- What real cards and folders may hold ----------------------------------------

TEST(IdentifyMapDataTest, SymbolicLinksToFoldersAreNotWalked) {
    {
        SCOPED_TRACE("loops back to the root and to a parent end the search");
        CardDrive card({"A/B/", "C/"});
        const std::string root = card.folder().path();
        // Links to the root, to a parent and to the folder itself would make the walk endless if
        // followed. Instead the search ends with reason 0.
        fs::create_directory_symlink(root, root + "/A/B/up");
        fs::create_directory_symlink("..", root + "/A/back");
        fs::create_directory_symlink(".", root + "/C/self");
        fs::create_directory_symlink(".", root + "/C/self2");
        WizardState state;
        EXPECT_FALSE(Identify(state).Found);
        EXPECT_EQ(state.FailReason, 0);
    }
    {
        SCOPED_TRACE("data reachable only through a link is not entered");
        TestFolder elsewhere;
        BuildCard(elsewhere, {"Navi/Maps/KEYS_24x07.key"});
        CardDrive card({"A/"});
        // The only Maps on this card lies behind a folder link, so nothing is found.
        fs::create_directory_symlink(elsewhere.path() + "/Navi", card.folder().path() + "/Linked");
        WizardState state;
        EXPECT_FALSE(Identify(state).Found);
    }
    {
        SCOPED_TRACE("a Maps folder that is itself a link is still read");
        TestFolder elsewhere;
        BuildCard(elsewhere, {"RealMaps/KEYS_24x07.key"});
        CardDrive card({"waygo.exe"});
        // This link is named Maps and sits in the root, so it counts as the Maps folder, and its
        // key file gives TRV5 and 2407.
        fs::create_directory_symlink(elsewhere.path() + "/RealMaps",
                                     card.folder().path() + "/Maps");
        WizardState state;
        ASSERT_TRUE(Identify(state).Found);
        EXPECT_EQ(state.ModelCode, "TRV5");
        EXPECT_EQ(state.CardMapDate, 2407);
    }
}

struct DepthCase {
    const char* what;
    std::string component;  // name of every folder of the chain
    int depth;              // folders in the chain; Maps is inside the deepest
    bool found;
};

// Builds a chain of `depth` nested folders, e.g. Chain("d", 3) gives "d/d/d/".
std::string Chain(const std::string& component, int depth) {
    std::string path;
    for (int i = 0; i < depth; ++i) {
        path += component + "/";
    }
    return path;
}

TEST(IdentifyMapDataTest, FoldersBeyondTheWindowsPathLimitAreNotEntered) {
    // A folder path "E:" + depth × ("\" + component) is entered while it is
    // shorter than 260 UTF-16 characters.
    const std::vector<DepthCase> cases = {
        {"ASCII chain of 254 characters", "abcde", 42, true},
        {"ASCII chain of 260 characters", "abcde", 43, false},
        {"single letters up to 258 characters", "d", 128, true},
        {"single letters to 260 characters", "d", 129, false},
        // 5 characters but 15 bytes each: the limit counts characters.
        {"Chinese names, 242 characters in 642 bytes", "導航資料夾", 40, true},
        {"three hundred levels: the search stops at the limit", "d", 300, false},
    };
    // "abcde" at depth 42 gives 2 + 42 × 6 = 254 characters, and depth 43 gives 260. "d" at 128
    // gives 2 + 128 × 2 = 258, and 129 gives 260. The Chinese chain of 40 gives 2 + 40 × 6 = 242
    // characters but 2 + 40 × 16 = 642 bytes.
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.what);
        CardDrive card({Chain(c.component, c.depth) + "Maps/KEYS_24x07.key"});
        WizardState state;
        const MapDataResult result = Identify(state);
        EXPECT_EQ(result.Found, c.found);
        if (c.found) {
            // RelativeFolder holds depth × ("\" + component) in bytes, so the Chinese chain gives
            // 40 × 16 = 640.
            EXPECT_EQ(result.RelativeFolder.size(),
                      static_cast<size_t>(c.depth) * (c.component.size() + 1));
            EXPECT_EQ(state.CardMapDate, 2407);
        }
    }
}

// --- quorva-cli identify -----------------------------------------------------------

CommandResult RunCliIdentify(const std::string& folder) {
    // QUORVA_CLI_PATH names the built command. Both paths are shell-quoted so each stays one word
    // on the command line.
    return RunCommand(ShellQuote(QUORVA_CLI_PATH) + " identify " + ShellQuote(folder));
}

TEST(CliIdentifyTest, PrintsTheIdentificationOfACardFolder) {
    {
        SCOPED_TRACE("card with data in KT_Way");
        TestFolder card;
        BuildCard(card, {"KT_Way/Maps/MAPS23xx11VR_HD.pak", "KT_Way/KT_Way.exe",
                         "KT_Way/Save/qvaextrapoi_2.dat", "KT_Way/Save/QVAPOI17.dat"});
        const CommandResult run = RunCliIdentify(card.path());
        EXPECT_EQ(run.exitCode, 0);
        // One key=value line per field, with DestDir entries joined by '|'. The exit code is 0
        // when Maps is found.
        EXPECT_EQ(run.output,
                  "found=1\n"
                  "RelativeFolder=\\KT_Way\n"
                  "ModelCode=TR27\n"
                  "CardMapDate=2311\n"
                  "NaviExeName=KT_Way.exe\n"
                  "ExtraPoiName=QVAEXTRAPOI_2.DAT\n"
                  "ExtraPoiPresent=1\n"
                  "FailReason=4\n"
                  "UpdateType=OBU\n"
                  "DestDir=\\KT_Way\\Maps\\|\\\n"
                  "NaviSubFolder=\\KT_Way\n"
                  "MoveTSTtabToUpLevel=1\n"
                  "MyPoiPathFormat=%sSave\\QVAPOI17.dat\n"
                  "RecentPathFormat=%sSave\\Recent17.dat\n"
                  "ExtraPoiPathFormat=%sSave\\QVAEXTRAPOI_2.DAT\n");
    }
    {
        SCOPED_TRACE("empty card");
        TestFolder card;
        const CommandResult run = RunCliIdentify(card.path());
        // With nothing found the exit code is 1 and every field prints empty or 0, except
        // FailReason 3.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output,
                  "found=0\n"
                  "RelativeFolder=\n"
                  "ModelCode=\n"
                  "CardMapDate=0\n"
                  "NaviExeName=\n"
                  "ExtraPoiName=\n"
                  "ExtraPoiPresent=0\n"
                  "FailReason=3\n"
                  "UpdateType=\n"
                  "DestDir=\n"
                  "NaviSubFolder=\n"
                  "MoveTSTtabToUpLevel=0\n"
                  "MyPoiPathFormat=\n"
                  "RecentPathFormat=\n"
                  "ExtraPoiPathFormat=\n");
    }
}

}  // namespace
