/*
 * Tests the install helpers that measure, delete and create folders and clear the read-only
 * attribute, all reached through Windows-style paths. Each test maps drive letter E: to a fresh
 * TestFolder in SetUp and removes the mapping in TearDown, so E:\x resolves to x inside that
 * folder. Files are set up with POSIX calls such as chmod, truncate and symlink, and results are
 * checked through the folder. GetFolderSize takes a wildcard pattern ending in \*.*, while
 * DeleteFolderTree and CreateParentFolders take plain folder or file paths.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "install/file_utils.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/test_folder.h"

namespace {

// Drive E: is a temporary folder for each test.
class FileUtilsTest : public ::testing::Test {
  protected:
    // SetUp runs after the member card is constructed, so its folder already exists when E: is
    // pointed at it.
    void SetUp() override { platform::SetDrive('E', card.path()); }
    void TearDown() override { platform::RemoveDrive('E'); }

    static bool IsReadOnly(const std::string& path) {
        struct stat info {};
        // True only when stat succeeds and no write bit is set for owner, group or others; a
        // missing file counts as not read-only.
        return stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
    }

    TestFolder card;
};

TEST_F(FileUtilsTest, FolderSizeCountsFilesAtAnyDepth) {
    card.WriteFile("data/five.bin", "12345");
    card.WriteFile("data/sub/three.bin", "abc");
    card.MakeFolder("data/sub/empty");
    // Sizes add up through subfolders: 5 bytes in data plus 3 in data/sub give 8, and the empty
    // folder adds nothing.
    EXPECT_EQ(GetFolderSize("E:\\data\\*.*"), 8u);
    EXPECT_EQ(GetFolderSize("E:\\data\\sub\\empty\\*.*"), 0u);
    // A folder that does not exist reports 0 rather than failing.
    EXPECT_EQ(GetFolderSize("E:\\missing\\*.*"), 0u);
}

TEST_F(FileUtilsTest, FolderSizeIsSixtyFourBit) {
    const std::string big = card.WriteFile("big/sparse.bin", "");
    // truncate grows the empty file to 5 << 30 = 5368709120 bytes without writing any data, which
    // is more than 32 bits can hold.
    ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);
    card.WriteFile("big/small.bin", "xy");
    // The expected 5368709122 matches only if the sum is kept in 64 bits the whole way.
    EXPECT_EQ(GetFolderSize("E:\\big\\*.*"), (5ULL << 30) + 2);
}

TEST_F(FileUtilsTest, DeleteFolderTreeRemovesReadOnlyEntries) {
    const std::string locked = card.WriteFile("tree/a/locked.dat", "x");
    card.WriteFile("tree/b/c/d.txt", "y");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    // Without write permission on tree/a, POSIX refuses to unlink its entries, so the delete has
    // to restore write access before removing them.
    ASSERT_EQ(chmod((card.path() + "/tree/a").c_str(), 0555), 0);
    for (const char* form : {"E:\\tree"}) {
        DeleteFolderTree(form);
    }
    EXPECT_FALSE(card.Exists("tree"));
}

TEST_F(FileUtilsTest, DeleteFolderTreeAcceptsAFinalBackslash) {
    card.WriteFile("tree/x.txt", "x");
    card.WriteFile("other/keep.txt", "k");
    // The trailing backslash must still name tree itself, and the sibling folder other must
    // survive.
    DeleteFolderTree("E:\\tree\\");
    EXPECT_FALSE(card.Exists("tree"));
    EXPECT_TRUE(card.Exists("other/keep.txt"));
}

TEST_F(FileUtilsTest, DeleteFolderTreeOfAMissingFolderDoesNothing) {
    card.WriteFile("keep.txt", "k");
    DeleteFolderTree("E:\\missing");
    EXPECT_TRUE(card.Exists("keep.txt"));
}

TEST_F(FileUtilsTest, LinkedFoldersAreNeitherCountedNorEmptied) {
    card.WriteFile("outside/precious.dat", "keep me");
    card.WriteFile("tree/own.bin", "1234");
    // tree/link points at a folder outside the tree whose file must survive the delete.
    ASSERT_EQ(symlink((card.path() + "/outside").c_str(), (card.path() + "/tree/link").c_str()), 0);
    // A link back to the tree's own top would never end if it were followed.
    ASSERT_EQ(symlink((card.path() + "/tree").c_str(), (card.path() + "/tree/loop").c_str()), 0);
    // Only own.bin's 4 bytes count: neither link is descended into, so the 7 bytes of precious.dat
    // and the loop back to tree are left out.
    EXPECT_EQ(GetFolderSize("E:\\tree\\*.*"), 4u);
    DeleteFolderTree("E:\\tree");
    EXPECT_FALSE(card.Exists("tree"));
    // The link itself goes away with the tree, but the file it pointed to keeps its content.
    EXPECT_EQ(card.ReadFile("outside/precious.dat"), "keep me");
}

TEST_F(FileUtilsTest, CreateParentFoldersBuildsOutermostFirst) {
    EXPECT_TRUE(CreateParentFolders("E:\\one\\two\\three\\file.dat"));
    EXPECT_TRUE(card.Exists("one/two/three"));
    // Every part before the last backslash becomes a folder; the final part is not created.
    EXPECT_FALSE(card.Exists("one/two/three/file.dat"));
    // A second call finds everything there.
    EXPECT_TRUE(CreateParentFolders("E:\\one\\two\\three\\file.dat"));
}

struct ParentCase {
    const char* path;
    bool result;
    const char* expectedFolder;  // relative to the card, "" when nothing is expected
};

class CreateParentFoldersTest : public FileUtilsTest,
                                public ::testing::WithParamInterface<ParentCase> {};

TEST_P(CreateParentFoldersTest, CreatesTheFoldersOnThePath) {
    const ParentCase& c = GetParam();
    EXPECT_EQ(CreateParentFolders(c.path), c.result);
    // An empty expectedFolder means only the return value is checked.
    if (c.expectedFolder[0] != '\0') {
        EXPECT_TRUE(card.Exists(c.expectedFolder)) << c.expectedFolder;
    }
}

// A trailing backslash makes the last part a folder and a doubled backslash still gives a/b. A
// name directly in the root, or one with no backslash, has no folder to create and succeeds, while
// an unmapped drive letter fails.
INSTANTIATE_TEST_SUITE_P(Paths, CreateParentFoldersTest,
                         ::testing::Values(ParentCase{"E:\\folder\\", true, "folder"},
                                           ParentCase{"E:\\a\\\\b\\c.txt", true, "a/b"},
                                           ParentCase{"E:\\file.txt", true, ""},
                                           ParentCase{"file-without-backslash", true, ""},
                                           ParentCase{"Q:\\unmapped\\file.txt", false, ""}));

TEST_F(FileUtilsTest, CreateParentFoldersFailsUnderAFile) {
    card.WriteFile("blocker", "I am a file");
    // A plain file named blocker stands where a folder is needed, so creating a folder inside it
    // fails.
    EXPECT_FALSE(CreateParentFolders("E:\\blocker\\inside\\file.txt"));
}

TEST_F(FileUtilsTest, ClearReadOnlyKeepsTheOtherAttributes) {
    const std::string hidden = card.WriteFile(".hidden.dat", "h");
    ASSERT_EQ(chmod(hidden.c_str(), 0444), 0);
    // The test expects the dotted name to report as hidden, and clearing the read-only bit must
    // leave that bit set.
    ClearReadOnly("E:\\.hidden.dat");
    const uint32_t attributes = platform::GetFileAttributes("E:\\.hidden.dat");
    EXPECT_EQ(attributes & platform::kAttributeReadOnly, 0u);
    EXPECT_NE(attributes & platform::kAttributeHidden, 0u);
    // The change has to reach the real POSIX mode, not only the attributes reported for the file.
    EXPECT_FALSE(IsReadOnly(hidden));
    ClearReadOnly("E:\\missing.dat");  // nothing to do, nothing breaks
    EXPECT_FALSE(card.Exists("missing.dat"));
}

}  // namespace
