// Where the wizard keeps its files: the layout decision, the per-user folders
// and the check made at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/app_folders.h"
#include "app/startup.h"
#include "app/wizard_state.h"
#include "platform/paths.h"
#include "support/named_case.h"
#include "support/scoped_environment.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// One row of the layout table. The name becomes the test suffix through CaseName, the inputs go to
// DecideLayout unchanged, and expected is the layout it must return.
struct LayoutCase {
    const char* name;
    LayoutInputs inputs;
    ProgramLayout expected;
};

class LayoutDecision : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutDecision, FollowsWhereTheProgramLiesAndTheMarker) {
    EXPECT_EQ(DecideLayout(GetParam().inputs), GetParam().expected);
}

// The rows pin one rule. A program directly in the install bin folder is Installed whatever the
// marker says, even when that folder is given with a trailing slash. Anywhere else the marker
// alone decides, and a subfolder of the bin folder does not count as the bin folder itself.
INSTANTIATE_TEST_SUITE_P(
    Programs, LayoutDecision,
    testing::Values(LayoutCase{.name = "InstalledInThePrefixBinFolder",
                               .inputs = {.programFile = "/usr/bin/quorva-wizard",
                                          .portableMarker = false,
                                          .installBinFolder = "/usr/bin"},
                               .expected = ProgramLayout::Installed},
                    // A stray marker in /usr/bin must not make root's wizard fill /usr/bin.
                    LayoutCase{.name = "PrefixBinFolderWinsOverAMarker",
                               .inputs = {.programFile = "/usr/bin/quorva-wizard",
                                          .portableMarker = true,
                                          .installBinFolder = "/usr/bin/"},
                               .expected = ProgramLayout::Installed},
                    LayoutCase{.name = "CopyElsewhereWithoutMarkerIsInstalled",
                               .inputs = {.programFile = "/opt/quorva/bin/quorva-wizard",
                                          .portableMarker = false,
                                          .installBinFolder = "/usr/bin"},
                               .expected = ProgramLayout::Installed},
                    LayoutCase{.name = "BuildFolderWithMarkerIsPortable",
                               .inputs = {.programFile = "/work/quorva/build/src/quorva-wizard",
                                          .portableMarker = true,
                                          .installBinFolder = "/usr/local/bin"},
                               .expected = ProgramLayout::Portable},
                    LayoutCase{.name = "CopyInTheUsersFolderWithMarkerIsPortable",
                               .inputs = {.programFile = "/home/driver/quorva/quorva-wizard",
                                          .portableMarker = true,
                                          .installBinFolder = "/usr/bin"},
                               .expected = ProgramLayout::Portable},
                    LayoutCase{.name = "SubfolderOfThePrefixBinWithMarkerIsPortable",
                               .inputs = {.programFile = "/usr/bin/x/quorva-wizard",
                                          .portableMarker = true,
                                          .installBinFolder = "/usr/bin"},
                               .expected = ProgramLayout::Portable}),
    CaseName());

TEST(LayoutDecision, TheTestProgramItselfHasNoMarkerAndCountsAsInstalled) {
    // The build writes the marker beside the wizard only; a program without
    // one is treated as installed, whatever folder it lies in.
    const LayoutInputs inputs = CurrentLayoutInputs();
    // An empty program path would make the marker and layout checks below say nothing, so the test
    // stops here instead.
    ASSERT_FALSE(inputs.programFile.empty());
    EXPECT_FALSE(inputs.portableMarker);
    EXPECT_EQ(DecideLayout(inputs), ProgramLayout::Installed);
}

TEST(LayoutDecision, TheBuiltWizardHasTheMarkerBesideIt) {
    // The built wizard's path is compiled in by the build. The marker must be a regular file in
    // the same folder as that program.
    const fs::path wizard = QUORVA_WIZARD_PATH;
    EXPECT_TRUE(fs::is_regular_file(wizard.parent_path() / kPortableMarkerName));
}

// One environment for the three user-folder functions. An empty expected text means the function
// found no folder to offer, which callers must be ready for.
struct UserFolderCase {
    const char* name;
    UserFolderInputs inputs;
    const char* cache;
    const char* data;
    const char* config;
};

class UserFolders : public testing::TestWithParam<UserFolderCase> {};

TEST_P(UserFolders, ComeFromTheXdgVariablesElseTheHomeFolder) {
    const UserFolderCase& c = GetParam();
    EXPECT_EQ(UserCacheFolder(c.inputs), c.cache);
    EXPECT_EQ(UserDataFolder(c.inputs), c.data);
    EXPECT_EQ(UserConfigFolder(c.inputs), c.config);
}

// XDG variables replace the home defaults (.cache, .local/share, .config) only when they are
// absolute paths; relative ones fall back to the home folder. The program-name folder is appended
// as the last component in every non-empty result.
INSTANTIATE_TEST_SUITE_P(Environments, UserFolders,
                         testing::Values(UserFolderCase{.name = "XdgVariablesUnset",
                                                        .inputs = {.home = "/home/driver"},
                                                        .cache = "/home/driver/.cache/quorva",
                                                        .data = "/home/driver/.local/share/quorva",
                                                        .config = "/home/driver/.config/quorva"},
                                         UserFolderCase{.name = "XdgVariablesSet",
                                                        .inputs = {.home = "/home/driver",
                                                                   .xdgCacheHome = "/fast/cache",
                                                                   .xdgDataHome = "/big/data",
                                                                   .xdgConfigHome = "/etc-user"},
                                                        .cache = "/fast/cache/quorva",
                                                        .data = "/big/data/quorva",
                                                        .config = "/etc-user/quorva"},
                                         UserFolderCase{.name = "RelativeXdgVariablesAreIgnored",
                                                        .inputs = {.home = "/home/driver",
                                                                   .xdgCacheHome = "cache",
                                                                   .xdgDataHome = "data",
                                                                   .xdgConfigHome = "config"},
                                                        .cache = "/home/driver/.cache/quorva",
                                                        .data = "/home/driver/.local/share/quorva",
                                                        .config = "/home/driver/.config/quorva"},
                                         // sudo resets HOME and drops the XDG variables: root's own
                                         // folders, never the program's folder.
                                         UserFolderCase{.name = "RootUnderSudo",
                                                        .inputs = {.home = "/root"},
                                                        .cache = "/root/.cache/quorva",
                                                        .data = "/root/.local/share/quorva",
                                                        .config = "/root/.config/quorva"},
                                         UserFolderCase{.name = "NoHomeAndNoVariables",
                                                        .inputs = {},
                                                        .cache = "",
                                                        .data = "",
                                                        .config = ""}),
                         CaseName());

// A program folder and a home folder of their own, with the environment
// pointing at the home folder and the XDG variables cleared.
class FoldersScene : public testing::Test {
  protected:
    // The two TestFolder members are declared before the ScopedEnvironment members, so home.path()
    // exists when HOME is set from it. Members are also destroyed in reverse order, so the
    // variables go before the folders. Passing std::nullopt for the three XDG variables is why the
    // tests expect the defaults under HOME.
    FoldersScene()
        : homeVariable("HOME", home.path()),
          cacheVariable("XDG_CACHE_HOME", std::nullopt),
          dataVariable("XDG_DATA_HOME", std::nullopt),
          configVariable("XDG_CONFIG_HOME", std::nullopt) {
        program.MakeFolder("bin");
        // The state holds the program folder in the converted form with a trailing backslash.
        // Expected values below are built through the same conversion, so both sides compare in
        // one form.
        state.ExeFolder = platform::ToWindowsPath(program.path() + "/bin") + "\\";
    }

    // Converts a native expected path exactly as the code under test converts its own paths.
    std::string Windows(const std::string& native) const { return platform::ToWindowsPath(native); }

    TestFolder program;
    TestFolder home;
    ScopedEnvironment homeVariable;
    ScopedEnvironment cacheVariable;
    ScopedEnvironment dataVariable;
    ScopedEnvironment configVariable;
    WizardState state;
};

// Portable: downloads go to a fixed subfolder beside the program. The backup base is the user data
// folder without the program-name folder, and the program folder is both the only package folder
// and the image parent.
TEST_F(FoldersScene, PortableCopyKeepsDownloadsBesideTheProgramAndBackupsInAppData) {
    state.Layout = ProgramLayout::Portable;
    EXPECT_EQ(DownloadFolder(state), state.ExeFolder + "更新精靈\\");
    EXPECT_EQ(BackupBaseFolder(state), Windows(home.path() + "/.local/share"));
    EXPECT_EQ(UserPackageFolders(state), std::vector<std::string>{state.ExeFolder});
    EXPECT_EQ(UserPackageImageParent(state), state.ExeFolder);
}

// The access check proves the program folder is writable. So sending files to the user's folders
// comes from the Installed layout, not from a failed write.
TEST_F(FoldersScene, InstalledProgramUsesTheUsersFoldersThoughItsOwnFolderIsWritable) {
    state.Layout = ProgramLayout::Installed;
    ASSERT_EQ(access(program.path().c_str(), W_OK), 0);
    EXPECT_EQ(DownloadFolder(state), Windows(home.path() + "/.cache/quorva") + "\\更新精靈\\");
    EXPECT_EQ(BackupBaseFolder(state), Windows(home.path() + "/.local/share/quorva"));
    EXPECT_EQ(UserPackageImageParent(state), Windows(home.path() + "/.cache/quorva") + "\\");
    // Order matters: packages are looked for beside the program first, then in the user data
    // folder.
    const std::vector<std::string> packages{state.ExeFolder,
                                            Windows(home.path() + "/.local/share/quorva") + "\\"};
    EXPECT_EQ(UserPackageFolders(state), packages);
}

// These scoped variables override the cleared ones for this test only. Cache-based results follow
// XDG_CACHE_HOME, while backups, the journal and the accepted-replies file follow XDG_DATA_HOME.
TEST_F(FoldersScene, InstalledProgramFollowsTheXdgVariables) {
    state.Layout = ProgramLayout::Installed;
    const ScopedEnvironment cache("XDG_CACHE_HOME", home.path() + "/c");
    const ScopedEnvironment data("XDG_DATA_HOME", home.path() + "/d");
    EXPECT_EQ(DownloadFolder(state), Windows(home.path() + "/c/quorva") + "\\更新精靈\\");
    EXPECT_EQ(BackupBaseFolder(state), Windows(home.path() + "/d/quorva"));
    EXPECT_EQ(UpdateJournalFolder(), Windows(home.path() + "/d/quorva/journal") + "\\");
    EXPECT_EQ(AcceptedRepliesFile(), Windows(home.path() + "/d/quorva/accepted-replies"));
}

// No layout is set, and these two functions take no state, so their place cannot depend on the
// layout.
TEST_F(FoldersScene, JournalAndAcceptedRepliesAreInTheUsersDataFolderForEitherLayout) {
    EXPECT_EQ(UpdateJournalFolder(), Windows(home.path() + "/.local/share/quorva/journal") + "\\");
    EXPECT_EQ(AcceptedRepliesFile(),
              Windows(home.path() + "/.local/share/quorva/accepted-replies"));
}

// Starting with an empty cache folder, PrepareFolders must succeed without a box and keep the
// layout it was given. It must also remove its write probe and create neither the data folder nor
// anything in the program's bin folder.
TEST_F(FoldersScene, StartupCheckShowsNoBoxAndLeavesNothingBehind) {
    home.MakeFolder(".cache/quorva");
    ScriptedMessageBoxes boxes;
    EXPECT_TRUE(PrepareFolders(state, ProgramLayout::Installed, boxes));
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(state.Layout, ProgramLayout::Installed);
    EXPECT_TRUE(fs::is_empty(home.path() + "/.cache/quorva")) << "the probe file is removed";
    EXPECT_FALSE(fs::exists(home.path() + "/.local")) << "folders are made when they are used";
    EXPECT_TRUE(fs::is_empty(program.path() + "/bin")) << "nothing beside the program";
}

// A new account has no ~/.cache yet; the download step makes only its own
// folder, so the cache folder must be there once the wizard has started.
TEST_F(FoldersScene, StartupMakesTheCacheFolderOfANewAccount) {
    // Fixes the starting point: a home with no cache folder at all.
    ASSERT_FALSE(fs::exists(home.path() + "/.cache"));
    ScriptedMessageBoxes boxes;
    EXPECT_TRUE(PrepareFolders(state, ProgramLayout::Installed, boxes));
    EXPECT_TRUE(boxes.texts().empty());
    // The start-up check itself creates the whole cache chain down to the program-name folder,
    // while the data folder still waits for first use.
    EXPECT_TRUE(fs::is_directory(home.path() + "/.cache/quorva"));
    EXPECT_TRUE(fs::is_empty(home.path() + "/.cache/quorva"));
    EXPECT_FALSE(fs::exists(home.path() + "/.local")) << "folders are made when they are used";
}

TEST_F(FoldersScene, StartupCheckNamesTheCacheFolderThatCannotBeWritten) {
    // A file where a folder belongs: even root cannot make the folder.
    home.WriteFile(".cache", "not a folder");
    ScriptedMessageBoxes boxes;
    // Gives every scripted box an answer, since a failing check shows a box that expects one.
    boxes.AnswerEveryBoxWith(kAnswerOk);
    EXPECT_FALSE(PrepareFolders(state, ProgramLayout::Installed, boxes));
    // Asserted, not expected, so that the read of the first box below cannot go past the end.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const ScriptedMessageBoxes::Box box = boxes.boxes()[0];
    EXPECT_EQ(box.icon, BoxIcon::Stop);
    // The box names the native path of the cache folder it could not make, not the converted form.
    EXPECT_NE(box.text.find(home.path() + "/.cache/quorva"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("更新精靈無法寫入"), std::string::npos) << box.text;
}

TEST_F(FoldersScene, StartupCheckOfAPortableCopyNamesItsProgramFolder) {
    // ExeFolder now points at a regular file. A Portable check, which needs the program folder,
    // must fail, and its single box must name that path in native form.
    state.ExeFolder = platform::ToWindowsPath(program.WriteFile("file", "x")) + "\\";
    ScriptedMessageBoxes boxes;
    boxes.AnswerEveryBoxWith(kAnswerOk);
    EXPECT_FALSE(PrepareFolders(state, ProgramLayout::Portable, boxes));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find(program.path() + "/file"), std::string::npos)
        << boxes.texts()[0];
}

// Runs only as root. The home folder is given to a different owner and XDG_CACHE_HOME points into
// it. CurrentUserFolderInputs must then drop both, so the cache folder chosen does not begin with
// that home. rfind with position 0 returns 0 only when the text starts with the prefix, so npos
// means it does not.
TEST_F(FoldersScene, RootWithAnotherUsersEnvironmentKeepsToItsOwnHome) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    // sudo -E: HOME and the XDG variables still name the user's folders.
    ASSERT_EQ(chown(home.path().c_str(), 4321, 4321), 0);
    const ScopedEnvironment cache("XDG_CACHE_HOME", home.path() + "/.cache");
    const UserFolderInputs inputs = CurrentUserFolderInputs();
    EXPECT_NE(inputs.home, home.path());
    EXPECT_TRUE(inputs.xdgCacheHome.empty());
    EXPECT_EQ(UserCacheFolder(inputs).rfind(home.path(), 0), std::string::npos)
        << UserCacheFolder(inputs);
}

// The counterpart of the test above: the folder root created belongs to root, so the variable is
// followed as usual.
TEST_F(FoldersScene, RootWithItsOwnHomeFollowsTheEnvironment) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    const ScopedEnvironment cache("XDG_CACHE_HOME", home.path() + "/c");
    EXPECT_EQ(UserCacheFolder(CurrentUserFolderInputs()), home.path() + "/c/quorva");
}

// The folder for the one-wizard socket.
class RuntimeFolder : public testing::Test {
  protected:
    // The mode is set with chmod after the folder is made, because chmod is not reduced by the
    // umask. Its result is not checked.
    std::string Make(const std::string& relative, mode_t mode) {
        const std::string path = folder.MakeFolder(relative);
        chmod(path.c_str(), mode);
        return path;
    }
    TestFolder folder;
};

// A 0700 folder owned by the given uid is accepted and returned unchanged.
TEST_F(RuntimeFolder, UsesAPrivateXdgRuntimeDir) {
    const std::string runtime = Make("runtime", 0700);
    EXPECT_EQ(PrivateRuntimeFolder({.home = folder.path(), .xdgRuntimeDir = runtime}, getuid()),
              runtime);
}

// A folder others can write is refused. The fallback run folder under the home cache is created
// instead, with mode exactly 0700.
TEST_F(RuntimeFolder, AFolderOthersCanWriteIsNeverUsed) {
    // As /tmp: anyone could have made the socket's name first.
    const std::string shared = Make("shared", 01777);
    const std::string chosen =
        PrivateRuntimeFolder({.home = folder.path(), .xdgRuntimeDir = shared}, getuid());
    EXPECT_EQ(chosen, folder.path() + "/.cache/quorva/run");
    struct stat info {};
    ASSERT_EQ(stat(chosen.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Passing the caller's uid plus one makes the folder belong to someone else. It is refused, and no
// fallback is made under this home either, so the result is empty.
TEST_F(RuntimeFolder, AFolderOfAnotherUserIsNeverUsed) {
    const std::string runtime = Make("runtime", 0700);
    const std::string chosen =
        PrivateRuntimeFolder({.home = folder.path(), .xdgRuntimeDir = runtime}, getuid() + 1);
    EXPECT_NE(chosen, runtime);
    EXPECT_TRUE(chosen.empty()) << "the fallback is this test's, not the other user's: " << chosen;
}

// Without a runtime folder, the fallback is created with its missing parents and mode exactly
// 0700.
TEST_F(RuntimeFolder, WithoutXdgRuntimeDirAPrivateFolderInTheCacheIsMade) {
    const std::string chosen = PrivateRuntimeFolder({.home = folder.path()}, getuid());
    EXPECT_EQ(chosen, folder.path() + "/.cache/quorva/run");
    struct stat info {};
    ASSERT_EQ(stat(chosen.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// An existing fallback with mode 0755 is reused, not replaced, and is tightened to 0700 before it
// is returned.
TEST_F(RuntimeFolder, AnOpenRunFolderInTheCacheIsClosedToOthers) {
    const std::string run = Make(".cache/quorva/run", 0755);
    EXPECT_EQ(PrivateRuntimeFolder({.home = folder.path()}, getuid()), run);
    struct stat info {};
    ASSERT_EQ(stat(run.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
