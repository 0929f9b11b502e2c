// The space check before an install: the arithmetic, the measurement with
// the delete walk's rules, and the message.
#include "install/card_space_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "install/copy_script_names.h"
#include "install_test_support.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

// Pairs one CardSpace figure with the expected verdict; the braces in the cases below list free,
// removable, replaced, image and put-back bytes in that order, as the sums traced in the cases
// show.
struct HoldsCase : NamedCase {
    CardSpace space;
    bool holds;
};

class CardHolds : public testing::TestWithParam<HoldsCase> {};

// The verdict is true when free plus removable plus replaced bytes reach the image plus the
// put-back bytes: OneByteShort has 99 + 0 + 0 against 100 and fails, while AllThreeShort has 40 +
// 30 + 29 = 99 against 100 and fails too.
TEST_P(CardHolds, WhenFreeRemovableAndReplacedCoverTheImageAndTheUserFiles) {
    EXPECT_EQ(CardHoldsImage(GetParam().space), GetParam().holds);
}

// UserFilesGoingBackTakeTheirRoom has 40 + 60 = 100 of room against 100 + 1 needed, so it fails,
// and one more free byte in the next case makes it hold; HugeFiguresDoNotWrap has a true room sum
// beyond 64 bits and still expects true.
INSTANTIATE_TEST_SUITE_P(
    Sums, CardHolds,
    testing::Values(HoldsCase{"EmptyImage", {0, 0, 0, 0}, true},
                    HoldsCase{"FreeAlone", {100, 0, 0, 100}, true},
                    HoldsCase{"OneByteShort", {99, 0, 0, 100}, false},
                    HoldsCase{"OldDataMakesRoom", {40, 60, 0, 100}, true},
                    HoldsCase{"ReplacedFilesMakeRoom", {40, 30, 30, 100}, true},
                    HoldsCase{"AllThreeShort", {40, 30, 29, 100}, false},
                    HoldsCase{
                        "HugeFiguresDoNotWrap", {UINT64_MAX, UINT64_MAX, 1, UINT64_MAX}, true},
                    HoldsCase{"HugeImage", {1ull << 40, 0, 0, UINT64_MAX}, false},
                    HoldsCase{"UserFilesGoingBackTakeTheirRoom", {40, 60, 0, 100, 1}, false},
                    HoldsCase{"RoomForImageAndUserFiles", {41, 60, 0, 100, 1}, true},
                    HoldsCase{"UserFilesLargerThanAllRoom", {10, 0, 0, 0, 11}, false}),
    CaseName());

// S: holds the card image.
class CardSpaceMeasure : public CopyScene {};

// The navi folder is \KT_Way and its Sounds folder is spared, so removable is old.hdr (1000) plus
// the apk (40); the spared camera file (200) and the root ProductID.txt (5) are replaced by the
// image's files of those names, while own.wav and song.mp3 count nowhere.
TEST_F(CardSpaceMeasure, CountsWhatTheDeleteLineRemovesAndWhatTheImageReplaces) {
    WriteTree(card.path(), {{"KT_Way/Maps/old.hdr", std::string(1000, 'o')},
                            {"KT_Way/Sounds/SpeedCamera1.wav", std::string(200, 's')},
                            {"KT_Way/Sounds/own.wav", std::string(30, 'w')},
                            {"app/nav.apk", std::string(40, 'a')},
                            {"music/song.mp3", std::string(7, 'm')},
                            {"ProductID.txt", std::string(5, 'p')}});
    WriteTree(source.path(), {{"KT_Way/Maps/new.hdr", std::string(1500, 'n')},
                              {"KT_Way/Sounds/SpeedCamera1.wav", std::string(210, 's')},
                              {"ProductID.txt", std::string(5, 'p')}});

    // The image size 1715 passed here is the sum of the source files: 1500 + 210 + 5.
    const CardSpace space = MeasureCardSpace(engine, "E:\\\\", "S:\\", "\\KT_Way", 1715);

    EXPECT_EQ(space.removableBytes, 1040u) << "old.hdr and nav.apk";
    // Replaced bytes are the card file's size, 200, not the image's 210.
    EXPECT_EQ(space.replacedBytes, 205u) << "the sound folder's camera file and ProductID.txt";
    EXPECT_EQ(space.imageBytes, 1715u);
    // Free space comes from the host file system, so only a nonzero figure is checked.
    EXPECT_GT(space.freeBytes, 0u);
}

// The user's files go back after the copy: each needs the room by which it
// is larger than the image's file at its place, whether the delete line
// removes it or the image replaces it.
TEST_F(CardSpaceMeasure, CountsWhatTheUserFilesNeedWhenTheyGoBack) {
    WriteTree(card.path(), {{"KT_Way/Save/QVAPOI17.dat", std::string(300, 'p')},
                            {"KT_Way/Save/Recent17.dat", std::string(50, 'r')},
                            {"KT_Way/Sounds/SpeedCamera1.wav", std::string(70, 's')},
                            {"KT_Way/MGpsInfo.inf", std::string(20, 'm')},
                            {"KT_Way/Maps/old.hdr", std::string(1000, 'o')}});
    WriteTree(source.path(), {{"KT_Way/Save/QVAPOI17.dat", std::string(100, 'i')},
                              {"KT_Way/Save/Recent17.dat", std::string(80, 'i')},
                              {"KT_Way/Sounds/SpeedCamera1.wav", std::string(60, 'i')}});
    // Put-back paths are the card's Linux paths, not drive-letter paths.
    const std::set<std::string> putBack = {
        card.path() + "/KT_Way/Save/QVAPOI17.dat", card.path() + "/KT_Way/Save/Recent17.dat",
        card.path() + "/KT_Way/Sounds/SpeedCamera1.wav", card.path() + "/KT_Way/MGpsInfo.inf"};

    // The image size 240 is 100 + 80 + 60 of the source files.
    const CardSurvey survey = SurveyCard(engine, "E:\\\\", "S:\\", "\\KT_Way", 240, putBack);

    // 200 beyond the image's POI file, none for the smaller recent file, 10
    // beyond the image's camera file in the spared sound folder, 20 for the
    // calibration file the image does not have.
    EXPECT_EQ(survey.space.putBackBytes, 230u);
    // The two Save files, MGpsInfo.inf and old.hdr are all removed by the delete line: 300 + 50 +
    // 20 + 1000 = 1370; the camera file in the spared sound folder is not among them.
    EXPECT_EQ(survey.space.removableBytes, 1370u);
    // Only the spared camera file (70) counts as replaced; the Save files the image also holds are
    // already in the removable figure and are not counted a second time.
    EXPECT_EQ(survey.space.replacedBytes, 70u);
    std::vector<std::string> removed;
    // Each removed file carries its path relative to the card root, with backslashes, in the order
    // the expected vector fixes.
    for (const RemovedFile& file : survey.removed) {
        removed.push_back(file.relative);
    }
    EXPECT_EQ(removed, (std::vector<std::string>{"KT_Way\\Maps\\old.hdr", "KT_Way\\MGpsInfo.inf",
                                                 "KT_Way\\Save\\QVAPOI17.dat",
                                                 "KT_Way\\Save\\Recent17.dat"}));
}

// An empty navi folder lets the delete walk take everything, but the engine's leftover file filter
// still holds back b.keep, so only a.dat's 10 bytes are removable; an image of size 0 replaces
// nothing.
TEST_F(CardSpaceMeasure, FollowsTheDeleteWalksFileLists) {
    WriteTree(card.path(), {{"a.dat", std::string(10, 'a')}, {"b.keep", std::string(20, 'b')}});
    // A previous command's file filter stays in force for DeleteAllFiles.
    engine.ExcludedFilePatterns = {"*.keep"};

    const CardSpace space = MeasureCardSpace(engine, "E:\\\\", "S:\\", "", 0);

    EXPECT_EQ(space.removableBytes, 10u);
    EXPECT_EQ(space.replacedBytes, 0u);
}

TEST(CardSpaceMessage, NamesBothSizes) {
    // Bytes are grouped in threes with commas and megabytes carry one decimal: 1234567 / 1048576
    // is about 1.18, shown as 1.2.
    EXPECT_EQ(ByteSizeText(1234567), "1,234,567 位元組 (1.2 MB)");
    EXPECT_EQ(ByteSizeText(0), "0 位元組 (0.0 MB)");
    // The message gives the image size, 3 << 20 = 3,145,728, against free plus removable, 2 << 20
    // = 2,097,152; replaced is zero here.
    const CardSpace space{1 << 20, 1 << 20, 0, 3 << 20};
    EXPECT_EQ(CardTooSmallText(space),
              "儲存卡空間不足，無法安裝更新資料。\n更新資料需要 3,145,728 位元組 (3.0 MB)，"
              "儲存卡可用的空間(含即將刪除的舊導航資料)只有 2,097,152 位元組 (2.0 MB)。\n"
              "請清出儲存卡的空間或改用容量較大的儲存卡後，再重試一次。");
}

}  // namespace
