/*
 * Tests how the card page finds removable drives, labels them, checks that a card can be written,
 * and picks the next wizard page. Drives are simulated through platform::SetDrive, which maps a
 * letter to a test folder with a drive kind. Tests that map drives reset the map before and after,
 * so letters do not leak between tests. SurveyDrives yields tagDrvInfo rows whose Label is built
 * by FormatDriveLabel and read back by DriveRootFromLabel. CardPageNext takes those rows, the
 * checked index and a version-query callback.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/page_table.h"
#include "card/drive_survey.h"
#include "platform/drive_map.h"
#include "platform/removable_drives.h"
#include "platform/win_error.h"
#include "support/test_folder.h"

namespace {

TEST(DriveLabel, ShowsTheTotalCapacityInGigabytes) {
    // Capacity is the byte count divided by 2^30, shown with two decimals: 8010072064 / 1073741824
    // = 7.4599..., shown as 7.46.
    EXPECT_EQ(FormatDriveLabel("E:", 8010072064ULL), "E:\\ [卸除式存放裝置]    儲存卡容量: 7.46Gb");
    EXPECT_EQ(FormatDriveLabel("F:", 31914983424ULL),
              "F:\\ [卸除式存放裝置]    儲存卡容量: 29.72Gb");
    // Zero bytes still prints 0.00Gb rather than leaving the capacity out.
    EXPECT_EQ(FormatDriveLabel("G:", 0), "G:\\ [卸除式存放裝置]    儲存卡容量: 0.00Gb");
    // DriveRootFromLabel reduces a label back to the letter and colon, whatever the capacity.
    EXPECT_EQ(DriveRootFromLabel(FormatDriveLabel("E:", 1ULL << 30)), "E:");
}

TEST(DriveLabel, ShowsTheVolumeLabelInsideTheBrackets) {
    const std::string label = FormatDriveLabel("E:", 8010072064ULL, "NAVI CARD");
    // A volume label goes inside the brackets after a full-width colon, and the root still reads
    // back unchanged.
    EXPECT_EQ(label, "E:\\ [卸除式存放裝置：NAVI CARD]    儲存卡容量: 7.46Gb");
    EXPECT_EQ(DriveRootFromLabel(label), "E:");
}

class DriveSurveyTest : public ::testing::Test {
  protected:
    // Resetting in both SetUp and TearDown keeps letters mapped by other tests out of these tests,
    // and keeps these tests' letters from leaking out.
    void SetUp() override { platform::ResetDrives(); }
    void TearDown() override { platform::ResetDrives(); }
    // The fixed C: below reuses cardE's folder, so only its drive kind keeps it out of the survey.
    TestFolder cardE;
    TestFolder cardF;
};

TEST_F(DriveSurveyTest, ListsRemovableDrivesInLetterOrder) {
    // F is mapped before E, yet the result comes back in letter order.
    platform::SetDrive('F', cardF.path(), platform::DriveKind::Removable);
    platform::SetDrive('C', cardE.path(), platform::DriveKind::Fixed);
    platform::SetDrive('E', cardE.path(), platform::DriveKind::Removable);
    const std::vector<tagDrvInfo> drives = SurveyDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(DriveRootFromLabel(drives[0].Label), "E:");
    EXPECT_EQ(DriveRootFromLabel(drives[1].Label), "F:");
    // The tag is where the name stands in the raw list "C:\ E:\ F:\ Z:\".
    EXPECT_EQ(drives[0].Tag, 4);
    EXPECT_EQ(drives[1].Tag, 8);
}

TEST_F(DriveSurveyTest, FixedDisksOnlyListNothing) {
    platform::SetDrive('C', cardE.path(), platform::DriveKind::Fixed);
    // A fixed disk alone gives an empty list, not an error.
    EXPECT_TRUE(SurveyDrives().empty());
}

TEST_F(DriveSurveyTest, DriveWithoutMediumIsNotListed) {
    // Mapping E: to a folder that does not exist makes it a removable drive without a medium, and
    // the survey drops it.
    platform::SetDrive('E', cardE.path() + "/no-medium", platform::DriveKind::Removable);
    platform::SetDrive('F', cardF.path(), platform::DriveKind::Removable);
    const std::vector<tagDrvInfo> drives = SurveyDrives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(DriveRootFromLabel(drives[0].Label), "F:");
}

// Keeps only devices whose name starts with /dev/sd. An rfind from position 0 can only match at
// the start, so /dev/vda and proc are rejected.
bool AcceptSdDevices(const std::string& device) {
    return device.rfind("/dev/sd", 0) == 0;
}

TEST(RemovableMounts, KeepsRemovableDisksInMountPointOrder) {
    const std::string table =
        "/dev/vda / ext4 rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sdc1 /media/user/Zeta vfat rw 0 0\n"
        "/dev/sdb1 /media/user/MY\\040CARD vfat rw 0 0\n"
        "/dev/sdb1 /media/user/MY\\040CARD vfat rw 0 0\n"
        "garbage\n";
    const auto mounts = platform::ParseRemovableMounts(table, AcceptSdDevices);
    // The repeated sdb1 line is kept once and the malformed line is skipped. The \040 escape
    // becomes a space, and rows sort by mount point, so MY CARD comes before Zeta.
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].mountPoint, "/media/user/MY CARD");
    EXPECT_EQ(mounts[0].device, "/dev/sdb1");
    EXPECT_EQ(mounts[1].mountPoint, "/media/user/Zeta");
}

// One Next press. checkedIndex -1 means no drive is ticked, and cardReachable false maps E: to a
// missing folder. outcome and upgradeFlag are what the query callback returns, expected is the
// result or nullopt, and queryRuns says whether the callback must run.
struct NextCase {
    const char* name;
    int checkedIndex;
    bool cardReachable;
    QueryOutcome outcome;
    int upgradeFlag;
    std::optional<uint32_t> expected;
    int expectedFailReason;
    bool queryRuns;
};

class CardPageNextTest : public ::testing::TestWithParam<NextCase> {
  protected:
    void SetUp() override { platform::ResetDrives(); }
    void TearDown() override { platform::ResetDrives(); }
};

TEST_P(CardPageNextTest, ChoosesTheNextPage) {
    const NextCase& c = GetParam();
    TestFolder card;
    // An unreachable card maps E: to a folder that was never created, so writing to it fails.
    platform::SetDrive('E', c.cardReachable ? card.path() : card.path() + "/gone",
                       platform::DriveKind::Removable);
    platform::SetDrive('F', card.path(), platform::DriveKind::Removable);
    const std::vector<tagDrvInfo> drives = {{FormatDriveLabel("E:", 1ULL << 33), 0},
                                            {FormatDriveLabel("F:", 1ULL << 33), 4}};
    WizardState state;
    // Stale values that every Next press must clear, whatever the outcome.
    state.ModelCode = "left over";
    state.CardMapDate = 201304;
    bool queried = false;
    // The callback writes the upgrade flag through its reference parameter and returns the
    // scripted outcome, and `queried` records that it ran.
    const auto result = CardPageNext(state, drives, c.checkedIndex, [&](int& flag) {
        queried = true;
        flag = c.upgradeFlag;
        return c.outcome;
    });
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(state.FailReason, c.expectedFailReason);
    EXPECT_EQ(queried, c.queryRuns);
    EXPECT_TRUE(state.ModelCode.empty());
    EXPECT_EQ(state.CardMapDate, 0);
    // Set on every press, even when no drive is ticked.
    EXPECT_EQ(state.ToolVersion, "V2.0.0.34");
    if (c.checkedIndex >= 0) {
        EXPECT_EQ(state.DriveRoot,
                  DriveRootFromLabel(drives[static_cast<size_t>(c.checkedIndex)].Label));
        EXPECT_EQ(state.SelectedDriveText, drives[static_cast<size_t>(c.checkedIndex)].Label);
    }
    // The write test's probe never remains on the card, whether writing passed or failed.
    EXPECT_FALSE(card.Exists(".qvaTestDir"));
}

// Flags 1 and 3 give MakeResult(6, 1) and flag 2 gives MakeResult(14, 1). Any other flag,
// including 0, gives MakeResult(5, 1) with FailReason 5. A failed query gives MakeResult(5, 1)
// with reason 0, and a request that could not be made gives nullopt. An unwritable card gives
// MakeResult(5, 1) with reason 1 and never runs the query.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CardPageNextTest,
    ::testing::Values(
        NextCase{"NothingChecked", -1, true, QueryOutcome::Succeeded, 1, std::nullopt, 0, false},
        NextCase{"UpgradeFlag1", 0, true, QueryOutcome::Succeeded, 1, MakeResult(6, 1), 0, true},
        NextCase{"UpgradeFlag3", 0, true, QueryOutcome::Succeeded, 3, MakeResult(6, 1), 0, true},
        NextCase{"UpgradeFlag2", 0, true, QueryOutcome::Succeeded, 2, MakeResult(14, 1), 0, true},
        NextCase{"UnknownUpgradeFlag", 0, true, QueryOutcome::Succeeded, 7, MakeResult(5, 1), 5,
                 true},
        NextCase{"MissingUpgradeFlag", 0, true, QueryOutcome::Succeeded, 0, MakeResult(5, 1), 5,
                 true},
        NextCase{"QueryFailed", 0, true, QueryOutcome::Failed, 0, MakeResult(5, 1), 0, true},
        NextCase{"RequestCouldNotBeMade", 0, true, QueryOutcome::RequestFailed, 0, std::nullopt, 0,
                 true},
        NextCase{"SecondDriveChosen", 1, true, QueryOutcome::Succeeded, 1, MakeResult(6, 1), 0,
                 true},
        NextCase{"CardNotWritableNoRequest", 0, false, QueryOutcome::Succeeded, 1, MakeResult(5, 1),
                 1, false}),
    [](const ::testing::TestParamInfo<NextCase>& testInfo) { return testInfo.param.name; });

// ResetDrives is called by hand because these tests use no fixture.
TEST(WriteTest, RemovesALeftoverFileAndSucceeds) {
    platform::ResetDrives();
    TestFolder card;
    platform::SetDrive('E', card.path(), platform::DriveKind::Removable);
    // A leftover file, and below it a leftover folder, with the probe's name are both removed, and
    // the test still succeeds.
    card.WriteFile(".qvaTestDir", "left over");
    EXPECT_TRUE(CardIsWritable("E:"));
    EXPECT_FALSE(card.Exists(".qvaTestDir"));
    card.MakeFolder(".qvaTestDir");
    EXPECT_TRUE(CardIsWritable("E:"));
    EXPECT_FALSE(card.Exists(".qvaTestDir"));
    platform::ResetDrives();
}

TEST(WriteTest, ALeftoverThatCannotBeRemovedFailsTheTest) {
    platform::ResetDrives();
    TestFolder card;
    platform::SetDrive('E', card.path(), platform::DriveKind::Removable);
    const std::string leftover = card.WriteFile(".qvaTestDir", "locked");
    // The leftover is made read-only with mode 0444, and CardIsWritable must then report false.
    ASSERT_EQ(chmod(leftover.c_str(), 0444), 0);
    EXPECT_FALSE(CardIsWritable("E:"));
    platform::ResetDrives();
}

// A card the system will not let this user write is no lock-switch case.
TEST(WriteTest, AccessDeniedHasItsOwnReasonAndEverythingElseIsReadOnly) {
    // Pairs a platform error code with the fail reason expected for it.
    struct Row {
        uint32_t error;
        int reason;
    };
    for (const Row& row : {Row{platform::kErrorAccessDenied, kFailReasonNoPermission},
                           Row{platform::kErrorWriteProtect, kFailReasonReadOnly},
                           Row{platform::kErrorAlreadyExists, kFailReasonReadOnly},
                           Row{platform::kErrorNotReady, kFailReasonReadOnly}}) {
        // Streaming row.error puts the failing row's code into the test output.
        EXPECT_EQ(CardWriteFailReason(row.error), row.reason) << row.error;
    }
}

}  // namespace
