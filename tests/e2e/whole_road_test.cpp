// The whole update in the real wizard, driven as a person drives it: from the
// welcome page to "更新完成", the release notes and Finish.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_road.h"
#include "e2e_support.h"
#include "road_steps.h"
#include "wizard_driver.h"

namespace {

const char* const kArchives[] = {"TRV5_Maps_Y24_M07.part1.rar", "TRV5_Maps_Y24_M07.part2.rar",
                                 "TRV5_Maps_Y24_M07.part3.rar", "TRV5_Navi_Y24_M07.rar"};

class WholeRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(road_.service().running()) << road_.service().startError();
    }

    // The card holds the new image with the driver's files, no backup is
    // left, and the card image beside the program is gone.
    void ExpectUpdatedCard() {
        EXPECT_EQ(e2e::FilesOf(road_.card()), road_.CardAfterUpdate(true, true));
        EXPECT_TRUE(road_.DataEntries().empty());
        EXPECT_FALSE(std::filesystem::exists(road_.CardImageFolder()));
    }

    e2e::DemoRoad road_;
};

TEST_F(WholeRoadTest, UpdatesTheCardFromWelcomeToFinish) {
    wizarddrive::WizardDriver driver(road_.options());
    ASSERT_NO_FATAL_FAILURE(e2e::DriveWholeUpdate(driver));
    ExpectUpdatedCard();
    for (const char* name : kArchives) {
        EXPECT_EQ(road_.service().Stats(name).completed, 1u) << name;
    }
}

// The extraction of a small update ends before the page has been drawn
// once; its picture is still taken, in its place on the road, and a picture
// asked for between the automatic ones takes the next number.
TEST_F(WholeRoadTest, PicturesEveryPageAndBoxOfTheRoadInRoadOrder) {
    const std::string pictures = road_.options().workFolder + "/pictures";
    std::vector<wizarddrive::Shown> history;
    wizarddrive::WizardDriver driver(road_.options());
    ASSERT_NO_FATAL_FAILURE(e2e::DriveWholeUpdate(driver, pictures, &history));
    const std::vector<std::string> expected = {"01-page1.png", "02-page2.png",  "03-page3.png",
                                               "04-page4.png", "05-page6.png",  "06-page7.png",
                                               "07-page8.png", "08-page11.png", "09-page13.png",
                                               "10-box.png",   "12-page10.png"};
    ASSERT_EQ(history.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(history[i].picture, pictures + "/" + expected[i]) << i;
    }
    EXPECT_EQ(history[9].text, "更新完成");
    EXPECT_EQ(e2e::EntriesOf(pictures), [&] {
        std::vector<std::string> files = expected;
        files.insert(files.begin() + 10, "11-page13-done.png");
        return files;
    }());
    for (const std::string& name : e2e::EntriesOf(pictures)) {
        EXPECT_EQ(e2e::ReadFile(pictures + "/" + name).compare(0, 8, "\x89PNG\r\n\x1a\n"), 0)
            << name;
    }
}

}  // namespace
