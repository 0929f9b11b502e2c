/*
 * These tests check the path layer that turns Windows-style paths into Linux paths and back.
 * SplitWindowsPath must give an upper-case drive letter and components after separators, "." and
 * ".." are resolved. ToNativePath maps those components onto the folder that a ScopedDrive
 * assigned to the drive, matching each one against the names that exist while ignoring case.
 * ToWindowsPath goes the other way, picking the drive whose folder is the longest prefix and
 * falling back to Z: for the Linux root. FolderLookup must agree with ToNativePath for every name,
 * and MatchesWildcard and EqualsIgnoreCase are checked on their own.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/win_error.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

// The Windows form of a Linux folder on Z: ("/tmp/x" gives "Z:\tmp\x").
std::string OnZ(const std::string& linuxPath) {
    // The leading slash becomes the root backslash and every other slash is turned too, so doubled
    // slashes stay doubled.
    std::string result = "Z:";
    for (char c : linuxPath) {
        result += (c == '/') ? '\\' : c;
    }
    return result;
}

// The drive is expected in upper case, and the components are what remains after empty parts, "."
// and ".." are resolved.
struct SplitCase : NamedCase {
    const char* path;
    char drive;
    std::vector<std::string> components;
};

class PathSplitting : public testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitting, GivesDriveAndComponents) {
    const SplitCase& c = GetParam();
    const platform::WindowsPath split = platform::SplitWindowsPath(c.path);
    EXPECT_EQ(split.error, 0u);
    EXPECT_EQ(split.drive, c.drive);
    EXPECT_EQ(split.components, c.components);
}

// Traces: "E:\a\.\b\..\c" keeps a, drops ".", pushes b, pops it, and pushes c, giving {a, c}; in
// "E:\a\..\..\..\b\.." the first ".." pops a, the next two do nothing at the root, and b is pushed
// and popped, giving {}.
INSTANTIATE_TEST_SUITE_P(
    Forms, PathSplitting,
    testing::Values(
        SplitCase{"BareDrive", "E:", 'E', {}}, SplitCase{"DriveRoot", "E:\\", 'E', {}},
        SplitCase{"LowerDriveForwardSlash", "e:/", 'E', {}},
        SplitCase{"Plain", "E:\\KT_Way\\Maps\\x.key", 'E', {"KT_Way", "Maps", "x.key"}},
        SplitCase{"DoubledSeparators", "E:\\\\KT_Way\\\\Maps\\", 'E', {"KT_Way", "Maps"}},
        SplitCase{"MixedSeparators", "E:/KT_Way\\Maps/x.key", 'E', {"KT_Way", "Maps", "x.key"}},
        SplitCase{"DotAndDotDot", "E:\\a\\.\\b\\..\\c", 'E', {"a", "c"}},
        SplitCase{"DotDotStopsAtRoot", "E:\\..\\..\\etc", 'E', {"etc"}},
        SplitCase{"DotDotAfterClimb", "E:\\a\\..\\..\\..\\b\\..", 'E', {}}),
    CaseName());

// A card folder on drive E with a case-sensitive layout.
class NativePaths : public testing::Test {
  protected:
    // The mixed-case spellings Maps, KT_Way, Save, ABC.hdr and Recent17.dat give the
    // case-insensitive look-ups real names to find; root_ is the folder that drive E is mapped
    // onto.
    void SetUp() override {
        folder_.WriteFile("card/Maps/ABC.hdr", "header");
        folder_.WriteFile("card/KT_Way/Save/Recent17.dat", "r");
        root_ = folder_.path() + "/card";
    }

    TestFolder folder_;
    std::string root_;
};

struct NativeCase : NamedCase {
    const char* windowsPath;
    const char* expectedBelowRoot;  // "" is the drive's folder itself
    // True when the path names the drive's folder itself, as with "" below the root.
    bool driveRoot;
};

class NativePathForms : public NativePaths, public testing::WithParamInterface<NativeCase> {};

TEST_P(NativePathForms, MapOntoTheDriveFolder) {
    const NativeCase& c = GetParam();
    // The drive exists only while this object lives, so it is made before the conversion.
    ScopedDrive card('E', root_);
    const platform::NativePath native = platform::ToNativePath(c.windowsPath);
    EXPECT_EQ(native.error, 0u);
    EXPECT_EQ(native.path, root_ + c.expectedBelowRoot);
    EXPECT_EQ(native.isDriveRoot, c.driveRoot);
}

// "E:\maps\abc.HDR" matches each part ignoring case and gives /Maps/ABC.hdr; in "E:\MAPS\New.TXT"
// Maps is found and the missing file keeps its spelling; in "E:\Nothing\maps" every part after the
// missing one is kept as given, even though a Maps folder exists at the root.
INSTANTIATE_TEST_SUITE_P(
    Forms, NativePathForms,
    testing::Values(
        NativeCase{"BareDrive", "E:", "", true}, NativeCase{"DriveRoot", "E:\\", "", true},
        NativeCase{"LowerDriveForwardSlash", "e:/", "", true},
        NativeCase{"ExactCase", "E:\\Maps\\ABC.hdr", "/Maps/ABC.hdr", false},
        NativeCase{"DoubledSeparators", "E:\\\\Maps\\\\ABC.hdr", "/Maps/ABC.hdr", false},
        NativeCase{"MixedSeparators", "E:/Maps\\ABC.hdr", "/Maps/ABC.hdr", false},
        NativeCase{"OtherCase", "E:\\maps\\abc.HDR", "/Maps/ABC.hdr", false},
        NativeCase{"OtherCaseDeep", "e:\\kt_way\\SAVE\\recent17.DAT", "/KT_Way/Save/Recent17.dat",
                   false},
        NativeCase{"TrailingSeparator", "E:\\MAPS\\", "/Maps", false},
        NativeCase{"MissingNameKeptAsGiven", "E:\\MAPS\\New.TXT", "/Maps/New.TXT", false},
        NativeCase{"AfterMissingKeptAsGiven", "E:\\Nothing\\maps", "/Nothing/maps", false},
        NativeCase{"DotDotCannotLeave", "E:\\..\\..\\etc", "/etc", false},
        NativeCase{"DotDotInside", "E:\\Maps\\..\\..\\Maps\\.\\abc.hdr", "/Maps/ABC.hdr", false},
        NativeCase{"DotDotToRoot", "E:\\Maps\\..", "", true}),
    CaseName());

// When both abc.hdr and ABC.hdr exist, an exact spelling is taken as given; for "Abc.HDR" the byte
// order decides, and 'A' (0x41) sorts before 'a' (0x61), so ABC.hdr is chosen.
TEST_F(NativePaths, ExactCaseWinsOverOtherSpellings) {
    folder_.WriteFile("card/Maps/abc.hdr", "lower");
    ScopedDrive card('E', root_);
    EXPECT_EQ(platform::ToNativePath("E:\\Maps\\abc.hdr").path, root_ + "/Maps/abc.hdr");
    EXPECT_EQ(platform::ToNativePath("E:\\Maps\\ABC.hdr").path, root_ + "/Maps/ABC.hdr");
    // Neither spelling given exactly: the choice is stable (smallest in byte order).
    EXPECT_EQ(platform::ToNativePath("E:\\Maps\\Abc.HDR").path, root_ + "/Maps/ABC.hdr");
}

// The ".." parts stop at the drive's folder, so the new folder lands inside card, and the test
// folder above it stays untouched.
TEST_F(NativePaths, DotDotCannotReachOutsideTheDrive) {
    ScopedDrive card('E', root_);
    ASSERT_EQ(platform::CreateFolder("E:\\..\\..\\escaped"), 0u);
    EXPECT_TRUE(folder_.Exists("card/escaped"));
    EXPECT_FALSE(folder_.Exists("escaped"));
}

TEST_F(NativePaths, UnknownDriveIsPathNotFound) {
    // Q is given no folder for the span of this test, so a path on it fails with path-not-found
    // rather than invalid-name.
    ScopedDrive noQ('Q', std::nullopt);
    const platform::NativePath native = platform::ToNativePath("Q:\\Maps\\ABC.hdr");
    EXPECT_EQ(native.error, platform::kErrorPathNotFound);
}

// Z: needs no ScopedDrive; the second check also shows that look-ups through Z: match names
// ignoring case.
TEST_F(NativePaths, ZIsTheLinuxRoot) {
    EXPECT_EQ(platform::ToNativePath("Z:\\").path, "/");
    EXPECT_TRUE(platform::ToNativePath("Z:\\").isDriveRoot);
    EXPECT_EQ(platform::ToNativePath(OnZ(root_) + "\\maps\\abc.hdr").path, root_ + "/Maps/ABC.hdr");
}

struct WindowsCase : NamedCase {
    const char* belowFolder;  // Linux path below the test folder
    const char* expected;     // "" means: the test folder's path on Z: plus belowFolder
};

class WindowsPathForms : public NativePaths, public testing::WithParamInterface<WindowsCase> {};

// E covers card and F covers card/inner, so a path under inner matches both and the longer F
// prefix wins; "/cardboard/x" shares its first characters with "/card" but is not below it, so it
// falls back to Z:.
TEST_P(WindowsPathForms, PickTheLongestDrivePrefix) {
    const WindowsCase& c = GetParam();
    folder_.MakeFolder("card/inner");
    ScopedDrive card('E', root_);
    ScopedDrive inner('F', root_ + "/inner");
    const std::string linuxPath = folder_.path() + c.belowFolder;
    std::string expected = c.expected;
    if (expected.empty()) {
        expected = OnZ(linuxPath);
    }
    EXPECT_EQ(platform::ToWindowsPath(linuxPath), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, WindowsPathForms,
    testing::Values(WindowsCase{"DriveFolder", "/card", "E:\\"},
                    WindowsCase{"DriveFolderWithSlash", "/card/", "E:\\"},
                    WindowsCase{"FileOnDrive", "/card/Maps/ABC.hdr", "E:\\Maps\\ABC.hdr"},
                    WindowsCase{"NestedDriveWins", "/card/inner/x.key", "F:\\x.key"},
                    WindowsCase{"NestedDriveFolder", "/card/inner", "F:\\"},
                    WindowsCase{"DoubledSlashes", "/card//Maps//ABC.hdr", "E:\\Maps\\ABC.hdr"},
                    WindowsCase{"SimilarPrefixIsNotTheDrive", "/cardboard/x", ""},
                    WindowsCase{"OutsideEveryDrive", "/other/x", ""}),
    CaseName());

TEST(WindowsPaths, LinuxRootIsZ) {
    EXPECT_EQ(platform::ToWindowsPath("/"), "Z:\\");
    EXPECT_EQ(platform::ToWindowsPath("/usr//lib"), "Z:\\usr\\lib");
}

// folder_.path() lies outside E, so the round trip for it goes through Z:; the Windows form is
// printed when a check fails.
TEST_F(NativePaths, WindowsFormGoesBackToTheSameLinuxPath) {
    ScopedDrive card('E', root_);
    for (const std::string& linuxPath :
         {root_ + "/Maps/ABC.hdr", root_ + "/KT_Way/Save", folder_.path()}) {
        const std::string windows = platform::ToWindowsPath(linuxPath);
        EXPECT_EQ(platform::ToNativePath(windows).path, linuxPath) << windows;
    }
}

// A folder looked up once answers every name as the path-by-path look-up
// would, including names the walk itself has just made.
TEST_F(NativePaths, FolderLookupAgreesWithThePathLookUp) {
    // These files give ABC.hdr a second spelling, abc.hdr, and give Other.txt a name that differs
    // from "other.TXT" only in case.
    folder_.WriteFile("card/Maps/abc.hdr", "lower");
    folder_.WriteFile("card/Maps/Other.txt", "o");
    ScopedDrive card('E', root_);
    const std::vector<std::string> names = {"ABC.hdr",   "abc.hdr", "Abc.HDR", "aBC.hdr",
                                            "other.TXT", "New.txt", "Maps"};
    // The folders include one with a trailing separator, the root, a missing folder, and a path
    // below a missing folder; with "E:\" the joined path has a doubled backslash, which the split
    // collapses.
    for (const char* folder : {"E:\\Maps", "E:\\maps\\", "E:\\", "E:\\Nothing", "E:\\nothing\\x"}) {
        platform::FolderLookup lookup(folder);
        EXPECT_EQ(lookup.Folder().path, platform::ToNativePath(folder).path) << folder;
        for (const std::string& name : names) {
            const platform::NativePath entry = lookup.Entry(name);
            EXPECT_EQ(entry.error, 0u);
            EXPECT_EQ(entry.path, platform::ToNativePath(std::string(folder) + "\\" + name).path)
                << folder << " + " << name;
        }
    }
}

TEST_F(NativePaths, FolderLookupSeesTheNamesItIsTold) {
    ScopedDrive card('E', root_);
    platform::FolderLookup lookup("E:\\Maps");
    // Before New.txt exists, the name keeps its given spelling.
    EXPECT_EQ(lookup.Entry("NEW.TXT").path, root_ + "/Maps/NEW.TXT");
    // The file is written straight to disk and then announced with Remember; after that, other
    // spellings resolve to it.
    folder_.WriteFile("card/Maps/New.txt", "n");
    lookup.Remember("New.txt");
    EXPECT_EQ(lookup.Entry("NEW.TXT").path, root_ + "/Maps/New.txt");
    EXPECT_EQ(lookup.Entry("New.txt").path, root_ + "/Maps/New.txt");
    // The earlier spelling in byte order stays the choice for other spellings.
    lookup.Remember("NEw.txt");
    EXPECT_EQ(lookup.Entry("new.TXT").path, root_ + "/Maps/NEw.txt");
}

TEST_F(NativePaths, FolderLookupOnAnUnknownDriveFails) {
    ScopedDrive noQ('Q', std::nullopt);
    platform::FolderLookup lookup("Q:\\Maps");
    // Both the folder and each entry report the drive failure.
    EXPECT_EQ(lookup.Folder().error, platform::kErrorPathNotFound);
    EXPECT_EQ(lookup.Entry("ABC.hdr").error, platform::kErrorPathNotFound);
}

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// These PrintTo overloads let gtest show a readable case when a parameterized check fails.
void PrintTo(const WildcardCase& c, std::ostream* out) {
    *out << '"' << c.pattern << "\" against \"" << c.name << '"';
}

class Wildcards : public testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcards, MatchLikeWindowsIgnoringCase) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(platform::MatchesWildcard(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
}

// "*.hdr" rejects "abchdr" because the dot is literal; "*.*" and "name.*" also match names without
// a dot; in "a*b" the '*' inside the name is an ordinary character; an empty name matches nothing
// here.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Wildcards,
    testing::Values(
        WildcardCase{"*.hdr", "ABC.hdr", true}, WildcardCase{"*.hdr", "ABC.HDR", true},
        WildcardCase{"*.hdr", "a.b.hdr", true}, WildcardCase{"*.hdr", "abc.hdr.bak", false},
        WildcardCase{"*.hdr", "abchdr", false}, WildcardCase{"*VR_HD.pak", "TW1234VR_HD.pak", true},
        WildcardCase{"*VR_HD.pak", "tw1234vr_hd.PAK", true},
        WildcardCase{"*VR_HD.pak", "VR_HD.pak", true},
        WildcardCase{"*VR_HD.pak", "TWVR_HD.pak.old", false},
        WildcardCase{"*VR_HD.pak", "TW_HD.pak", false}, WildcardCase{"*.*", "noextension", true},
        WildcardCase{"*.*", ".hidden", true}, WildcardCase{"*", "anything.at.all", true},
        WildcardCase{"?", "a", true}, WildcardCase{"?", "ab", false},
        WildcardCase{"a?c.dat", "abc.dat", true}, WildcardCase{"a?c.dat", "AXC.DAT", true},
        WildcardCase{"a?c.dat", "ac.dat", false}, WildcardCase{"a?c.dat", "abbc.dat", false},
        WildcardCase{"????.key", "TRV5.key", true}, WildcardCase{"name.*", "name", true},
        WildcardCase{"name.*", "NAME.txt", true}, WildcardCase{"name.*", "names", false},
        WildcardCase{"*.rar", "update.part1.RAR", true},
        WildcardCase{"*.rar", "update.rar1", false}, WildcardCase{"*a*b", "xaxaxb", true},
        WildcardCase{"*a*b", "xaxbx", false}, WildcardCase{"a*", "a*b", true},
        WildcardCase{"*.key", "", false},
        WildcardCase{"\xE6\x9B\xB4*", "\xE6\x9B\xB4\xE6\x96\xB0.rar", true}));

struct CaseFoldCase {
    const char* a;
    const char* b;
    bool equal;
};

void PrintTo(const CaseFoldCase& c, std::ostream* out) {
    *out << c.a << " / " << c.b;
}

class CaseFolding : public testing::TestWithParam<CaseFoldCase> {};

TEST_P(CaseFolding, FoldsAsciiLettersOnly) {
    const CaseFoldCase& c = GetParam();
    EXPECT_EQ(platform::EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// "[" (0x5B) and "{" (0x7B) differ by the same 0x20 as a letter's two cases, and so do "@" and
// "`", but they are not letters and so stay unequal.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CaseFolding,
    testing::Values(CaseFoldCase{"Maps", "MAPS", true}, CaseFoldCase{"Save", "save", true},
                    CaseFoldCase{"Maps", "Map", false}, CaseFoldCase{"[", "{", false},
                    CaseFoldCase{"@", "`", false},
                    // Latin-1 letters in UTF-8 are not folded.
                    CaseFoldCase{"\xC3\x84", "\xC3\xA4", false}, CaseFoldCase{"", "", true}));

}  // namespace
