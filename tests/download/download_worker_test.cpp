/*
 * Runs the download worker against a real update service process that serves a scene's catalog,
 * with a page double that records posted commands, message boxes and view changes. Each test
 * builds a DownloadScene, starts UpdateServiceProcess with fault options, fills a WizardState
 * through FillUpdateLists (or by hand), and may edit its hashes or model code. It then runs the
 * worker with RunWorkerToEnd or StartDownload. The checks cover the posted command, the boxes
 * shown, GET counts per file, what is left in the download folder, and progress. SlotWatchingBoxes
 * checks that every box appears only after the worker has given up the wizard's worker slot.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>

#include "app/close_handling.h"
#include "app/strings.h"
#include "download/download_paths.h"
#include "download/download_texts.h"
#include "download/download_worker.h"
#include "download/format_text.h"
#include "download/internet_error_text.h"
#include "download_test_support.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"
#include "support/named_case.h"

namespace {

namespace fs = std::filesystem;

// Records whether any box was shown while the worker still held the wizard's
// worker slot: the page must be free to close while the worker's boxes are open.
class SlotWatchingBoxes : public ScriptedMessageBoxes {
  public:
    // Keeps only a reference, so the WizardState must outlive these boxes.
    explicit SlotWatchingBoxes(const WizardState& state) : state_(state) {}

    // Counts the box as shown while held, then returns the scripted answer as the base class
    // would.
    int Show(const std::string& text, const std::string& caption, BoxIcon icon,
             BoxButtons buttons) override {
        const platform::EventHandle done = CurrentWorkerDoneEvent(state_);
        // The slot counts as held while a current worker is set, while there is no done event, or
        // while that event is not yet set.
        if (CurrentWorker(state_) || !done || !done->IsSet()) {
            ++shownWhileHeld_;
        }
        return ScriptedMessageBoxes::Show(text, caption, icon, buttons);
    }

    // The counter is atomic, so reading it here does not race with a Show made on another thread.
    int shownWhileHeld() const { return shownWhileHeld_.load(); }

  private:
    const WizardState& state_;
    std::atomic<int> shownWhileHeld_{0};
};

// Casting each char to unsigned char keeps bytes above 127 valid arguments for std::toupper.
std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Names files map2401_15.partN.rar with N from 1 and seeds each body with i + 7, so bodies differ.
// For example, {30000, 20000} gives part1.rar with 30000 bytes from seed 7 and part2.rar with
// 20000 bytes from seed 8.
std::vector<PackageFile> PackageFiles(const std::vector<size_t>& sizes) {
    std::vector<PackageFile> files;
    for (size_t i = 0; i < sizes.size(); ++i) {
        files.push_back({"map2401_15.part" + std::to_string(i + 1) + ".rar",
                         RarBody(sizes[i], static_cast<uint32_t>(i + 7))});
    }
    return files;
}

// Windows form of a file's path in the download folder, used to build expected message texts.
std::string WindowsLocalPath(const DownloadScene& scene, const std::string& name) {
    return DownloadFolderOf(scene.ExeFolder()) + name;
}

// How a case edits the listed hashes. AsListed leaves them. UpperCase upper-cases each one.
// LastMissing drops the last, so there is one hash fewer than URIs. NoneListed keeps the count but
// empties each hash.
enum class Digests { AsListed, UpperCase, LastMissing, NoneListed };

struct WorkerCase : NamedCase {
    std::vector<size_t> sizes;
    // Options handed to the service process, such as "drop-after=10000" or "faulty-requests=1".
    std::vector<std::string> faults;
    // Set as WizardState::ModelCode; "TRV5" and "TR27" are treated differently by the worker.
    const char* modelCode;
    Digests digests;
    uintptr_t command;           // the command that ends the page
    std::vector<uint64_t> gets;  // GET requests of each file
    // Each file afterwards: 'S' the served content, 'P' present, '-' absent.
    const char* localFiles;
};

// gtest prints the case by its name.
class DownloadWorkerTest : public ::testing::TestWithParam<WorkerCase> {};

// One run per case: the list of files is served, the listed digests are edited, the worker runs to
// its end, and then the command, boxes, GET counts, local files and progress are compared with the
// case.
TEST_P(DownloadWorkerTest, FetchesVerifiesAndRetriesWithinTheBudget) {
    const WorkerCase& c = GetParam();
    DownloadScene scene(PackageFiles(c.sizes));
    UpdateServiceProcess service(scene.catalogFolder(), c.faults);
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    FillUpdateLists(state, scene, service);
    // The loops below index the case's vectors by file, so the list must hold exactly one URI per
    // size.
    ASSERT_EQ(state.UpdateFileUris.size(), c.sizes.size());
    state.ModelCode = c.modelCode;
    for (std::string& hash : state.UpdateFileHashes) {
        hash = c.digests == Digests::UpperCase ? UpperCase(hash) : hash;
    }
    // pop_back leaves one hash fewer than URIs, so the last file has no digest at all.
    if (c.digests == Digests::LastMissing) {
        state.UpdateFileHashes.pop_back();
    }
    // Under "TR27" such files are kept unchecked (the 'P' case), while under "TRV5" a file without
    // a digest is never accepted.
    if (c.digests == Digests::NoneListed) {
        state.UpdateFileHashes.assign(state.UpdateFileHashes.size(), "");
    }
    PageDouble page;
    // Replaces the page's boxes before RunWorkerToEnd takes the page's link, so the worker shows
    // its boxes through this watcher.
    auto boxes = std::make_shared<SlotWatchingBoxes>(state);
    page.boxes = boxes;
    // A run that gives up shows one box before ending with Cancel; OK is scripted beforehand so
    // that box returns.
    const bool givesUp = c.command == kCancelCommandId;
    if (givesUp) {
        boxes->Answer(kAnswerOk);
    }

    // False if the worker did not start or did not end within kWorkerEndTimeoutMs (60 s).
    ASSERT_TRUE(RunWorkerToEnd(state, page));

    // Exactly one command ends the page: Next on success, Cancel when the run gives up.
    EXPECT_EQ(page.Commands(), std::vector<uintptr_t>{c.command});
    EXPECT_EQ(boxes->texts(),
              givesUp ? std::vector<std::string>{kHeavyTrafficText} : std::vector<std::string>{});
    if (givesUp) {
        EXPECT_EQ(boxes->boxes().front().icon, BoxIcon::Exclamation);
    }
    // The worker must have released its slot before any box, so the page can close while a box is
    // open.
    EXPECT_EQ(boxes->shownWhileHeld(), 0);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        const PackageFile& file = scene.files()[i];
        EXPECT_EQ(service.Stats(file.name).gets, c.gets[i]) << file.name;
        const std::string local = scene.LocalPath(file.name);
        switch (c.localFiles[i]) {
            case 'S':
                // TestFolder::ReadFile takes a path relative to the test folder, hence
                // fs::relative.
                EXPECT_EQ(scene.folder().ReadFile(fs::relative(local, scene.folder().path())),
                          file.content)
                    << file.name;
                break;
            case 'P':
                EXPECT_TRUE(fs::exists(local)) << file.name;
                break;
            default:
                EXPECT_FALSE(fs::exists(local)) << file.name;
        }
    }
    const std::vector<int> progress = page.view->progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    // Next is enabled only on success, and only then does the bar reach 100 with the finished
    // text.
    EXPECT_EQ(page.view->nextEnabled(), !givesUp);
    if (!givesUp) {
        EXPECT_EQ(progress.back(), 100);
        EXPECT_EQ(page.view->statusTexts().back(), kDownloadFinishedText);
    }
    // After the end the slot is empty and the done event is set, so a later start or close does
    // not wait.
    EXPECT_FALSE(CurrentWorker(state));
    EXPECT_TRUE(CurrentWorkerDoneEvent(state)->IsSet());
}

// The gets column shows that failures share one budget of six per run. In
// "TwoFailuresOnEachOfThreeFiles", each file's first two GETs fail: file 1 takes 2 failures and 1
// success (3 GETs), and file 2 the same (3 GETs, 4 failures). File 3's two failures make six, so
// the run stops at 2 GETs and the third file is absent. A single file that always fails is fetched
// six times.
INSTANTIATE_TEST_SUITE_P(
    Runs, DownloadWorkerTest,
    ::testing::Values(WorkerCase{"UpperCaseDigestsVerify",
                                 {30000, 20000},
                                 {},
                                 "TRV5",
                                 Digests::UpperCase,
                                 kNextCommandId,
                                 {1, 1},
                                 "SS"},
                      WorkerCase{"DigestThatNeverMatchesIsFetchedSixTimes",
                                 {30000},
                                 {"bad-hash"},
                                 "TRV5",
                                 Digests::AsListed,
                                 kCancelCommandId,
                                 {6},
                                 "-"},
                      WorkerCase{"TwoFailuresOnEachOfThreeFilesEndAtTheSixth",
                                 {30000, 30000, 30000},
                                 {"drop-after=10000", "faulty-requests=2"},
                                 "TRV5",
                                 Digests::AsListed,
                                 kCancelCommandId,
                                 {3, 3, 2},
                                 "SS-"},
                      WorkerCase{"DroppedConnectionIsRetried",
                                 {30000},
                                 {"drop-after=10000", "faulty-requests=1"},
                                 "TRV5",
                                 Digests::AsListed,
                                 kNextCommandId,
                                 {2},
                                 "S"},
                      WorkerCase{"ConnectionDroppedEveryTimeEndsTheRunAtTheSixth",
                                 {30000},
                                 {"drop-after=2000"},
                                 "TRV5",
                                 Digests::AsListed,
                                 kCancelCommandId,
                                 {6},
                                 "-"},
                      WorkerCase{"HtmlErrorPageIsNotRarAndRetried",
                                 {30000},
                                 {"html-error", "faulty-requests=1"},
                                 "TRV5",
                                 Digests::AsListed,
                                 kNextCommandId,
                                 {2},
                                 "S"},
                      WorkerCase{"HtmlErrorPageEveryTimeEndsTheRun",
                                 {30000},
                                 {"html-error"},
                                 "TRV5",
                                 Digests::AsListed,
                                 kCancelCommandId,
                                 {6},
                                 "-"},
                      WorkerCase{"BodyWithoutRarSignatureIsRetried",
                                 {30000},
                                 {"not-rar", "faulty-requests=1"},
                                 "TRV5",
                                 Digests::AsListed,
                                 kNextCommandId,
                                 {2},
                                 "S"},
                      WorkerCase{"Tr27WithoutDigestsSkipsSignatureAndDigest",
                                 {30000, 20000},
                                 {"not-rar", "bad-hash"},
                                 "TR27",
                                 Digests::NoneListed,
                                 kNextCommandId,
                                 {1, 1},
                                 "PP"},
                      WorkerCase{"Tr27FileWhoseListedDigestFailsIsNeverAccepted",
                                 {30000},
                                 {"bad-hash"},
                                 "TR27",
                                 Digests::AsListed,
                                 kCancelCommandId,
                                 {6},
                                 "-"},
                      WorkerCase{"Tr27RetriesAnErrorPageInsteadOfKeepingIt",
                                 {30000},
                                 {"html-error", "faulty-requests=1"},
                                 "TR27",
                                 Digests::AsListed,
                                 kNextCommandId,
                                 {2},
                                 "S"},
                      WorkerCase{"ChunkedBodiesWithoutLengthAreDownloaded",
                                 {30000, 20000},
                                 {"no-length"},
                                 "TRV5",
                                 Digests::AsListed,
                                 kNextCommandId,
                                 {1, 1},
                                 "SS"},
                      WorkerCase{"FileWithoutDigestIsNeverAccepted",
                                 {30000, 20000},
                                 {},
                                 "TRV5",
                                 Digests::LastMissing,
                                 kCancelCommandId,
                                 {1, 6},
                                 "S-"}),
    CaseName());

TEST(DownloadWorker, PresentCopyOfTheRightSizeIsVerifiedNotFetched) {
    // The service needs ten seconds for the first body, so a body the worker
    // did not copy cannot have been sent to its end either.
    DownloadScene scene(PackageFiles({4 << 20, 20000}));
    // The present copy is byte for byte the served file; its age of a year would change if the
    // worker rewrote it.
    const PackageFile& present = scene.files()[0];
    scene.folder().WriteFile(fs::relative(scene.LocalPath(present.name), scene.folder().path()),
                             present.content);
    const auto oldTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(scene.LocalPath(present.name), oldTime);
    // At 400 KB per second the 4 << 20 = 4,194,304-byte body takes about 10 s, so a full send
    // would show in the stats.
    UpdateServiceProcess service(scene.catalogFolder(), {"slow=400"});
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    FillUpdateLists(state, scene, service);
    state.ModelCode = "TRV5";
    PageDouble page;

    ASSERT_TRUE(RunWorkerToEnd(state, page));

    EXPECT_EQ(page.Commands(), std::vector<uintptr_t>{kNextCommandId});
    EXPECT_TRUE(page.boxes->texts().empty());
    EXPECT_EQ(service.Stats(present.name).completed, 0u);
    // Four bytes are enough to check the RAR signature; the size match spares the rest of the
    // body.
    EXPECT_EQ(service.Stats(present.name).bytesSent, 4u) << "only the signature is asked for";
    EXPECT_EQ(service.Stats(scene.files()[1].name).completed, 1u);
    // An unchanged time shows the present copy was verified in place, not written again.
    EXPECT_EQ(fs::last_write_time(scene.LocalPath(present.name)), oldTime);
    EXPECT_EQ(page.view->progress().back(), 100);
}

TEST(DownloadWorker, ChunkedBodyIsFetchedEvenWhenACopyIsPresent) {
    // Without a body size there is nothing to compare a present copy with.
    DownloadScene scene(PackageFiles({30000}));
    const PackageFile& file = scene.files()[0];
    scene.folder().WriteFile(fs::relative(scene.LocalPath(file.name), scene.folder().path()),
                             file.content);
    UpdateServiceProcess service(scene.catalogFolder(), {"no-length"});
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    FillUpdateLists(state, scene, service);
    PageDouble page;

    ASSERT_TRUE(RunWorkerToEnd(state, page));

    EXPECT_EQ(page.Commands(), std::vector<uintptr_t>{kNextCommandId});
    // With "no-length" the body has no size to compare with the copy, so it is fetched in full
    // once.
    EXPECT_EQ(service.Stats(file.name).completed, 1u);
    // The bar only moves from file to file: 0 during the copy, 100 at the end.
    for (const int percent : page.view->progress()) {
        EXPECT_TRUE(percent == 0 || percent == 100) << percent;
    }
}

// Three equal files should move the bar in thirds, rise monotonically and reach 100 only at the
// end.
TEST(DownloadWorker, ProgressWithThreeFilesShowsThirds) {
    DownloadScene scene(PackageFiles({20000, 20000, 20000}));
    UpdateServiceProcess service(scene.catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    FillUpdateLists(state, scene, service);
    PageDouble page;

    ASSERT_TRUE(RunWorkerToEnd(state, page));

    const std::vector<int> progress = page.view->progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // 33 and 66 are 100 × 1/3 and 100 × 2/3 truncated; 99 is the last value before 100 is shown.
    for (const int boundary : {33, 66, 99}) {
        EXPECT_NE(std::find(progress.begin(), progress.end(), boundary), progress.end())
            << boundary;
    }
    // 100 appears only once every file is accepted.
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 1);
    const std::vector<std::string> texts = page.view->statusTexts();
    ASSERT_GE(texts.size(), 2u);
    // The last text is the finished text, so the one before it carries the 99 % value.
    EXPECT_NE(texts[texts.size() - 2].find("下載進度：99 %"), std::string::npos);
    // A repaint after each file and one at the end; then Next.
    const auto messages = page.poster->messages();
    // One repaint after each of the three files and one at the end make at least four.
    EXPECT_GE(std::count_if(messages.begin(), messages.end(),
                            [](const auto& m) { return m.message == kMsgRepaint; }),
              4);
    ASSERT_FALSE(messages.empty());
    // The run ends by posting the Next command, with its control id in wParam.
    EXPECT_EQ(messages.back().message, kMsgCommand);
    EXPECT_EQ(messages.back().wParam, kNextCommandId);
}

TEST(DownloadWorker, PageStatusHoldsWhatThePageShowsLast) {
    DownloadScene scene(PackageFiles({20000, 20000}));
    UpdateServiceProcess service(scene.catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    FillUpdateLists(state, scene, service);
    PageDouble page;
    // A DownloadStatus serves as the view in place of RecordingView; it keeps only the last text
    // and progress and whether Next is enabled.
    auto status = std::make_shared<DownloadStatus>();
    EXPECT_FALSE(status->NextEnabled());

    const DownloadStart start = StartDownload(state, {page.poster, page.boxes, status});
    ASSERT_TRUE(start.started);
    // start.worker is waited on directly because RunWorkerToEnd works only with a PageDouble.
    ASSERT_TRUE(start.worker->Wait(kWorkerEndTimeoutMs));

    EXPECT_EQ(status->StatusText(), kDownloadFinishedText);
    EXPECT_EQ(status->Progress(), 100);
    EXPECT_TRUE(status->NextEnabled());
}

// With no URIs in the state, StartDownload refuses at once: one exclamation box, no worker and no
// posted message.
TEST(DownloadWorker, EmptyListTellsTheUserAndStartsNoWorker) {
    WizardState state;
    PageDouble page;
    page.boxes->Answer(kAnswerOk);
    const DownloadStart start = StartDownload(state, page.Link());
    EXPECT_FALSE(start.started);
    EXPECT_FALSE(CurrentWorker(state));
    ASSERT_EQ(page.boxes->boxes().size(), 1u);
    EXPECT_EQ(page.boxes->boxes()[0].text, kNothingToDownloadText);
    EXPECT_EQ(page.boxes->boxes()[0].icon, BoxIcon::Exclamation);
    EXPECT_TRUE(page.poster->messages().empty());
}

// Runs the worker on a one-file list that ends with a stop box, and checks
// the box and the orderly end.
void ExpectStopBox(WizardState& state, const std::string& expectedText) {
    PageDouble page;
    auto boxes = std::make_shared<SlotWatchingBoxes>(state);
    page.boxes = boxes;
    // OK is scripted beforehand so the stop box returns and the worker can end.
    boxes->Answer(kAnswerOk);
    // The caller's state must already hold a list the worker can start on; the run is expected to
    // end at the first failure.
    ASSERT_TRUE(RunWorkerToEnd(state, page));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, expectedText);
    EXPECT_EQ(boxes->boxes()[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes->shownWhileHeld(), 0);
    // A failed run posts Cancel only and leaves Next disabled.
    EXPECT_EQ(page.Commands(), std::vector<uintptr_t>{kCancelCommandId});
    EXPECT_FALSE(page.view->nextEnabled());
    EXPECT_FALSE(CurrentWorker(state));
}

struct SessionErrorCase : NamedCase {
    const char* uri;
    // The transport's failure; CURLE_OK when the address is refused before
    // any request, for want of a usable file name.
    CURLcode transportError;
};

// gtest prints the case by its name.
class SessionErrorTest : public ::testing::TestWithParam<SessionErrorCase> {};

// The list is built by hand with no service, so the run ends at the session or at the name check;
// the 40-character hash is never reached.
TEST_P(SessionErrorTest, EndsTheRunWithTheCause) {
    const SessionErrorCase& c = GetParam();
    TestFolder folder;
    WizardState state;
    // ExeFolder is in Windows form with its trailing backslash, as ExeFolder() in the scene gives
    // it.
    state.ExeFolder = platform::ToWindowsPath(folder.path()) + "\\";
    state.ModelCode = "TRV5";
    state.UpdateFileUris = {c.uri};
    state.UpdateFileHashes = {std::string(40, '0')};
    PageDouble page;
    auto boxes = std::make_shared<SlotWatchingBoxes>(state);
    page.boxes = boxes;
    boxes->Answer(kAnswerOk);

    ASSERT_TRUE(RunWorkerToEnd(state, page));

    // A refused name is reported with the URI in kBadFileNameCauseFormat; a transport failure is
    // reported with the text for its CURLcode. Either cause is then wrapped in
    // kDownloadFailedFormat.
    const std::string cause = c.transportError == CURLE_OK
                                  ? FormatText(kBadFileNameCauseFormat, c.uri)
                                  : InternetErrorText(c.transportError);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, FormatText(kDownloadFailedFormat, cause.c_str()));
    EXPECT_EQ(boxes->boxes()[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes->shownWhileHeld(), 0);
    EXPECT_EQ(page.Commands(), std::vector<uintptr_t>{kCancelCommandId});
    // Nothing was written.
    EXPECT_FALSE(folder.Exists("更新精靈"));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SessionErrorTest,
    ::testing::Values(
        // Port 1 on the loopback address has no listener.
        SessionErrorCase{"ConnectionRefused", "http://127.0.0.1:1/files/a.part1.rar",
                         CURLE_COULDNT_CONNECT},
        SessionErrorCase{"OtherSchemeIsNotFetched", "file:///etc/passwd.rar",
                         CURLE_UNSUPPORTED_PROTOCOL},
        SessionErrorCase{"NameThatLeavesTheFolder", "http://127.0.0.1:1/files/..\\..\\x.rar",
                         CURLE_OK},
        SessionErrorCase{"AddressWithoutFileName", "http://127.0.0.1:1/files/", CURLE_OK}),
    CaseName());

TEST(DownloadWorker, FolderThatCannotBeCreatedEndsWithAMessage) {
    DownloadScene scene(PackageFiles({30000}));
    UpdateServiceProcess service(scene.catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    FillUpdateLists(state, scene, service);
    // The program folder is a file, so no folder can be made inside it.
    scene.folder().WriteFile("blocker", "not a folder");
    // ExeFolder names a plain file, so the download folder below it cannot be made.
    state.ExeFolder = platform::ToWindowsPath(scene.folder().path() + "/blocker") + "\\";
    const std::string downloadFolder = DownloadFolderOf(state.ExeFolder);
    // The test tries the same folder itself to learn the platform error code the message must
    // quote; the assertion makes sure it really failed.
    const uint32_t error = platform::CreateFolder(downloadFolder);
    ASSERT_NE(error, platform::kErrorSuccess);

    ExpectStopBox(state, FormatText(kDownloadFailedFormat,
                                    FormatText(kFolderFailedCauseFormat, downloadFolder.c_str(),
                                               platform::FormatMessageText(error).c_str())
                                        .c_str()));
}

struct WriteErrorCase : NamedCase {
    // The read-only file is "old", 3 bytes against 30000, so the worker must replace it rather
    // than accept it.
    bool diskFull;  // otherwise a read-only file of another size is in the way
};

// gtest prints the case by its name.
class WriteErrorTest : public ::testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteErrorTest, IsNotRetriedAndTellsTheCause) {
    DownloadScene scene(PackageFiles({30000}));
    const PackageFile& file = scene.files()[0];
    UpdateServiceProcess service(scene.catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    FillUpdateLists(state, scene, service);
    const std::string local = scene.LocalPath(file.name);
    // The download folder is made first so the link or the read-only file can be put into it.
    fs::create_directories(scene.downloadFolder());
    uint32_t error = platform::kErrorSuccess;
    const std::string part = PartialPath(scene, file.name);
    std::string windowsPath;
    if (GetParam().diskFull) {
        // Every write to /dev/full fails with "no space left"; the body is
        // received under the part name.
        fs::create_symlink("/dev/full", part);
        // Writes to /dev/full fail with no space left; the message names the part file, since the
        // body is written there.
        error = platform::kErrorDiskFull;
        windowsPath = WindowsLocalPath(scene, PartialFileNameOf(file.name));
    } else {
        // The body is received and checked, but cannot replace this file.
        scene.folder().WriteFile(fs::relative(local, scene.folder().path()), "old");
        // Without write permission the checked body cannot replace the file; the message names the
        // final file.
        fs::permissions(local, fs::perms::owner_read | fs::perms::group_read);
        error = platform::kErrorAccessDenied;
        windowsPath = WindowsLocalPath(scene, file.name);
    }

    ExpectStopBox(state, FormatText(kDownloadFailedFormat,
                                    FormatText(kWriteFailedCauseFormat, windowsPath.c_str(),
                                               platform::FormatMessageText(error).c_str())
                                        .c_str()));

    // One body, however the file in the way was checked first: no retry.
    EXPECT_EQ(service.Stats(file.name).completed, 1u);
    if (GetParam().diskFull) {
        // The part that could not be written (here the link) is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
    } else {
        // A file this run did not create is left alone.
        EXPECT_EQ(scene.folder().ReadFile(fs::relative(local, scene.folder().path())), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, WriteErrorTest,
                         ::testing::Values(WriteErrorCase{"DiskFull", true},
                                           WriteErrorCase{"ReadOnlyFile", false}),
                         CaseName());

TEST(DownloadWorker, ConfirmedCloseStopsTheWorkerAndKeepsThePartForALaterRun) {
    // At 64 KB per second this file would take about a minute.
    DownloadScene scene(PackageFiles({4 << 20}));
    const PackageFile& file = scene.files()[0];
    // Held in a unique_ptr so a failing run can stop the service early and let the worker end.
    auto service = std::make_unique<UpdateServiceProcess>(scene.catalogFolder(),
                                                          std::vector<std::string>{"slow=64"});
    ASSERT_TRUE(service->running()) << service->startError();
    WizardState state;
    FillUpdateLists(state, scene, *service);
    PageDouble page;
    // Yes confirms the stop-worker question that ConfirmPageClose shows.
    page.boxes->Answer(kAnswerYes);
    const DownloadStart start = StartDownload(state, page.Link());
    ASSERT_TRUE(start.started);
    // Waiting for at least 1 % makes sure bytes have reached the part before the close.
    const bool copying = page.view->WaitForProgress(1, 30000);
    EXPECT_TRUE(copying) << "the copy did not start";

    // ConfirmPageClose asks through the page's boxes, then waits for the worker's done event.
    EXPECT_TRUE(ConfirmPageClose(state, *page.boxes));

    // The close waited for WorkerDoneEvent; the worker has ended, not just
    // outlived the wait.
    const bool ended = start.worker->Wait(5000);
    EXPECT_TRUE(ended);
    // If the copy never started or the worker did not end, the test makes sure the worker ends
    // before the local state and page go away.
    if (!copying || !ended) {
        // Without its service the worker fails fast, so the state it uses
        // outlives it even in a failing run.
        service.reset();
        // Answering any further box lets a worker blocked in a box reach its end.
        page.boxes->AnswerEveryBoxWith(kAnswerOk);
        start.worker->Wait(kWorkerEndTimeoutMs);
        return;
    }
    EXPECT_FALSE(CurrentWorker(state));
    // The only box is the confirmation; the worker shows no failure box and posts no command after
    // a stop.
    EXPECT_EQ(page.boxes->texts(), std::vector<std::string>{LoadString(IDS_CONFIRM_STOP_WORKER)});
    EXPECT_TRUE(page.Commands().empty());
    // The final file does not exist; only the part holds what arrived.
    EXPECT_FALSE(fs::exists(scene.LocalPath(file.name)));
    // What came is kept in the part, which a later run continues.
    const std::string part = PartialPath(scene, file.name);
    ASSERT_TRUE(fs::exists(part));
    const std::string received = scene.folder().ReadFile(fs::relative(part, scene.folder().path()));
    EXPECT_GT(received.size(), 0u);
    // The part must be an exact prefix of the served body, so a later run can continue from its
    // end.
    EXPECT_EQ(received, file.content.substr(0, received.size()));
}

struct DuplicateNameCase : NamedCase {
    // Appended to the service's base URL; every entry gets the same 40-character hash.
    std::vector<std::string> paths;  // below the service's address
    const char* repeatedName;        // the name the message gives
};

// gtest prints the case by its name.
class DuplicateNameTest : public ::testing::TestWithParam<DuplicateNameCase> {};

// A list whose local names collide is refused by StartDownload before any request or folder is
// made.
TEST_P(DuplicateNameTest, ListIsRefusedBeforeAnyDownload) {
    const DuplicateNameCase& c = GetParam();
    DownloadScene scene(PackageFiles({30000, 20000}));
    UpdateServiceProcess service(scene.catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    state.ExeFolder = scene.ExeFolder();
    state.ModelCode = "TRV5";
    for (const std::string& path : c.paths) {
        state.UpdateFileUris.push_back(service.baseUrl() + path);
        state.UpdateFileHashes.push_back(std::string(40, '0'));
    }
    PageDouble page;
    page.boxes->Answer(kAnswerOk);

    const DownloadStart start = StartDownload(state, page.Link());
    // If the worker started anyway, the test waits for it so it does not outlive the state and
    // page while the failures are reported.
    if (start.started) {
        start.worker->Wait(kWorkerEndTimeoutMs);
    }

    EXPECT_FALSE(start.started);
    ASSERT_EQ(page.boxes->boxes().size(), 1u);
    // The message names the later of the two colliding entries, as it stands in the list.
    EXPECT_EQ(page.boxes->boxes()[0].text, FormatText(kDuplicateFileNameFormat, c.repeatedName));
    EXPECT_EQ(page.boxes->boxes()[0].icon, BoxIcon::Stop);
    EXPECT_TRUE(page.poster->messages().empty());
    for (const PackageFile& file : scene.files()) {
        EXPECT_EQ(service.Stats(file.name).gets, 0u) << file.name;
    }
    // No download folder is made when the list is refused.
    EXPECT_FALSE(fs::exists(scene.downloadFolder()));
}

// In the last case, map2401_15.part1.rar is received under map2401_15.part1.rar.partial, so a
// listed file of that name would collide with it.
INSTANTIATE_TEST_SUITE_P(
    Lists, DuplicateNameTest,
    ::testing::Values(
        DuplicateNameCase{"SameAddressTwice",
                          {"/files/map2401_15.part1.rar", "/files/map2401_15.part2.rar",
                           "/files/map2401_15.part1.rar"},
                          "map2401_15.part1.rar"},
        DuplicateNameCase{"SameNameInTwoFolders",
                          {"/files/map2401_15.part2.rar", "/old/map2401_15.part2.rar"},
                          "map2401_15.part2.rar"},
        // The download folder, like the Windows one, does not tell them apart.
        DuplicateNameCase{"NamesDifferingInCase",
                          {"/files/map2401_15.part1.rar", "/files/MAP2401_15.PART1.RAR"},
                          "MAP2401_15.PART1.RAR"},
        // One file's name is the name the other is received under.
        DuplicateNameCase{"NameOfAnotherFilesPart",
                          {"/files/map2401_15.part1.rar", "/files/map2401_15.part1.rar.partial"},
                          "map2401_15.part1.rar.partial"}),
    CaseName());

}  // namespace
