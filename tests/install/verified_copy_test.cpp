// One of the driver's files copied by temporary and rename and compared by
// content: links are never followed on either end, a folder in the way is
// refused and nothing half-written is left. (A card pulled during the
// put-back: put_back_faults_test.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

#include "install/card_volume.h"
#include "install/verified_copy.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

// What lies at the target path before the copy starts.
enum class InTheWay { Nothing, OldFile, ReadOnlyOldFile, LinkToPcFile, Folder };

// sourceIsLink turns the source into a link to a PC file; succeeds is the expected outcome of the
// copy.
struct CopyCase {
    const char* name;
    InTheWay target;
    bool sourceIsLink;
    bool succeeds;
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class VerifiedCopyCases : public testing::TestWithParam<CopyCase> {};

// Each case copies a saved file from drive P: to the card's Save folder and checks the result,
// that the PC's file behind any link is unchanged and that no temporary is left.
TEST_P(VerifiedCopyCases, PutsTheSavedBytesInPlaceWithoutFollowingLinks) {
    const CopyCase& c = GetParam();
    TestFolder folder;
    const std::string saved(70000, 's');  // over one read block
    folder.WriteFile("pc/saved.dat", saved);
    folder.WriteFile("pc/outside.txt", "the PC's own file");
    folder.MakeFolder("card/Save");
    const std::string target = folder.path() + "/card/Save/QVAPOI17.dat";
    switch (c.target) {
        case InTheWay::Nothing:
            break;
        case InTheWay::OldFile:
            folder.WriteFile("card/Save/QVAPOI17.dat", "factory copy");
            break;
        case InTheWay::ReadOnlyOldFile:
            folder.WriteFile("card/Save/QVAPOI17.dat", "factory copy");
            // A read-only old file is still replaced, since replacing a directory entry by rename
            // needs only a writable folder.
            chmod(target.c_str(), 0444);
            break;
        case InTheWay::LinkToPcFile:
            // The link must be replaced by a regular file, and the PC file it points at must keep
            // its text.
            ASSERT_EQ(symlink((folder.path() + "/pc/outside.txt").c_str(), target.c_str()), 0);
            break;
        case InTheWay::Folder:
            // A folder with the file's name must make the copy fail.
            folder.MakeFolder("card/Save/QVAPOI17.dat");
            break;
    }
    std::string from = "P:\\saved.dat";
    if (c.sourceIsLink) {
        // A source link is refused even though it points at a readable file.
        ASSERT_EQ(symlink((folder.path() + "/pc/outside.txt").c_str(),
                          (folder.path() + "/pc/link.dat").c_str()),
                  0);
        from = "P:\\link.dat";
    }
    // Both drive mappings last until the end of the test.
    ScopedDrive pc('P', folder.path() + "/pc", platform::DriveKind::Fixed);
    ScopedDrive card('E', folder.path() + "/card");
    CardVolume volume;
    // copy.card is given a volume remembered from E:\; the second test copies without one.
    ASSERT_TRUE(volume.Remember("E:\\"));
    VerifiedCopy copy;
    copy.card = &volume;

    // An empty optional means the copy succeeded; otherwise FileFailure says why.
    const std::optional<FileFailure> failure = copy(from, "E:\\Save\\QVAPOI17.dat");

    EXPECT_EQ(!failure.has_value(), c.succeeds);
    if (c.succeeds) {
        EXPECT_EQ(folder.ReadFile("card/Save/QVAPOI17.dat"), saved);
        struct stat info {};
        // lstat does not follow links, so S_ISREG proves the target itself is now a regular file.
        ASSERT_EQ(lstat(target.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link itself is replaced";
    }
    EXPECT_EQ(folder.ReadFile("pc/outside.txt"), "the PC's own file")
        << "nothing is written through a link";
    // The temporary is the target name plus ".qvtmp" and must be gone whether the copy succeeded
    // or failed.
    EXPECT_FALSE(folder.Exists("card/Save/QVAPOI17.dat.qvtmp")) << "no temporary is left";
}

INSTANTIATE_TEST_SUITE_P(Targets, VerifiedCopyCases,
                         testing::Values(CopyCase{.name = "IntoAnEmptyPlace",
                                                  .target = InTheWay::Nothing,
                                                  .sourceIsLink = false,
                                                  .succeeds = true},
                                         CopyCase{.name = "OverTheFactoryCopy",
                                                  .target = InTheWay::OldFile,
                                                  .sourceIsLink = false,
                                                  .succeeds = true},
                                         CopyCase{.name = "OverAReadOnlyFactoryCopy",
                                                  .target = InTheWay::ReadOnlyOldFile,
                                                  .sourceIsLink = false,
                                                  .succeeds = true},
                                         CopyCase{.name = "OverALinkToAFileOfThePc",
                                                  .target = InTheWay::LinkToPcFile,
                                                  .sourceIsLink = false,
                                                  .succeeds = true},
                                         CopyCase{.name = "NeverOverAFolder",
                                                  .target = InTheWay::Folder,
                                                  .sourceIsLink = false,
                                                  .succeeds = false},
                                         CopyCase{.name = "NeverFromALink",
                                                  .target = InTheWay::OldFile,
                                                  .sourceIsLink = true,
                                                  .succeeds = false}),
                         CaseName());

// The placed hook runs once the file is on the card; overwriting it there makes the read-back
// differ from the source.
TEST(VerifiedCopy, ReportsACopyThatReadsBackDifferentlyAndKeepsTheOriginal) {
    TestFolder folder;
    folder.WriteFile("pc/saved.dat", "the driver's favourites");
    folder.MakeFolder("card");
    ScopedDrive pc('P', folder.path() + "/pc", platform::DriveKind::Fixed);
    ScopedDrive card('E', folder.path() + "/card");
    VerifiedCopy copy;
    // A card that stores other bytes than it was given.
    copy.placed = [&](const std::string&) {
        // Same length as the source, differing only in its last byte.
        folder.WriteFile("card/QVAPOI17.dat", "the driver's favouriteZ");
    };

    const std::optional<FileFailure> failure = copy("P:\\saved.dat", "E:\\QVAPOI17.dat");

    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contentDiffers);
    // The source file on the PC keeps its original text.
    EXPECT_EQ(folder.ReadFile("pc/saved.dat"), "the driver's favourites");
}

}  // namespace
