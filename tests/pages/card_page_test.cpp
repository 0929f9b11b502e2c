// Page 4 through the real page factory: card folders as drives, the real
// update service, and the page that follows each situation.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "app/page_table.h"
#include "app/strings.h"
#include "card/drive_survey.h"
#include "mounted_card.h"
#include "page_harness.h"
#include "pages/CSDCardDetectDlg.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "support/named_case.h"
#include "support/private_tmpfs.h"
#include "support/scoped_drive.h"
#include "working_pages_support.h"

namespace {

// Lies outside the page results and is compared at the end of the test when Next left the page
// open.
constexpr uint32_t kStays = 0xFFFF0000u;  // the page stayed open after Next

// None maps no drive; Navigation writes the map key and ProductID.txt; NoNavigationData maps an
// empty folder; LockedTestFolder adds a read-only .qvaTestDir to a navigation card.
enum class Card { None, Navigation, NoNavigationData, LockedTestFolder };
enum class Act { Nothing, Next, Back };

// productId goes into ProductID.txt followed by CRLF; upgradeFlag belongs to "QVFLAG" in the
// served catalog; failReason is the state's value after the run; each text in boxes is a box
// expected in that order.
struct CardRow : NamedCase {
    Card card;
    const char* productId;
    int upgradeFlag;
    bool serviceUp;
    Act act;
    uint32_t expected;
    int failReason;
    std::vector<std::string> boxes;
    BoxIcon icon = BoxIcon::None;  // of the first box
};

class CardPage : public testing::TestWithParam<CardRow> {};

// Serves a catalog, maps the row's card as E:, builds page 4, acts as the row says, then checks
// the result, the boxes and the state the page left.
TEST_P(CardPage, EndsWithTheRowsResult) {
    const CardRow& row = GetParam();
    // Two products are served: "QVFLAG" with the row's flag, and kProduct with flag 1.
    ServedCatalog catalog(
        {ProductWithFlag("QVFLAG", row.upgradeFlag), ProductWithFlag(kProduct, 1)}, {});
    ASSERT_TRUE(catalog.running()) << catalog.startError();
    if (!row.serviceUp) {
        // Stopping the catalog after it started makes every request from the page fail.
        catalog.Stop();
    }
    TestFolder card;
    std::optional<ScopedDrive> drive;
    if (row.card != Card::None) {
        // Held in an optional so the drive is mapped only for cards and unmapped at the end of the
        // test.
        drive.emplace('E', card.path());
    }
    if (row.card == Card::Navigation || row.card == Card::LockedTestFolder) {
        // The two files that make the folder a navigation card; NoNavigationData lacks both.
        card.WriteFile("Maps/KEYS_24x07.key", "k");
        card.WriteFile("ProductID.txt", std::string(row.productId) + "\r\n");
    }
    if (row.card == Card::LockedTestFolder) {
        // A leftover the write test cannot remove: the card cannot be written.
        ASSERT_EQ(chmod(card.WriteFile(".qvaTestDir", "locked").c_str(), 0444), 0);
    }
    PageUnderTest t;
    // One OK answer is queued for each box the row expects.
    for (size_t i = 0; i < row.boxes.size(); ++i) {
        t.boxes.Answer(kAnswerOk);
    }
    // Stale values: the page must empty DriveRoot while it is built, checked just below, and every
    // row expects its own FailReason instead of 9; the no-drive rows expect 0.
    t.state.DriveRoot = "X:";  // left from an earlier visit; the page empties it
    t.state.FailReason = 9;
    t.Build(4);
    auto* page = qobject_cast<CSDCardDetectDlg*>(t.page.get());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(t.state.DriveRoot.empty());
    bool stayed = false;
    // With Act::Nothing the page must end by itself, as the no-drive rows do; Next presses OK and
    // Back the second button.
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        if (row.act == Act::Nothing) {
            return;
        }
        Press(shown, row.act == Act::Next ? kControlOk : kControlSecond);
        // If Next left the page open, the test records it and closes the page with the second
        // button.
        if (!shown.Ended()) {
            stayed = true;
            Press(shown, kControlSecond);
        }
    });
    // For example, the row with the service down expects kStays, and the result is printed in hex
    // on a mismatch.
    EXPECT_EQ(stayed ? kStays : result, row.expected) << std::hex << "result 0x" << result;
    EXPECT_EQ(t.boxes.texts(), row.boxes);
    if (!row.boxes.empty()) {
        // Only the first box's icon is checked.
        EXPECT_EQ(t.boxes.boxes()[0].icon, row.icon);
    }
    EXPECT_EQ(t.state.FailReason, row.failReason);
    // NoDriveFound is true exactly for the no-card rows; those must also have OK disabled and no
    // first drive button.
    EXPECT_EQ(page->NoDriveFound(), row.card == Card::None);
    if (row.card == Card::None) {
        EXPECT_FALSE(page->Button(kControlOk)->isEnabled());
        EXPECT_EQ(page->Control(CSDCardDetectDlg::kFirstDriveButton), nullptr);
    }
    // After Next on any mapped card, even a failing one, the state holds the chosen root and the
    // tool version.
    if (row.act == Act::Next && row.card != Card::None) {
        EXPECT_EQ(t.state.DriveRoot, "E:");
        EXPECT_EQ(t.state.ToolVersion, "V2.0.0.34");
    }
    // Only the rows that reach the model list or the Trv5 offer must have filled the model code, a
    // one-entry model list and the catalog's upgrade flag.
    if (row.expected == ResultOf(PageEnd::CardToModelList) ||
        row.expected == ResultOf(PageEnd::CardToTrv5Offer)) {
        EXPECT_EQ(t.state.ModelCode, kVersion);
        EXPECT_EQ(t.state.ModelList.size(), 1u);
        EXPECT_EQ(page->Members().UpgradeFlag, row.upgradeFlag);
    }
    // The write test leaves nothing behind on a card it could write.
    if (row.card == Card::Navigation) {
        // The test folder is removed again on a card that could be written.
        EXPECT_FALSE(card.Exists(".qvaTestDir"));
    }
}

const std::string kNoUpdate = "此版本無更新程式可下載。";

// Flags 1 and 3 lead to the model list, 2 to the Trv5 offer, and 7 to failure with reason 5; a
// locked card fails with reason 1 and a card without map data with reason 3.
INSTANTIATE_TEST_SUITE_P(Pages, CardPage,
                         testing::Values(CardRow{"NoDriveMovesOnToInsertCard",
                                                 Card::None,
                                                 "",
                                                 1,
                                                 true,
                                                 Act::Nothing,
                                                 ResultOf(PageEnd::CardBackWithoutDrives),
                                                 0,
                                                 {}},
                                         CardRow{"BackWithoutDriveGoesToInsertCard",
                                                 Card::None,
                                                 "",
                                                 1,
                                                 true,
                                                 Act::Back,
                                                 ResultOf(PageEnd::CardBackWithoutDrives),
                                                 0,
                                                 {}},
                                         CardRow{"BackWithADriveGoesToTheNotice",
                                                 Card::Navigation,
                                                 "QVFLAG",
                                                 1,
                                                 true,
                                                 Act::Back,
                                                 ResultOf(PageEnd::CardBack),
                                                 0,
                                                 {}},
                                         CardRow{"CardThatCannotBeWrittenGoesToFailure",
                                                 Card::LockedTestFolder,
                                                 "QVFLAG",
                                                 1,
                                                 true,
                                                 Act::Next,
                                                 ResultOf(PageEnd::CardToFailure),
                                                 1,
                                                 {}},
                                         CardRow{"CardWithoutNavigationDataGoesToFailure",
                                                 Card::NoNavigationData,
                                                 "QVFLAG",
                                                 1,
                                                 true,
                                                 Act::Next,
                                                 ResultOf(PageEnd::CardToFailure),
                                                 3,
                                                 {}},
                                         CardRow{"ServiceUnreachableKeepsThePageOpen",
                                                 Card::Navigation,
                                                 "QVFLAG",
                                                 1,
                                                 false,
                                                 Act::Next,
                                                 kStays,
                                                 4,
                                                 {"無法與伺服器建立連線"},
                                                 BoxIcon::Stop},
                                         CardRow{"UnknownProductGoesToFailure",
                                                 Card::Navigation,
                                                 "NOSUCHUNIT",
                                                 1,
                                                 true,
                                                 Act::Next,
                                                 ResultOf(PageEnd::CardToFailure),
                                                 4,
                                                 {kNoUpdate},
                                                 BoxIcon::Exclamation},
                                         CardRow{"UpgradeFlag1GoesToTheModelList",
                                                 Card::Navigation,
                                                 "QVFLAG",
                                                 1,
                                                 true,
                                                 Act::Next,
                                                 ResultOf(PageEnd::CardToModelList),
                                                 4,
                                                 {}},
                                         CardRow{"UpgradeFlag2AsksAboutTrv5First",
                                                 Card::Navigation,
                                                 "QVFLAG",
                                                 2,
                                                 true,
                                                 Act::Next,
                                                 ResultOf(PageEnd::CardToTrv5Offer),
                                                 4,
                                                 {}},
                                         CardRow{"UpgradeFlag3GoesToTheModelList",
                                                 Card::Navigation,
                                                 "QVFLAG",
                                                 3,
                                                 true,
                                                 Act::Next,
                                                 ResultOf(PageEnd::CardToModelList),
                                                 4,
                                                 {}},
                                         CardRow{"UnknownUpgradeFlagGoesToFailure",
                                                 Card::Navigation,
                                                 "QVFLAG",
                                                 7,
                                                 true,
                                                 Act::Next,
                                                 ResultOf(PageEnd::CardToFailure),
                                                 5,
                                                 {}}),
                         CaseName());

// E and F are mapped to folders and G to no folder; only F holds navigation data, and choosing it
// must lead to the model list with F: as the root.
TEST(CardPage, ListsEveryCardAndUsesTheOneChosen) {
    TestFolder first;
    TestFolder second;
    ScopedDrive e('E', first.path());
    ScopedDrive f('F', second.path());
    ScopedDrive g('G', std::nullopt);
    ServedCatalog catalog({CatalogProductEntry{}}, {});
    ASSERT_TRUE(catalog.running()) << catalog.startError();
    second.WriteFile("Maps/KEYS_24x07.key", "k");
    second.WriteFile("ProductID.txt", std::string(kProduct) + "\r\n");
    PageUnderTest t;
    t.Build(4);
    auto* page = qobject_cast<CSDCardDetectDlg*>(t.page.get());
    ASSERT_NE(page, nullptr);
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        // Two entries: G, mapped without a folder, is not listed.
        ASSERT_EQ(page->DriveList().size(), 2u);
        // The drive buttons are numbered from 700 in list order.
        auto* e700 = shown.ControlAs<QRadioButton>(700);
        auto* f701 = shown.ControlAs<QRadioButton>(701);
        ASSERT_NE(e700, nullptr);
        ASSERT_NE(f701, nullptr);
        EXPECT_TRUE(e700->isChecked()) << "the first drive is chosen at first";
        EXPECT_TRUE(e700->isVisible());
        // Origin 132/172 in the skin's coordinates, one step of 24 a line.
        EXPECT_EQ(e700->geometry(), QRect(131, 172, 420, 22));
        // One line below E's: 172 + 24 = 196.
        EXPECT_EQ(f701->geometry(), QRect(131, 196, 420, 22));
        platform::DiskSpace space;
        ASSERT_EQ(platform::GetDiskFreeSpace("E:\\", space), 0u);
        // The label is built from the drive root and the total size reported by the free-space
        // query.
        EXPECT_EQ(Utf8(e700->text()), FormatDriveLabel("E:", space.totalBytes));
        // The tooltip shows the folder behind the drive.
        EXPECT_EQ(Utf8(e700->toolTip()), first.path());
        ClickRadio(*f701);
        EXPECT_TRUE(f701->isChecked());
        Press(shown, kControlOk);
    });
    EXPECT_EQ(result, ResultOf(PageEnd::CardToModelList));
    EXPECT_EQ(t.state.DriveRoot, "F:");
    // SelectedDriveText is the label of the chosen second entry.
    EXPECT_EQ(t.state.SelectedDriveText, page->DriveList()[1].Label);
    // A served catalog and a navigation card make the path through the page show no box.
    EXPECT_TRUE(t.boxes.texts().empty());
}

// The page keeps watching: a card put in while it is shown joins the list,
// and the drive the user chose stays chosen; a card taken out leaves it.
TEST(CardPage, NoticesACardPutInAndTakenOutWhileShown) {
    // E has a folder and F none; G is mapped only while the page is shown.
    TestFolder first;
    TestFolder second;
    ScopedDrive e('E', first.path());
    ScopedDrive f('F', std::nullopt);
    PageUnderTest t;
    t.Build(4);
    auto* page = qobject_cast<CSDCardDetectDlg*>(t.page.get());
    ASSERT_NE(page, nullptr);
    // Far more often than the wizard looks, so the test takes a fraction of a second.
    constexpr int kTestWatchMs = 50;
    page->SetWatchInterval(kTestWatchMs);
    size_t listedAfterInsert = 0;
    bool firstStillChosen = false;
    size_t listedAfterRemoval = 0;
    std::unique_ptr<ScopedDrive> inserted;
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        ASSERT_EQ(page->DriveList().size(), 1u);
        // G appears at 100 ms, the list is checked at 100 + 6 × 50 = 400 ms and G is removed then,
        // and the list is checked again at 100 + 12 × 50 = 700 ms, six watch intervals after each
        // change.
        Later(shown, 100, [&] { inserted = std::make_unique<ScopedDrive>('G', second.path()); });
        Later(shown, 100 + 6 * kTestWatchMs, [&] {
            listedAfterInsert = page->DriveList().size();
            auto* e700 = shown.ControlAs<QRadioButton>(700);
            auto* g701 = shown.ControlAs<QRadioButton>(701);
            // The first drive must still be checked, and the new button 701 must be visible with a
            // label whose root is "G:".
            firstStillChosen = e700 != nullptr && e700->isChecked() && g701 != nullptr &&
                               g701->isVisible() && DriveRootFromLabel(Utf8(g701->text())) == "G:";
            // Destroying the ScopedDrive unmaps G, which the next check must notice.
            inserted.reset();
        });
        Later(shown, 100 + 12 * kTestWatchMs, [&] {
            listedAfterRemoval = page->DriveList().size();
            // Ending the page by hand makes the result kControlCancel.
            shown.EndPage(kControlCancel);
        });
    });
    EXPECT_EQ(result, static_cast<uint32_t>(kControlCancel));
    EXPECT_EQ(listedAfterInsert, 2u);
    EXPECT_TRUE(firstStillChosen);
    EXPECT_EQ(listedAfterRemoval, 1u);
}

// A real read-only card: a tmpfs mounted read-only in a child process.
TEST(CardPage, ReadOnlyCardGoesToFailureWithoutARequest) {
    TestFolder folder;
    const std::string mountPoint = folder.MakeFolder("card");
    // Runs the child test named here on a 1m tmpfs mounted read-only that holds the two navigation
    // files, passing the mount point as CARD_FOLDER.
    const MountedCardReport report = RunOnMountedCard(
        mountPoint, "1m", true,
        {{"Maps/KEYS_24x07.key", "k"}, {"ProductID.txt", std::string(kProduct) + "\r\n"}},
        "CardPageOnMountedCard.RunsNext", {{"CARD_FOLDER", mountPoint}});
    // Setup can fail where mounting is not allowed; the test is then skipped instead of failed.
    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make a read-only card: " << SetupText(report.setup);
    }
    // Failure with reason 1, an empty product id and no box together show the page stopped before
    // any request.
    EXPECT_EQ(report.Values("result="),
              std::vector<std::string>{std::to_string(ResultOf(PageEnd::CardToFailure))});
    EXPECT_EQ(report.Values("fail="), std::vector<std::string>{"1"});
    EXPECT_EQ(report.Values("product="), std::vector<std::string>{""}) << "nothing was asked";
    EXPECT_TRUE(report.Values("box=").empty());
}

// The child's part of the test above; it runs only as that child.
TEST(CardPageOnMountedCard, RunsNext) {
    // Only the parent test starts this as a child; in a normal run it skips.
    if (!RunsOnMountedCard()) {
        GTEST_SKIP() << "runs as the child of ReadOnlyCardGoesToFailureWithoutARequest";
    }
    ScopedDrive e('E', MountedCardValue("CARD_FOLDER"));
    // No service: a request would fail with a box the report would show.
    ScopedEnvironment base("QUORVA_SERVICE_BASE", "http://127.0.0.1:9");
    PageUnderTest t;
    // Every box gets OK, so a box cannot block the child.
    t.boxes.AnswerEveryBoxWith(kAnswerOk);
    t.Build(4);
    const uint32_t result = RunPage(*t.page, [](CKioskDialog& shown) {
        Press(shown, kControlOk);
        // A page left open is ended with 0 so the report is still written.
        if (!shown.Ended()) {
            shown.EndPage(0);
        }
    });
    // Plain "key=value" lines the parent reads with Values.
    std::vector<std::string> lines = {"result=" + std::to_string(result),
                                      "fail=" + std::to_string(t.state.FailReason),
                                      "product=" + t.state.ProductId};
    for (const std::string& text : t.boxes.texts()) {
        lines.push_back("box=" + text);
    }
    // Sends the lines back to the parent test.
    ReportFromMountedCard(lines);
}

}  // namespace

namespace {

// The wizard reads QUORVA_DRIVES at start-up; a card folder named there is
// a removable drive on page 4.
TEST(CardPage, ListsACardFolderNamedInQuorvaDrives) {
    TestFolder card;
    ScopedDrive before('H', std::nullopt);
    {
        // The variable exists only inside this block; the drive map loaded from it stays after it
        // is gone.
        ScopedEnvironment drives("QUORVA_DRIVES", "H:=" + card.path());
        platform::LoadDrivesFromEnvironment();
    }
    PageUnderTest t;
    t.Build(4);
    auto* page = qobject_cast<CSDCardDetectDlg*>(t.page.get());
    ASSERT_NE(page, nullptr);
    RunPage(*page, [](CKioskDialog& shown) {
        // Waits until the first drive button exists and then ends the page.
        WhenReady(
            shown, [&] { return shown.Control(700) != nullptr; }, [&] { shown.EndPage(0); });
    });
    // The one entry must be H, with the card folder as its tooltip.
    ASSERT_EQ(page->DriveList().size(), 1u);
    EXPECT_EQ(DriveRootFromLabel(page->DriveList()[0].Label), "H:");
    EXPECT_EQ(Utf8(page->Control(700)->toolTip()), card.path());
}

}  // namespace
