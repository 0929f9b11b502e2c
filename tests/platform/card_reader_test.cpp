// A removable drive whose folder does not exist is a card reader without a
// card: its letter is there, nothing on it can be reached until the card is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/removable_drives.h"
#include "platform/win_error.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

using platform::DriveKind;

// Every operation a page uses on a drive, answered as a Windows error code.
struct DriveAnswers {
    // Each field holds the Windows error code returned by one drive operation in AskDrive.
    uint32_t diskSpace = 0;
    uint32_t attributesError = 0;
    uint32_t createFolder = 0;
    uint32_t findFiles = 0;
};

DriveAnswers AskDrive(char letter) {
    const std::string root = std::string(1, letter) + ":\\";
    DriveAnswers answers;
    platform::DiskSpace space;
    answers.diskSpace = platform::GetDiskFreeSpace(root, space);
    platform::GetFileAttributes(root + "ProductID.txt", &answers.attributesError);
    answers.createFolder = platform::CreateFolder(root + ".qvaTestDir");
    std::vector<platform::FindData> entries;
    answers.findFiles = platform::FindFiles(root + "*", entries);
    return answers;
}

// Reads the drive list in the Windows layout, where each entry takes four bytes (letter, colon,
// backslash, NUL). For "E:\\\0Q:\\\0", the letter is checked at 0 and then at 4; a 256-byte buffer
// holds up to 64 drives.
bool Listed(char letter) {
    char buffer[256] = {};
    const uint32_t length = platform::GetLogicalDriveStrings(sizeof buffer, buffer);
    for (uint32_t at = 0; at < length; at += 4) {
        if (buffer[at] == letter) {
            return true;
        }
    }
    return false;
}

TEST(CardReader, WithoutACardTheDriveIsThereButNotReady) {
    TestFolder folder;
    const std::string card = folder.path() + "/card";
    // The card folder is never created, so Q is a removable drive whose folder is missing.
    ScopedDrive reader('Q', card, DriveKind::Removable);

    EXPECT_TRUE(Listed('Q'));
    EXPECT_EQ(platform::GetDriveType("Q:\\"), platform::kDriveRemovable);
    const DriveAnswers answers = AskDrive('Q');
    EXPECT_EQ(answers.diskSpace, platform::kErrorNotReady);
    EXPECT_EQ(answers.attributesError, platform::kErrorNotReady);
    EXPECT_EQ(answers.createFolder, platform::kErrorNotReady);
    EXPECT_EQ(answers.findFiles, platform::kErrorNotReady);
    // Not even CreateFolder may bring the card folder into being, because that would look like a
    // card had been put in.
    EXPECT_FALSE(std::filesystem::exists(card)) << "nothing may be made for a missing card";
}

TEST(CardReader, ACardPutInIsReadyAtOnce) {
    TestFolder folder;
    const std::string card = folder.path() + "/card";
    ScopedDrive reader('Q', card, DriveKind::Removable);
    ASSERT_EQ(AskDrive('Q').diskSpace, platform::kErrorNotReady);

    // Writing card/ProductID.txt creates the card folder, which is what putting in a card looks
    // like to the drive.
    folder.WriteFile("card/ProductID.txt", "TRV5\n");

    const DriveAnswers answers = AskDrive('Q');
    EXPECT_EQ(answers.diskSpace, platform::kErrorSuccess);
    EXPECT_EQ(answers.attributesError, platform::kErrorSuccess);
    EXPECT_EQ(answers.createFolder, platform::kErrorSuccess);
    EXPECT_EQ(answers.findFiles, platform::kErrorSuccess);
}

// A fixed drive with a missing folder must give an error other than not-ready, and creating a
// folder on it reports path not found.
TEST(CardReader, AFixedDriveWithoutItsFolderIsNoEmptyReader) {
    TestFolder folder;
    ScopedDrive disk('Q', folder.path() + "/gone", DriveKind::Fixed);

    const DriveAnswers answers = AskDrive('Q');
    EXPECT_NE(answers.diskSpace, platform::kErrorSuccess);
    EXPECT_NE(answers.diskSpace, platform::kErrorNotReady);
    EXPECT_EQ(answers.createFolder, platform::kErrorPathNotFound);
}

}  // namespace
