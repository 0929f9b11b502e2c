// What a download run does with the files it finds in the download folder: a
// file already there, and the part of a body an earlier transfer left behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/download_texts.h"
#include "download/sha1.h"
#include "download_test_support.h"
#include "support/named_case.h"

namespace {

namespace fs = std::filesystem;

// The one file the scene serves; the local copy and the part the test writes and checks are both
// found from this name.
constexpr const char* kName = "map2401_15.part1.rar";
// Length of the served body; with kPartBytes a continuation has 60000 − 45000 = 15000 bytes left
// to send, the figure in the resumed cases' bytesSent.
constexpr size_t kServedBytes = 60000;
// Length of ServedPart, WrongPart and ForeignPart alike, so among those three only the bytes tell
// one part from another.
constexpr size_t kPartBytes = 45000;
// What the check of a file already there asks for: the body's signature.
constexpr size_t kHeadBytes = 4;

// Contents a file in the download folder can have.
enum class Content {
    None,
    Served,         // the body the service serves
    Good,           // another update file (50000 bytes) the list may vouch for instead
    ServedPart,     // the first 45000 bytes of the served body
    WrongPart,      // 45000 bytes that start like an update file but are not the served body's
    ForeignPart,    // the served body's first 45000 bytes under another signature
    ServedAndMore,  // the served body followed by 60 bytes more
};

// Builds the content afresh on each call; the expectations compare against a second call, so the
// test relies on RarBody giving the same bytes for the same length and seed, and Good and
// WrongPart use seeds other than the served body's 31.
std::string ContentOf(Content content) {
    const std::string served = RarBody(kServedBytes, 31);
    switch (content) {
        case Content::None:
            // The test writes no file for None, and as an expected result it means the file or
            // part must be absent.
            return {};
        case Content::Served:
            return served;
        // At 50000 bytes its size differs from the 60000 served; when its own digest is listed,
        // every served body fails the digest and the run ends in Cancel with this file left as it
        // was.
        case Content::Good:
            return RarBody(50000, 32);
        // The served body's exact start, so a range from byte 45000 completes it:
        // PartLeftByAnEarlierRunIsContinued expects one request, a range, carrying 15000 bytes.
        case Content::ServedPart:
            return served.substr(0, kPartBytes);
        // Same length as ServedPart, but its bytes are not the served body's, so only the digest
        // can reject it: the case expects a range of 15000 bytes, then a whole body of 60000,
        // 75000 in all over two requests.
        case Content::WrongPart:
            return RarBody(kPartBytes, 33);
        // Four signature bytes plus 44996 from offset 4 keep the length at 45000; with this ZIP
        // signature the case expects a single plain request of 60000 bytes and no range at all.
        case Content::ForeignPart:
            return "PK\3\4" + served.substr(4, kPartBytes - 4);
        // 60060 bytes, longer than the body; the case expects two requests, one a range, and 60000
        // body bytes in all, one body's worth.
        case Content::ServedAndMore:
            return served + std::string(60, 'x');
    }
    // Reached only by a value outside the enumerators.
    return {};
}

// One run: what the folder holds and what the service does beforehand, then the command, the
// service's counts and the files the run must end with.
struct LocalFilesCase : NamedCase {
    // Fault words handed unchanged to UpdateServiceProcess, such as drop-after=N or
    // faulty-requests=1; most cases pass none.
    std::vector<std::string> faults;
    Content file;                // the file in the download folder before the run
    Content part;                // the part an earlier transfer left
    // The test overwrites the list's only digest with this content's SHA-1, so it decides which
    // bytes the run accepts; Good here makes every served body fail.
    Content listed;              // whose digest the update list gives
    uint32_t rateWindowSeconds;  // 0: the program's own window
    uintptr_t command;           // the command that ends the page
    // Every request for the file, range requests included:
    // FileOfTheRightSizeIsCheckedWithoutItsBody counts 1 get, which is also its 1 range get.
    uint64_t gets;
    // Range requests alone, signature checks and continuations both: GoodFileOutlivesCutBodies
    // counts 6, one 4-byte check and five continuations of a body cut after 5000 bytes each time.
    uint64_t rangeGets;
    // A sum over every request, so each signature check adds kHeadBytes: six checks and six whole
    // bodies give 6 × 60000 + 6 × 4 = 360024.
    int64_t bytesSent;  // body bytes the service sent in all; -1: not checked
    // Compared byte for byte with ContentOf; None requires the file to be gone.
    Content fileAfter;
    // Otherwise the part must equal that many leading bytes of the served body: 30000 after six
    // pieces of 5000, or all 60000 when the body never counts as complete.
    size_t partBytesAfter;  // 0: no part left
};

// gtest prints the case by its name.
class LocalFilesTest : public ::testing::TestWithParam<LocalFilesCase> {};

// Writes the case's starting files, starts the service with its faults, points the list's digest
// at the chosen content, runs the worker to its end, then checks the page's command and boxes, the
// service's counts and what the folder holds.
TEST_P(LocalFilesTest, KeepsGoodFilesAndContinuesParts) {
    const LocalFilesCase& c = GetParam();
    // The service serves the Served body under kName whatever content the list vouches for.
    DownloadScene scene({{kName, ContentOf(Content::Served)}});
    const std::string local = scene.LocalPath(kName);
    const std::string part = PartialPath(scene, kName);
    // The folder's WriteFile and ReadFile take paths relative to the folder, while LocalPath and
    // PartialPath give full paths, which fs::exists and fs::file_size use directly.
    const auto relative = [&](const std::string& path) {
        return fs::relative(path, scene.folder().path()).string();
    };
    // The files are in place before the service and the worker start, as an earlier run would have
    // left them.
    if (c.file != Content::None) {
        scene.folder().WriteFile(relative(local), ContentOf(c.file));
    }
    if (c.part != Content::None) {
        scene.folder().WriteFile(relative(part), ContentOf(c.part));
    }
    UpdateServiceProcess service(scene.catalogFolder(), c.faults);
    // Stops the case if the service process did not start, printing why.
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    FillUpdateLists(state, scene, service);
    // Replacing index 0 below covers the list only when it holds exactly one digest.
    ASSERT_EQ(state.UpdateFileHashes.size(), 1u);
    state.UpdateFileHashes[0] = Sha1Hex(ComputeSha1(ContentOf(c.listed)));
    state.ModelCode = "TRV5";
    PageDouble page;
    // Each message box the run raises is answered OK; the box texts are still recorded and checked
    // after the run.
    page.boxes->AnswerEveryBoxWith(kAnswerOk);
    TransferLimits limits;
    // Zero keeps TransferLimits' own window; only TooSlowBodyIsCutAndContinued sets 1 second, so
    // its dripping body is cut and then continued once.
    if (c.rateWindowSeconds > 0) {
        limits.windowSeconds = c.rateWindowSeconds;
    }

    // Fails the case at once if the worker does not reach its end.
    ASSERT_TRUE(RunWorkerToEnd(state, page, limits));

    // Exactly one command ends the page: Next after a file that passed, Cancel after the attempts
    // ran out.
    EXPECT_EQ(page.Commands(), std::vector<uintptr_t>{c.command});
    // A Cancel must come with one box holding the heavy-traffic text, a Next with no box at all.
    EXPECT_EQ(page.boxes->texts(), c.command == kCancelCommandId
                                       ? std::vector<std::string>{kHeavyTrafficText}
                                       : std::vector<std::string>{});
    const UpdateServiceProcess::FileStats stats = service.Stats(kName);
    EXPECT_EQ(stats.gets, c.gets);
    EXPECT_EQ(stats.rangeGets, c.rangeGets);
    // Cases that set -1 leave the byte total unchecked; the counts of requests are still checked.
    if (c.bytesSent >= 0) {
        EXPECT_EQ(stats.bytesSent, static_cast<uint64_t>(c.bytesSent));
    }
    // DigestFailureAfterAResumeCountsInTheBudget expects no file: the resumed part and five whole
    // bodies all fail a digest of other content.
    if (c.fileAfter == Content::None) {
        EXPECT_FALSE(fs::exists(local));
    } else {
        ASSERT_TRUE(fs::exists(local));
        // Compares with == inside EXPECT_TRUE, so a mismatch prints the size instead of tens of
        // thousands of content bytes.
        EXPECT_TRUE(scene.folder().ReadFile(relative(local)) == ContentOf(c.fileAfter))
            << "the file holds " << fs::file_size(local) << " other bytes";
    }
    // Most cases expect no part; FileOfTheRightSizeIsKeptAndThePartDropped expects the part
    // written before the run to be gone.
    if (c.partBytesAfter == 0) {
        EXPECT_FALSE(fs::exists(part));
    } else {
        ASSERT_TRUE(fs::exists(part));
        // A part is always the start of the served body.
        EXPECT_TRUE(scene.folder().ReadFile(relative(part)) ==
                    ContentOf(Content::Served).substr(0, c.partBytesAfter))
            << "the part holds " << fs::file_size(part) << " bytes";
    }
}

// Ends a run whose file passed its digest.
constexpr uintptr_t kNext = kNextCommandId;
// Ends a run that used up its attempts: the Good-file cases show six of them, six whole bodies or
// six signature checks.
constexpr uintptr_t kCancel = kCancelCommandId;
// Makes the service announce 3 × 2^30 bytes for a 60000-byte body; the case expects seven
// requests, six of them ranges, and 60004 bytes, which fits one 4-byte check, one whole body and
// five ranges adding nothing, with all 60000 bytes left in the part.
constexpr const char* kThreeGiB = "announce-length=3221225472";

// CutBodyIsContinuedInTheSameRun, with one faulty request cut at 20000, expects 2 gets and 1
// range: 20000 bytes, then a range of 40000. CutEveryTimeIsContinuedEveryTime cuts each request
// and needs 3 and 2, three pieces of 20000. ServerWithoutRangesSendsTheWholeBody counts its one
// request as a range yet gets 60000 bytes, and ErrorPageOnAContinuationKeepsThePart needs two
// ranges for only the 15000 missing body bytes.
INSTANTIATE_TEST_SUITE_P(Runs, LocalFilesTest,
                         ::testing::Values(
                             // A good copy is never touched by a transfer that fails.
                             LocalFilesCase{"GoodFileOutlivesBodiesOfAnotherLength",
                                            {},
                                            Content::Good,
                                            Content::None,
                                            Content::Good,
                                            0,
                                            kCancel,
                                            12,
                                            6,
                                            6 * kServedBytes + 6 * kHeadBytes,
                                            Content::Good,
                                            0},
                             LocalFilesCase{"GoodFileOutlivesCutBodies",
                                            {"drop-after=5000"},
                                            Content::Good,
                                            Content::None,
                                            Content::Good,
                                            0,
                                            kCancel,
                                            7,
                                            6,
                                            30000 + kHeadBytes,
                                            Content::Good,
                                            30000},
                             LocalFilesCase{"GoodFileOutlivesAThreeGiBAnnouncement",
                                            {kThreeGiB},
                                            Content::Served,
                                            Content::None,
                                            Content::Served,
                                            0,
                                            kCancel,
                                            7,
                                            6,
                                            kServedBytes + kHeadBytes,
                                            Content::Served,
                                            kServedBytes},
                             // A file of the right size costs its first bytes only.
                             LocalFilesCase{"FileOfTheRightSizeIsCheckedWithoutItsBody",
                                            {},
                                            Content::Served,
                                            Content::None,
                                            Content::Served,
                                            0,
                                            kNext,
                                            1,
                                            1,
                                            kHeadBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"FileOfTheRightSizeButAnotherSignatureIsKept",
                                            {"not-rar"},
                                            Content::Served,
                                            Content::None,
                                            Content::Served,
                                            0,
                                            kCancel,
                                            6,
                                            6,
                                            6 * kHeadBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"OldFileOfAnotherSizeIsReplacedByTheCheckedBody",
                                            {},
                                            Content::Good,
                                            Content::None,
                                            Content::Served,
                                            0,
                                            kNext,
                                            2,
                                            1,
                                            kServedBytes + kHeadBytes,
                                            Content::Served,
                                            0},
                             // A part left behind is continued with a range request.
                             LocalFilesCase{"PartLeftByAnEarlierRunIsContinued",
                                            {},
                                            Content::None,
                                            Content::ServedPart,
                                            Content::Served,
                                            0,
                                            kNext,
                                            1,
                                            1,
                                            kServedBytes - kPartBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"CutBodyIsContinuedInTheSameRun",
                                            {"drop-after=20000", "faulty-requests=1"},
                                            Content::None,
                                            Content::None,
                                            Content::Served,
                                            0,
                                            kNext,
                                            2,
                                            1,
                                            kServedBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"CutEveryTimeIsContinuedEveryTime",
                                            {"drop-after=20000"},
                                            Content::None,
                                            Content::None,
                                            Content::Served,
                                            0,
                                            kNext,
                                            3,
                                            2,
                                            kServedBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"TooSlowBodyIsCutAndContinued",
                                            {"drip=100", "faulty-requests=1"},
                                            Content::None,
                                            Content::None,
                                            Content::Served,
                                            1,
                                            kNext,
                                            2,
                                            1,
                                            -1,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"PartThatFailsTheDigestIsFetchedWhole",
                                            {},
                                            Content::None,
                                            Content::WrongPart,
                                            Content::Served,
                                            0,
                                            kNext,
                                            2,
                                            1,
                                            kServedBytes - kPartBytes + kServedBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"DigestFailureAfterAResumeCountsInTheBudget",
                                            {},
                                            Content::None,
                                            Content::ServedPart,
                                            Content::Good,
                                            0,
                                            kCancel,
                                            6,
                                            1,
                                            kServedBytes - kPartBytes + 5 * kServedBytes,
                                            Content::None,
                                            0},
                             LocalFilesCase{"PartWithoutTheSignatureIsFetchedWhole",
                                            {},
                                            Content::None,
                                            Content::ForeignPart,
                                            Content::Served,
                                            0,
                                            kNext,
                                            1,
                                            0,
                                            kServedBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"CompletePartIsCheckedNotFetchedAgain",
                                            {},
                                            Content::None,
                                            Content::Served,
                                            Content::Served,
                                            0,
                                            kNext,
                                            1,
                                            1,
                                            0,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"PartLongerThanTheBodyIsFetchedWhole",
                                            {},
                                            Content::None,
                                            Content::ServedAndMore,
                                            Content::Served,
                                            0,
                                            kNext,
                                            2,
                                            1,
                                            kServedBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"ErrorPageOnAContinuationKeepsThePart",
                                            {"html-error", "faulty-requests=1"},
                                            Content::None,
                                            Content::ServedPart,
                                            Content::Served,
                                            0,
                                            kNext,
                                            2,
                                            2,
                                            kServedBytes - kPartBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"ServerWithoutRangesSendsTheWholeBody",
                                            {"no-range"},
                                            Content::None,
                                            Content::ServedPart,
                                            Content::Served,
                                            0,
                                            kNext,
                                            1,
                                            1,
                                            kServedBytes,
                                            Content::Served,
                                            0},
                             LocalFilesCase{"FileOfTheRightSizeIsKeptAndThePartDropped",
                                            {},
                                            Content::Served,
                                            Content::ServedPart,
                                            Content::Served,
                                            0,
                                            kNext,
                                            1,
                                            1,
                                            -1,
                                            Content::Served,
                                            0}),
                         CaseName());

// Writes 90 % of a 1 MiB body as the part and serves the rest slowly, then checks that progress
// includes the part while the shown rate counts only this transfer.
TEST(LocalFiles, ResumedFileCountsProgressAndRateFromThePartAlreadyThere) {
    // 90 % of the body is there; the rest comes at 64 KB per second, so the
    // transfer lasts more than a whole second.
    constexpr size_t kBody = 1 << 20;
    // 1048576 × 9 / 10 truncates to 943718, leaving 104858 bytes, about 1.6 seconds at 64 KB per
    // second.
    constexpr size_t kPresent = kBody * 9 / 10;
    const std::string body = RarBody(kBody, 41);
    DownloadScene scene({{kName, body}});
    scene.folder().WriteFile(fs::relative(PartialPath(scene, kName), scene.folder().path()),
                             body.substr(0, kPresent));
    UpdateServiceProcess service(scene.catalogFolder(), {"slow=64"});
    ASSERT_TRUE(service.running()) << service.startError();
    WizardState state;
    FillUpdateLists(state, scene, service);
    PageDouble page;

    ASSERT_TRUE(RunWorkerToEnd(state, page));

    EXPECT_EQ(page.Commands(), std::vector<uintptr_t>{kNextCommandId});
    // Only the missing 104858 bytes are sent, so the run continued the part instead of fetching
    // the whole body.
    EXPECT_EQ(service.Stats(kName).bytesSent, kBody - kPresent);
    const std::vector<int> progress = page.view->progress();
    // At least two positions are needed for the index used below.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress[0], 0);
    // The first position of the copy already counts the part that was there.
    EXPECT_GE(progress[1], 90);
    // Bytes of this transfer over at least one whole second: at most the
    // kilobytes received now, where counting the whole file would give ten
    // times as many for any duration under ten seconds.
    const std::vector<std::string> texts = page.view->statusTexts();
    ASSERT_GE(texts.size(), 2u);
    // Reads the second-last status text; the assertion above keeps that index in range.
    const std::string& last = texts[texts.size() - 2];
    // The label is searched as UTF-8 bytes, so its std::string size is the byte offset just past
    // it.
    const size_t rateAt = last.find("下載速率：");
    ASSERT_NE(rateAt, std::string::npos) << last;
    // std::stod reads the leading number, as in "5.0 KB/Sec", and stops at the space.
    const double rate = std::stod(last.substr(rateAt + std::string("下載速率：").size()));
    // (1048576 − 943718) / 1024 is 102 in integer division, the most kilobytes per second this
    // transfer can show over at least one second.
    EXPECT_LE(rate, static_cast<double>((kBody - kPresent) / 1024)) << last;
}

}  // namespace
