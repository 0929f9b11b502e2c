/*
 * Tests the startup helpers that fill WizardState: SetExeFolder splits the module path into folder
 * and base name, ApplyStartupDefaults sets the starting values, and ReleaseLists empties the lists
 * the state owns at exit.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "app/wizard_state.h"

namespace {

struct ExeCase {
    const char* module;
    const char* folder;
    const char* baseName;
};

class ExeFolderTest : public ::testing::TestWithParam<ExeCase> {};

TEST_P(ExeFolderTest, SplitsTheModuleName) {
    WizardState state;
    // The split is at the last backslash: the folder keeps that backslash and the base name is
    // what follows it.
    SetExeFolder(state, GetParam().module);
    EXPECT_EQ(state.ExeFolder, GetParam().folder);
    EXPECT_EQ(state.ExeBaseName, GetParam().baseName);
}

// A trailing .exe is dropped in any letter case, while a name without one stays whole. With no
// backslash the whole string goes to the folder and the base name is empty.
INSTANTIATE_TEST_SUITE_P(
    ModuleNames, ExeFolderTest,
    ::testing::Values(ExeCase{"Z:\\opt\\quorva\\bin\\quorva-wizard", "Z:\\opt\\quorva\\bin\\",
                              "quorva-wizard"},
                      ExeCase{"C:\\Tools\\Updater.exe", "C:\\Tools\\", "Updater"},
                      ExeCase{"C:\\Tools\\UPDATER.EXE", "C:\\Tools\\", "UPDATER"},
                      ExeCase{"Z:\\quorva", "Z:\\", "quorva"},
                      ExeCase{"no-backslash-at-all", "no-backslash-at-all", ""}));

TEST(WizardState, StartsWithTheDocumentedValues) {
    WizardState state;
    ApplyStartupDefaults(state);
    EXPECT_EQ(state.SDCardFolder, "SDCard");
    EXPECT_EQ(state.KeepMyPoi, 1);
    EXPECT_EQ(state.KeepRecent, 1);
    EXPECT_EQ(state.SelectedModelIndex, -1);
    EXPECT_EQ(state.ConfirmExit.load(), 1);
    EXPECT_EQ(state.CardMapDate, 0);
    EXPECT_EQ(state.FailReason, 0);
    // The worker thread and the three events start unset, and every string list starts empty.
    EXPECT_FALSE(state.WorkerThread);
    EXPECT_FALSE(state.CancelEvent);
    EXPECT_FALSE(state.WorkerDoneEvent);
    EXPECT_FALSE(state.CopyStopEvent);
    EXPECT_TRUE(state.UpdateType.empty());
    EXPECT_TRUE(state.PlatformString.empty());
    EXPECT_TRUE(state.ProductString.empty());
    EXPECT_TRUE(state.VersionString.empty());
}

TEST(WizardState, StartupKeepsAnSDCardFolderAlreadySet) {
    WizardState state;
    state.SDCardFolder = "Image";
    // An SDCardFolder set before startup survives ApplyStartupDefaults.
    ApplyStartupDefaults(state);
    EXPECT_EQ(state.SDCardFolder, "Image");
}

TEST(WizardState, ExitEmptiesTheOwnedLists) {
    WizardState state;
    state.VersionString = {{"a", "b"}, {"c"}};
    state.ProductString = {"p"};
    state.ModelList.push_back(tagModel{"B", 1, "M", 2});
    state.UpdateFileUris = {"u"};
    state.UpdateFileHashes = {"h"};
    state.SrcFileNames = {"kept"};
    ReleaseLists(state);
    EXPECT_TRUE(state.VersionString.empty());
    EXPECT_TRUE(state.ProductString.empty());
    EXPECT_TRUE(state.ModelList.empty());
    EXPECT_TRUE(state.UpdateFileUris.empty());
    EXPECT_TRUE(state.UpdateFileHashes.empty());
    // SrcFileNames is not among the lists emptied at exit.
    EXPECT_EQ(state.SrcFileNames.size(), 1u);
}

}  // namespace
