/*
 * Tests TransferFile, which fetches one update file over an HttpSession into the download folder.
 * The file comes from a local UpdateServiceProcess that serves a DownloadScene's catalog and can
 * inject named faults. Each test builds a scene, starts the service and checks it is running, then
 * builds a TransferContext around a recording view and poster. It then checks the TransferResult
 * outcome together with what the service recorded, what was reported and what was left on disk.
 * The cases cover request headers, progress for one file's share of the bar, outcomes under body
 * faults, and the cut-off for a body that arrives below the minimum rate.
 */
#include "download/transfer_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/strings.h"
#include "download/download_paths.h"
#include "download_test_support.h"
#include "support/named_case.h"

namespace {

namespace fs = std::filesystem;

// Keeps the result together with the view and poster it reported to. They are held by shared_ptr
// so the recordings stay reachable after TransferOnce returns the run by value and its context is
// gone.
struct EngineRun {
    TransferResult result;
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    std::shared_ptr<RecordingPoster> poster = std::make_shared<RecordingPoster>();
};

// Always fetches the scene's first file. The index and share are passed on as they are. The last
// context member, which the rate test fills with a deadline check, is null here.
EngineRun TransferOnce(const DownloadScene& scene, const UpdateServiceProcess& service,
                       const std::string& modelCode, int index = 0, int share = 100) {
    EngineRun run;
    HttpSession session;
    TransferContext context{session, modelCode, DownloadFolderOf(scene.ExeFolder()),
                            share,   *run.view, *run.poster,
                            nullptr};
    run.result = TransferFile(context, service.FileUrl(scene.files()[0].name), index);
    return run;
}

TEST(TransferFile, AsksPastEveryCacheAndNamesTheProduct) {
    DownloadScene scene({{"a.part1.rar", RarBody(5000, 1)}});
    UpdateServiceProcess service(scene.catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    const EngineRun run = TransferOnce(scene, service, "TRV5");
    // Stats are only meaningful once the transfer completed, so a failure stops the test here.
    ASSERT_EQ(run.result.outcome, TransferOutcome::Completed);
    const UpdateServiceProcess::FileStats stats = service.Stats("a.part1.rar");
    // Exactly one GET is expected: no retry and no second request for the same file.
    EXPECT_EQ(stats.gets, 1u);
    EXPECT_EQ(stats.lastCacheControl, "no-cache");
    EXPECT_EQ(stats.lastPragma, "no-cache");
    EXPECT_EQ(stats.lastUserAgent, kProductTitle);
}

TEST(TransferFile, ReportsPercentAndRateOfTheFilesShare) {
    DownloadScene scene({{"a.part2.rar", RarBody(20000, 2)}});
    UpdateServiceProcess service(scene.catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    // The second of three files: its copy moves the bar from 33 to 66.
    const EngineRun run = TransferOnce(scene, service, "TRV5", 1, 33);
    ASSERT_EQ(run.result.outcome, TransferOutcome::Completed);
    const std::vector<int> progress = run.view->progress();
    ASSERT_FALSE(progress.empty());
    // Progress starts no lower than index times share, here 1 × 33, and ends at (1 + 1) × 33 = 66.
    EXPECT_GE(progress.front(), 33);
    EXPECT_EQ(progress.back(), 66);
    const std::string last = run.view->statusTexts().back();
    // rfind with position 0 succeeds only if the status text begins with the downloading heading
    // followed by the rate label.
    EXPECT_EQ(last.rfind("更新檔案下載中…\n\n下載速率：", 0), 0u) << last;
    // The rate is given in KB/Sec, followed on the next line by the percentage, which must be the
    // 66 reached at the end.
    EXPECT_NE(last.find(" KB/Sec\n下載進度：66 %"), std::string::npos) << last;
}

// One transfer scenario: faults handed to the service, the model code sent, whether a finished
// copy is placed first, and the expected outcome and fetched flag.
struct OutcomeCase : NamedCase {
    std::vector<std::string> faults;
    const char* modelCode;
    bool presentCopy;  // the file is in the download folder beforehand
    TransferOutcome outcome;
    bool fetched;
};

// gtest prints the case by its name.
class TransferOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(TransferOutcomeTest, TellsHowTheTransferEnded) {
    const OutcomeCase& c = GetParam();
    DownloadScene scene({{"b.part1.rar", RarBody(30000, 3)}});
    const std::string local = scene.LocalPath("b.part1.rar");
    // The copy is written with the exact body the service would send, so a kept copy is
    // indistinguishable from a fetched one.
    if (c.presentCopy) {
        scene.folder().WriteFile(fs::relative(local, scene.folder().path()),
                                 scene.files()[0].content);
    }
    UpdateServiceProcess service(scene.catalogFolder(), c.faults);
    ASSERT_TRUE(service.running()) << service.startError();

    const EngineRun run = TransferOnce(scene, service, c.modelCode);

    EXPECT_EQ(run.result.outcome, c.outcome) << TransferOutcomeName(run.result.outcome);
    EXPECT_EQ(run.result.fetched, c.fetched);
    // localPath names the final file in every case, even when nothing was written there.
    EXPECT_EQ(run.result.localPath, DownloadFolderOf(scene.ExeFolder()) + "b.part1.rar");
    // Neither a rejected body nor a dropped connection fills errorText; the outcome alone carries
    // the result.
    EXPECT_TRUE(run.result.errorText.empty()) << run.result.errorText;
    // Nothing is written for a body that is not taken.
    if (c.outcome == TransferOutcome::NotRar) {
        EXPECT_FALSE(fs::exists(local));
    }
    // A received body waits under the part name; the file is left as it was.
    const std::string part = PartialPath(scene, "b.part1.rar");
    if (c.outcome == TransferOutcome::Completed) {
        // A fetched body lies complete (30000 bytes) under the part name. Otherwise the copy
        // placed beforehand is the one with full size.
        EXPECT_EQ(fs::file_size(c.fetched ? part : local), 30000u);
        // The final file exists afterwards only if it was there before, so TransferFile never
        // creates it itself.
        EXPECT_EQ(fs::exists(local), c.presentCopy);
    }
}

// With TR27, a body without the signature still completes, but an HTML error page is rejected for
// both models. A dropped body counts as fetched. Without a Content-Length, a copy already present
// is not reused and the body is fetched again.
INSTANTIATE_TEST_SUITE_P(
    Bodies, TransferOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Fetched", {}, "TRV5", false, TransferOutcome::Completed, true},
        OutcomeCase{"PresentCopyKept", {}, "TRV5", true, TransferOutcome::Completed, false},
        OutcomeCase{"SignatureMissing", {"not-rar"}, "TRV5", false, TransferOutcome::NotRar, false},
        OutcomeCase{"ErrorPage", {"html-error"}, "TRV5", false, TransferOutcome::NotRar, false},
        OutcomeCase{
            "ErrorPageForTr27", {"html-error"}, "TR27", false, TransferOutcome::NotRar, false},
        OutcomeCase{"SignatureNotTestedForTr27",
                    {"not-rar"},
                    "TR27",
                    false,
                    TransferOutcome::Completed,
                    true},
        OutcomeCase{"DroppedMidBody",
                    {"drop-after=10000"},
                    "TRV5",
                    false,
                    TransferOutcome::ConnectionLost,
                    true},
        OutcomeCase{"ChunkedBody", {"no-length"}, "TRV5", false, TransferOutcome::Completed, true},
        OutcomeCase{"ChunkedBodyDoesNotKeepACopy",
                    {"no-length"},
                    "TRV5",
                    true,
                    TransferOutcome::Completed,
                    true}),
    CaseName());

TEST(TransferFile, BodyBelowTheMinimumRateIsALostConnection) {
    // One byte every 100 ms: ten bytes per second against a minimum of one
    // kilobyte per second over one second.
    const std::string name = "c.part1.rar";
    const std::string content = RarBody(30000, 5);
    DownloadScene scene({{name, content}});
    UpdateServiceProcess service(scene.catalogFolder(), {"drip=100"});
    ASSERT_TRUE(service.running()) << service.startError();
    HttpSession session(TransferLimits{1024, 1});
    RecordingView view;
    RecordingPoster poster;
    // The whole body would take fifty minutes; a transfer that is not cut is
    // stopped here and fails the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    TransferContext context{
        session, "TRV5", DownloadFolderOf(scene.ExeFolder()), 100, view, poster, [deadline] {
            return std::chrono::steady_clock::now() > deadline;
        }};

    const TransferResult result = TransferFile(context, service.FileUrl(name), 0);

    EXPECT_EQ(result.outcome, TransferOutcome::ConnectionLost)
        << TransferOutcomeName(result.outcome);
    // What arrived is kept for the next attempt, and the file is not made.
    EXPECT_FALSE(fs::exists(scene.LocalPath(name)));
    const std::string part = PartialPath(scene, name);
    // The partial file must survive the lost connection.
    ASSERT_TRUE(fs::exists(part));
    const std::string received = scene.folder().ReadFile(fs::relative(part, scene.folder().path()));
    EXPECT_GE(received.size(), 4u);
    // Whatever was received must be an exact prefix of the served body; at least four bytes must
    // have arrived before the cut.
    EXPECT_EQ(received, content.substr(0, received.size()));
}

}  // namespace
