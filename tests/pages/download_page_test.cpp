// Page 7 through the real page factory against the real update service and
// its fault modes: the page's end, its boxes, its status line and bar, and
// what is left in the download folder.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>

#include "app/page_table.h"
#include "app/strings.h"
#include "download/download_texts.h"
#include "page_harness.h"
#include "pages/CDownLoadDlg.h"
#include "support/named_case.h"
#include "working_pages_support.h"

namespace {

namespace fs = std::filesystem;

// File names in the served catalog; the fault rows count GET requests per name.
constexpr const char* kPart1 = "UPDATE.part1.rar";
constexpr const char* kPart2 = "UPDATE.part2.rar";

// A catalog of two files, a program folder for the downloads and the state
// the model list page leaves.
struct DownloadPageScene {
    // catalog is the first member, so it is built with its files and faults before program and t
    // are used in the body.
    explicit DownloadPageScene(
        const std::vector<std::string>& faults,
        std::map<std::string, std::string> files = {{kPart1, RarLikeBody(30000, 7)},
                                                    {kPart2, RarLikeBody(20000, 8)}})
        : catalog({CatalogProductEntry{kProduct, 1, "豐田", 1, {{"Altis", 11}}, Names(files)}},
                  files, faults) {
        t.state.ExeFolder = WindowsFolder(program.path());
        t.state.ModelCode = kVersion;
        t.state.UpdateVersionText = "【豐田】- Altis";
        // If the service did not start, the update lists stay empty; each test asserts running()
        // and prints startError().
        if (catalog.running()) {
            catalog.FillUpdateLists(t.state);
        }
    }

    // std::map keeps its keys sorted, so the names come out as UPDATE.part1.rar, then
    // UPDATE.part2.rar.
    static std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
        std::vector<std::string> names;
        for (const auto& [name, content] : files) {
            names.push_back(name);
        }
        return names;
    }

    // Where the page leaves a downloaded file: the download folder under the program folder.
    std::string LocalPath(const std::string& name) const {
        return program.path() + "/更新精靈/" + name;
    }

    ServedCatalog catalog;
    TestFolder program;
    PageUnderTest t;
};

struct FaultRow : NamedCase {
    std::vector<std::string> faults;
    uint32_t expected;
    std::vector<uint64_t> gets;  // GET requests of part 1 and part 2
};

class DownloadPageFaults : public testing::TestWithParam<FaultRow> {};

TEST_P(DownloadPageFaults, EndsAsTheServiceLetsIt) {
    const FaultRow& row = GetParam();
    DownloadPageScene scene(row.faults);
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    // A row that ends the wizard must show one box, so exactly one OK answer is queued; rows that
    // finish queue none and expect no box.
    const bool givesUp = row.expected == kResultEndsWizard;
    if (givesUp) {
        scene.t.boxes.Answer(kAnswerOk);
    }
    scene.t.Build(7);
    auto* page = qobject_cast<CDownLoadDlg*>(scene.t.page.get());
    ASSERT_NE(page, nullptr);
    const uint32_t result = RunPage(
        *page, [](CKioskDialog&) {}, 60000);
    ASSERT_TRUE(WaitForWorkerEnd(page->Worker()));

    EXPECT_EQ(result, row.expected) << std::hex << "result 0x" << result;
    EXPECT_EQ(scene.t.boxes.texts(),
              givesUp ? std::vector<std::string>{kHeavyTrafficText} : std::vector<std::string>{});
    // The request counts show how many attempts each file took, including continuations of a cut
    // transfer.
    EXPECT_EQ(scene.catalog.service().Stats(kPart1).gets, row.gets[0]);
    EXPECT_EQ(scene.catalog.service().Stats(kPart2).gets, row.gets[1]);
    auto* bar = page->ControlAs<QProgressBar>(CDownLoadDlg::kProgressBar);
    if (givesUp) {
        // A download that ends the wizard leaves the bar short of full, and the files are not
        // compared.
        EXPECT_LT(bar->value(), 100);
        return;
    }
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(ControlText(*page, CDownLoadDlg::kStatusText), kDownloadFinishedText);
    for (const char* name : {kPart1, kPart2}) {
        // Each downloaded file must equal the served one byte for byte.
        EXPECT_EQ(ReadFiles(scene.program.path() + "/更新精靈")[name],
                  scene.catalog.files().at(name))
            << name;
    }
}

// Each gets pair counts the requests for part 1 and part 2. faulty-requests=1 faults one request
// per file, so each file is fetched twice. ThreeDrops makes three failed and one whole request for
// part 1 and three failed requests for part 2. That is six failures in all, the same count at
// which the rows faulting every request stop at {6, 0}, never reaching part 2.
INSTANTIATE_TEST_SUITE_P(
    Pages, DownloadPageFaults,
    testing::Values(
        FaultRow{"BothFilesArriveAndThePageMovesOn", {}, ResultOf(PageEnd::DownloadNext), {1, 1}},
        FaultRow{"DroppedOnceIsFetchedAgain",
                 {"drop-after=10000", "faulty-requests=1"},
                 ResultOf(PageEnd::DownloadNext),
                 {2, 2}},
        // A cut transfer is continued, so the drops come early enough that
        // six continuations still leave the 30,000-byte file incomplete.
        FaultRow{"DroppedEveryTimeEndsTheWizard", {"drop-after=2000"}, kResultEndsWizard, {6, 0}},
        FaultRow{"ThreeDropsOnEachFileEndAtTheSixth",
                 {"drop-after=2000", "faulty-requests=3"},
                 kResultEndsWizard,
                 {4, 3}},
        FaultRow{"WrongDigestEndsTheWizard", {"bad-hash"}, kResultEndsWizard, {6, 0}},
        FaultRow{"NotRarOnceIsFetchedAgain",
                 {"not-rar", "faulty-requests=1"},
                 ResultOf(PageEnd::DownloadNext),
                 {2, 2}},
        FaultRow{"NotRarEveryTimeEndsTheWizard", {"not-rar"}, kResultEndsWizard, {6, 0}},
        FaultRow{
            "BodiesWithoutLengthArrive", {"no-length"}, ResultOf(PageEnd::DownloadNext), {1, 1}}),
    CaseName());

struct NothingRow : NamedCase {
    // The button pressed once Leave is visible, and the result that press must give.
    int button;
    uint32_t expected;
};

class DownloadPageWithNothing : public testing::TestWithParam<NothingRow> {};

TEST_P(DownloadPageWithNothing, SaysSoAndOffersBackAndLeave) {
    // No scene, so there is no catalog and the state lists nothing to download; the page shows its
    // box and offers Back and Leave.
    PageUnderTest t;
    t.state.UpdateVersionText = "【豐田】- Altis";
    t.boxes.Answer(kAnswerOk);
    t.Build(7);
    auto* page = qobject_cast<CDownLoadDlg*>(t.page.get());
    ASSERT_NE(page, nullptr);
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        // Acts only once Leave is visible, so the page has finished showing its empty state.
        WhenReady(
            shown, [&] { return shown.Button(kControlLeave)->isVisible(); },
            [&] {
                EXPECT_FALSE(shown.Button(kControlOk)->isVisible());
                EXPECT_TRUE(shown.Button(kControlSecond)->isVisible());
                EXPECT_EQ(ControlText(shown, CDownLoadDlg::kStatusText), kNothingToDownloadText);
                Press(shown, GetParam().button);
            });
    });
    EXPECT_EQ(result, GetParam().expected);
    EXPECT_EQ(t.boxes.texts(), std::vector<std::string>{kNothingToDownloadText});
    EXPECT_EQ(t.boxes.boxes()[0].icon, BoxIcon::Exclamation);
    // No worker is started when there is nothing to fetch.
    EXPECT_EQ(page->Worker(), nullptr);
    // The version line puts a fixed prefix before UpdateVersionText.
    EXPECT_EQ(ControlText(*page, CDownLoadDlg::kVersionText), "此更新版本：【豐田】- Altis");
}

// Back gives the page's own back result, while Leave ends with kControlCancel, the plain control
// value.
INSTANTIATE_TEST_SUITE_P(Pages, DownloadPageWithNothing,
                         testing::Values(NothingRow{"BackGoesToTheModelList", kControlSecond,
                                                    ResultOf(PageEnd::DownloadBack)},
                                         NothingRow{"LeaveEndsTheWizard", kControlLeave,
                                                    kControlCancel}),
                         CaseName());

TEST(DownloadPage, AServiceThatIsGoneEndsTheWizardWithTheCause) {
    DownloadPageScene scene({});
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    // Stopped after FillUpdateLists has filled the state, so the page has files to fetch but no
    // service to fetch them from.
    scene.catalog.Stop();
    scene.t.boxes.Answer(kAnswerOk);
    scene.t.Build(7);
    auto* page = qobject_cast<CDownLoadDlg*>(scene.t.page.get());
    ASSERT_NE(page, nullptr);
    const uint32_t result = RunPage(*page, [](CKioskDialog&) {});
    ASSERT_TRUE(WaitForWorkerEnd(page->Worker()));
    EXPECT_EQ(result, kResultEndsWizard);
    ASSERT_EQ(scene.t.boxes.boxes().size(), 1u);
    const std::string cause = "下載失敗，程式必須重新啟動。造成原因: ";
    // Only the box's prefix is fixed; the cause that follows it is not.
    EXPECT_EQ(scene.t.boxes.texts()[0].substr(0, cause.size()), cause);
    EXPECT_GT(scene.t.boxes.texts()[0].size(), cause.size()) << "the cause is named";
    EXPECT_EQ(scene.t.boxes.boxes()[0].icon, BoxIcon::Stop);
}

// At 64 KB per second the file would take about a minute.
TEST(DownloadPage, CloseAsksFirstAndYesStopsTheDownloadWithoutAFileThatLooksWhole) {
    // 4 << 20 is 4,194,304 bytes; at 64 KB per second that is 64 seconds.
    const std::string body = RarLikeBody(4 << 20, 9);
    DownloadPageScene scene({"slow=64"}, {{kPart1, body}});
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    scene.t.boxes.Answer(kAnswerNo);
    scene.t.boxes.Answer(kAnswerYes);
    scene.t.Build(7);
    auto* page = qobject_cast<CDownLoadDlg*>(scene.t.page.get());
    ASSERT_NE(page, nullptr);
    auto* bar = page->ControlAs<QProgressBar>(CDownLoadDlg::kProgressBar);
    bool keptAfterNo = false;
    std::string statusWhileRunning;
    int64_t closeMs = 0;
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        // Closes only after the bar has moved, so the download is under way and the status shows
        // its rate and progress.
        WhenReady(
            shown, [&] { return bar->value() > 0; },
            [&] {
                statusWhileRunning = ControlText(shown, CDownLoadDlg::kStatusText);
                shown.close();  // answered No
                keptAfterNo = !shown.Ended() && CurrentWorker(scene.t.state) != nullptr;
                const auto start = std::chrono::steady_clock::now();
                shown.close();  // answered Yes
                closeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
            });
    });
    // Allows 10000 ms for the worker to end after the Yes close.
    ASSERT_TRUE(WaitForWorkerEnd(page->Worker(), 10000));

    EXPECT_TRUE(keptAfterNo);
    // Stopping a download ends the wizard rather than giving a download page result.
    EXPECT_EQ(result, kResultEndsWizard);
    // The Yes close must return within 5500 ms, although the file had about a minute left.
    EXPECT_LE(closeMs, 5500);
    EXPECT_EQ(scene.t.boxes.texts(),
              (std::vector<std::string>{LoadString(IDS_CONFIRM_STOP_WORKER),
                                        LoadString(IDS_CONFIRM_STOP_WORKER)}));
    EXPECT_NE(statusWhileRunning.find("下載速率："), std::string::npos) << statusWhileRunning;
    EXPECT_NE(statusWhileRunning.find("KB/Sec"), std::string::npos) << statusWhileRunning;
    EXPECT_NE(statusWhileRunning.find("下載進度："), std::string::npos) << statusWhileRunning;
    // A later run must never take what was left for the whole file.
    const std::string local = scene.LocalPath(kPart1);
    // Passes when no file was left, or when the one left differs in size from the served body.
    EXPECT_TRUE(!fs::exists(local) || fs::file_size(local) != body.size());
}

}  // namespace
