// The extraction worker of the decompress page from start to end: the package
// runs, their notices in order, the failure steps, the log file and the
// completion handling, and a run the page cancels.
#include "extract/decompress_worker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/page_poster.h"
#include "app/strings.h"
#include "app/wizard_state.h"
#include "extract/card_image_check.h"
#include "extract/decompress_log.h"
#include "extract/decompress_session.h"
#include "extract_test_support.h"
#include "platform/local_time.h"
#include "support/named_case.h"
#include "support/test_folder.h"
#include "tree_snapshot.h"

namespace {

namespace fs = std::filesystem;
using extracttest::FileEntry;
using extracttest::RandomBytes;
using extracttest::ReadAll;
using extracttest::SessionRig;
using extracttest::TreeOf;
using extracttest::WindowsFolder;
using extracttest::WriteAll;
using rarfixture::Rar4Options;

// Upper bound on a worker run; a run that hangs fails the test instead of blocking it.
constexpr uint32_t kWaitMs = 30000;

// The notices the page received, without the refresh notices, whose number
// depends on the clock.
std::vector<uint32_t> Notices(const RecordingPoster& page) {
    std::vector<uint32_t> notices;
    for (const RecordingPoster::Message& message : page.messages()) {
        if (message.message != kMsgLogRefresh) {
            notices.push_back(message.message);
        }
    }
    return notices;
}

// Waits for the worker's end: its Next, or the done event of a cancelled run.
void WaitForTheRun(SessionRig& rig) {
    // The ASSERTs only leave this helper; the calling test keeps going and reports its own
    // mismatches.
    const platform::EventHandle done = CurrentWorkerDoneEvent(rig.state);
    ASSERT_TRUE(done);
    ASSERT_TRUE(done->Wait(kWaitMs)) << "the worker did not end";
}

// A single-volume archive whose NEWNAVI folder holds Organic, an executable and the proof font,
// which is what the card-image check looks for. Returns the one path written.
std::string ProgramArchive(const std::string& path, const Rar4Options& options = {}) {
    return extracttest::WriteArchive(path,
                                     {FileEntry("NEWNAVI/Organic/o.dat", "organic"),
                                      FileEntry("NEWNAVI/wayfinder.exe", "program"),
                                      FileEntry("NEWNAVI/bghkgtr00m.ttf", "font")},
                                     options)
        .front();
}

// Three volumes of maps, the last one smaller.
std::vector<std::string> MapSet(const std::string& path, const Rar4Options& extra = {}) {
    // With a volume size of 6000, the 9000 and 5000 random bytes spread the set over three
    // volumes; the writer names them MAP.part1.rar to MAP.part3.rar.
    Rar4Options options = extra;
    options.volumeSize = 6000;
    const std::vector<std::string> volumes = extracttest::WriteArchive(
        path,
        {FileEntry("m1.key", RandomBytes(9000, 21)), FileEntry("m2.hdr", RandomBytes(5000, 22)),
         FileEntry("TSTtab/t1.dat", "tst one"), FileEntry("TSTtab/t2.dat", "tst two")},
        options);
    EXPECT_EQ(volumes.size(), 3u);
    return volumes;
}

class DecompressWorkerTest : public ::testing::Test {
  protected:
    // The worker looks for downloaded archives in 更新精靈 below ExeFolder. MoveTSTtabToUpLevel asks a
    // downloaded package to move TSTtab out of Maps.
    void SetUp() override {
        WizardState& state = rig.state;
        state.ExeFolder = WindowsFolder(exe.path());
        state.ModelCode = "TR8";
        state.NaviFolder = "\\KT_Way";
        state.NaviExeName = "KT_Way.exe";
        state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
        state.MoveTSTtabToUpLevel = 1;
        downloads = exe.path() + "/更新精靈";
    }

    void UseDownloadedPackage() {
        // The map set is listed by its first volume's name, while MapSet is given MAP.rar; the
        // volumes are written as MAP.part1.rar onward.
        rig.state.UpdateType = "OBU";
        rig.state.SrcFileNames = {"MAP.part1.rar", "NAVI.rar"};
        MapSet(downloads + "/MAP.rar");
        ProgramArchive(downloads + "/NAVI.rar");
    }

    void Run() {
        // Starts the worker on the shared session and waits for its Next or done event.
        StartDecompressWorker(rig.session);
        WaitForTheRun(rig);
    }

    std::string LogFile() const { return downloads + "/decompress_log.dat"; }

    TestFolder exe;
    std::string downloads;
    SessionRig rig;
};

TEST_F(DecompressWorkerTest, DownloadedPackageBuildsTheCardImageAndEndsWithTheSummary) {
    UseDownloadedPackage();
    platform::SystemTime yesterday = platform::GetLocalTime();
    // A date a year back, so the log found by the run is not today's.
    yesterday.wYear = static_cast<uint16_t>(yesterday.wYear - 1);
    // The log holds map date 2013.4 and the wizard 2014.2.
    WriteAll(LogFile(), EncodeDecompressLog(yesterday, 2013, 4));
    rig.state.MapDateMajor = 2014;
    rig.state.MapDateMinor = 2;

    Run();
    // One status notice per archive, then the all-extracted notice, then the command that presses
    // Next.
    EXPECT_EQ(Notices(*rig.page),
              (std::vector<uint32_t>{kMsgNewStatus, kMsgNewStatus, kMsgAllExtracted, kMsgCommand}));
    EXPECT_EQ(rig.page->messages().back().wParam, kNextButtonId);
    EXPECT_EQ(rig.session->StatusText(), "所有檔案解壓縮完成.");
    EXPECT_EQ(rig.state.ExtractRoot, rig.state.ExeFolder + "更新精靈\\");
    // Extraction goes below SDCard in ExtractRoot, and FirstExtractFolder is the first item's
    // destination there.
    EXPECT_EQ(rig.state.FirstExtractFolder, rig.state.ExtractRoot + "SDCard\\KT_Way\\Maps\\");
    // The worker deleted the old log before its completion notice.
    EXPECT_FALSE(fs::exists(LogFile()));

    // The completion appends the summary line. The count 9 is seven extracted files plus the two
    // TSTtab moves, made after the map set and before the program archive.
    HandleDecompressCompletion(*rig.session);
    EXPECT_EQ(rig.session->LogText(),
              "解壓縮 \\KT_Way\\Maps\\m1.key\r\n"
              "解壓縮 \\KT_Way\\Maps\\m2.hdr\r\n"
              "解壓縮 \\KT_Way\\Maps\\TSTtab\\t1.dat\r\n"
              "解壓縮 \\KT_Way\\Maps\\TSTtab\\t2.dat\r\n"
              "搬移 \\KT_Way\\Maps\\TSTtab\\t1.dat -> \\KT_Way\\TSTtab\\t1.dat\r\n"
              "搬移 \\KT_Way\\Maps\\TSTtab\\t2.dat -> \\KT_Way\\TSTtab\\t2.dat\r\n"
              "解壓縮 \\NEWNAVI\\Organic\\o.dat\r\n"
              "解壓縮 \\NEWNAVI\\wayfinder.exe\r\n"
              "解壓縮 \\NEWNAVI\\bghkgtr00m.ttf\r\n"
              "總共解壓縮 9 個檔案，總容量為 0.00Gb\r\n");
    // The page writes today's log, as the one the extraction read was not today's.
    const std::string log = ReadAll(LogFile());
    // Today's log has the fixed size with "MapDate:" at byte 16.
    ASSERT_EQ(log.size(), kDecompressLogSize);
    EXPECT_EQ(log.substr(16, 8), "MapDate:");
    EXPECT_EQ(ReadLogDate(rig.state), 1);

    // The check merges NEWNAVI into KT_Way and renames wayfinder.exe; the moved TSTtab sits beside
    // Maps.
    EXPECT_TRUE(CheckExtractedImage(*rig.session));
    EXPECT_EQ(
        TreeOf(downloads + "/SDCard"),
        (std::vector<std::string>{"KT_Way/KT_Way.exe", "KT_Way/Maps/m1.key", "KT_Way/Maps/m2.hdr",
                                  "KT_Way/Organic/o.dat", "KT_Way/TSTtab/t1.dat",
                                  "KT_Way/TSTtab/t2.dat", "KT_Way/bghkgtr00m.ttf"}));
    // The downloads themselves stay.
    EXPECT_TRUE(fs::exists(downloads + "/MAP.part3.rar"));
    EXPECT_TRUE(fs::exists(downloads + "/NAVI.rar"));
}

// With a log from today, LogIsToday is 1 and the completion writes no new log, so the file the
// worker deleted stays missing.
TEST_F(DecompressWorkerTest, ALogFromTodayIsNotRewrittenAfterTheRun) {
    UseDownloadedPackage();
    fs::create_directories(downloads);
    WriteAll(LogFile(), EncodeDecompressLog(platform::GetLocalTime(), 2014, 2));
    Run();
    EXPECT_EQ(rig.session->LogIsToday(), 1);
    HandleDecompressCompletion(*rig.session);
    // The worker's deletion at the end of the run is what remains.
    EXPECT_FALSE(fs::exists(LogFile()));
}

// A user package is read from ExeFolder itself, which becomes ExtractRoot. Its "-And" type sets
// AndroidPackage and leaves KeepRecent at 0.
TEST_F(DecompressWorkerTest, UserPackageExtractsEachItemIntoItsDestination) {
    rig.state.UpdateType = "USER-And";
    rig.state.SrcFileNames = {"MAP.part1.rar", "NAVI.rar"};
    MapSet(exe.path() + "/MAP.rar");
    ProgramArchive(exe.path() + "/NAVI.rar");
    Run();
    EXPECT_EQ(Notices(*rig.page),
              (std::vector<uint32_t>{kMsgNewStatus, kMsgNewStatus, kMsgAllExtracted, kMsgCommand}));
    EXPECT_EQ(rig.state.AndroidPackage, 1);
    EXPECT_EQ(rig.state.KeepRecent, 0);
    EXPECT_EQ(rig.state.ExtractRoot, rig.state.ExeFolder);
    // A user package does not move the TSTtab folder.
    EXPECT_EQ(TreeOf(exe.path() + "/SDCard"),
              (std::vector<std::string>{"KT_Way/Maps/TSTtab/t1.dat", "KT_Way/Maps/TSTtab/t2.dat",
                                        "KT_Way/Maps/m1.key", "KT_Way/Maps/m2.hdr",
                                        "NEWNAVI/Organic/o.dat", "NEWNAVI/bghkgtr00m.ttf",
                                        "NEWNAVI/wayfinder.exe"}));
    // Seven files extracted and no moves counted.
    EXPECT_EQ(rig.state.ExtractedFileCount, 7);
}

// Three status notices, the first one for extracting UPD.exe itself. The name is shortened to
// "UPD", and UPD_DATA.rar, written next to the downloads, supplies the program files.
TEST_F(DecompressWorkerTest, Tr27ExtractsThePackageProgramFirstAndFindsItsArchive) {
    rig.state.UpdateType = "OBU";
    rig.state.ModelCode = "TR27";
    rig.state.UpdateExeName = "UPD.exe";
    rig.state.SrcFileNames = {"MAP.part1.rar", "UPD.exe"};
    MapSet(downloads + "/MAP.rar");
    // The package program is an archive that holds the single archive.
    TestFolder inner;
    const std::string program = ProgramArchive(inner.path() + "/UPD_DATA.rar");
    // The entry takes its bytes from the inner archive file, so UPD.exe holds UPD_DATA.rar
    // unchanged.
    extracttest::WriteArchive(downloads + "/UPD.exe", {[&program] {
                                  rarfixture::Rar4Entry entry;
                                  entry.name = "UPD_DATA.rar";
                                  entry.sourcePath = program;
                                  return entry;
                              }()});
    Run();
    EXPECT_EQ(Notices(*rig.page),
              (std::vector<uint32_t>{kMsgNewStatus, kMsgNewStatus, kMsgNewStatus, kMsgAllExtracted,
                                     kMsgCommand}));
    EXPECT_EQ(rig.state.UpdateExeName, "UPD");
    EXPECT_EQ(ReadAll(downloads + "/UPD_DATA.rar"), ReadAll(program));
    EXPECT_EQ(ReadAll(downloads + "/SDCard/NEWNAVI/wayfinder.exe"), "program");
}

// Runs that end early: the notices in order, the status, what the failure
// notice will show, and the log file, which every run that is not cancelled deletes.
struct EarlyEndCase : NamedCase {
    // The package type, the listed sources and destinations, and whether the map set carries a bad
    // CRC in m2.hdr. Then the notices expected, and the status and failure message the run must
    // leave.
    const char* updateType;
    std::vector<std::string> srcFileNames;
    std::vector<std::string> destDir;
    bool badFirstArchive;
    std::vector<uint32_t> notices;
    int decompressStatus;
    const char* decompressMessage;
    // Whether the program archive NAVI.rar reached SDCard.
    bool singleArchiveExtracted;
};

class DecompressEarlyEndTest : public DecompressWorkerTest,
                               public ::testing::WithParamInterface<EarlyEndCase> {};

TEST_P(DecompressEarlyEndTest, EndsWithItsNoticeAndStillPressesNext) {
    const EarlyEndCase& c = GetParam();
    rig.state.UpdateType = c.updateType;
    rig.state.SrcFileNames = c.srcFileNames;
    rig.state.DestDir = c.destDir;
    Rar4Options options;
    if (c.badFirstArchive) {
        options.badCrcEntry = "m2.hdr";
    }
    MapSet(downloads + "/MAP.rar", options);
    ProgramArchive(downloads + "/NAVI.rar");
    WriteAll(LogFile(), EncodeDecompressLog(platform::GetLocalTime(), 2014, 2));
    // A failure left by an earlier run does not count against this one.
    rig.state.DecompressStatus = 257;
    // ExtractRoot is set beforehand, so the end steps have a folder to work in even where no
    // archive is extracted.
    rig.state.ExtractRoot = rig.state.ExeFolder + "更新精靈\\";

    Run();
    EXPECT_EQ(Notices(*rig.page), c.notices);
    EXPECT_EQ(rig.state.DecompressStatus, c.decompressStatus);
    EXPECT_EQ(rig.state.DecompressMessage, c.decompressMessage);
    // The log file is deleted in every case, including the ones that fail before any extraction.
    EXPECT_FALSE(fs::exists(LogFile()));
    EXPECT_EQ(fs::exists(downloads + "/SDCard/NEWNAVI/wayfinder.exe"), c.singleArchiveExtracted);
    // A failed extraction shows the error status, and the card-image check refuses it.
    if (c.decompressStatus == 257) {
        EXPECT_EQ(rig.session->StatusText(), "解壓縮發生錯誤!!!");
        EXPECT_FALSE(CheckExtractedImage(*rig.session));
    }
}

// The failure box text from the string table, read once when the test binary starts.
const char* const kFailureBox = LoadString(IDS_EXTRACT_FAILED_BOX);

// A type that differs from a supported one only in letter case is rejected with status 256 before
// any status notice. Listing only the map volume gives NoValidArchive with status 0 and no
// message. A bad CRC stops after the first status, before NAVI.rar. With one DestDir entry for two
// items, the run fails with 257 before extracting anything.
INSTANTIATE_TEST_SUITE_P(Cases, DecompressEarlyEndTest,
                         ::testing::Values(EarlyEndCase{"UnsupportedTypeInAnotherLetterCase",
                                                        "OBU-and",
                                                        {"MAP.part1.rar", "NAVI.rar"},
                                                        {"\\KT_Way\\Maps\\", "\\"},
                                                        false,
                                                        {kMsgDecompressFailed, kMsgCommand},
                                                        256,
                                                        "!!!更新失敗!!!\n未支援的更新資料包",
                                                        false},
                                           EarlyEndCase{"NoValidArchive",
                                                        "OBU",
                                                        {"MAP.part1.rar"},
                                                        {"\\KT_Way\\Maps\\", "\\"},
                                                        false,
                                                        {kMsgNoValidArchive, kMsgCommand},
                                                        0,
                                                        "",
                                                        false},
                                           EarlyEndCase{
                                               "FirstArchiveFails",
                                               "OBU",
                                               {"MAP.part1.rar", "NAVI.rar"},
                                               {"\\KT_Way\\Maps\\", "\\"},
                                               true,
                                               {kMsgNewStatus, kMsgDecompressFailed, kMsgCommand},
                                               257,
                                               kFailureBox,
                                               false},
                                           EarlyEndCase{"MissingDestDirEntry",
                                                        "OBU",
                                                        {"MAP.part1.rar", "NAVI.rar"},
                                                        {"\\KT_Way\\Maps\\"},
                                                        false,
                                                        {kMsgDecompressFailed, kMsgCommand},
                                                        257,
                                                        kFailureBox,
                                                        false}),
                         CaseName());

// The same missing destination fails a user package too, and nothing is written below ExeFolder.
TEST_F(DecompressWorkerTest, UserPackageWithoutADestinationForAnItemFails) {
    rig.state.UpdateType = "USER";
    rig.state.SrcFileNames = {"MAP.part1.rar", "NAVI.rar"};
    rig.state.DestDir = {"\\KT_Way\\Maps\\"};
    MapSet(exe.path() + "/MAP.rar");
    ProgramArchive(exe.path() + "/NAVI.rar");
    Run();
    EXPECT_EQ(Notices(*rig.page), (std::vector<uint32_t>{kMsgDecompressFailed, kMsgCommand}));
    EXPECT_EQ(rig.state.DecompressStatus, 257);
    EXPECT_FALSE(fs::exists(exe.path() + "/SDCard"));
}

// The existing "(1)MAP.part1.rar" blocks a rename. The worker shows one box, answered OK, whose
// text names the file, and then reports no valid archive.
TEST_F(DecompressWorkerTest, AFailedRenameShowsItsBoxThenNoValidArchive) {
    rig.state.UpdateType = "OBU";
    rig.state.SrcFileNames = {"MAP.part1.rar", "NAVI.rar"};
    MapSet(downloads + "/MAP.rar");
    ProgramArchive(downloads + "/NAVI.rar");
    WriteAll(downloads + "/(1)MAP.part1.rar", "a prefixed copy that cannot take the name");
    rig.boxes.Answer(kAnswerOk);
    Run();
    EXPECT_EQ(Notices(*rig.page), (std::vector<uint32_t>{kMsgNoValidArchive, kMsgCommand}));
    ASSERT_EQ(rig.boxes.texts().size(), 1u);
    EXPECT_NE(rig.boxes.texts()[0].find("\nFile:\""), std::string::npos);
}

// Makes another folder the process's current folder for the life of the object.
class ScopedCurrentFolder {
  public:
    // The old folder is stored before the change, so the destructor can restore it. Copying is
    // deleted so that only one object restores it.
    explicit ScopedCurrentFolder(const std::string& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCurrentFolder() { fs::current_path(previous_); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

  private:
    fs::path previous_;
};

// A run that finds no valid archive never chose an extraction root. Its end
// and the card-image check must not fall back on the current folder, which
// here holds what a card image would: a log, a navigation folder and an extra
// POI file the check would delete.
TEST_F(DecompressWorkerTest, WithoutAnExtractionRootNothingIsTouchedAndTheCheckFails) {
    // The "SDCard/" entry leaves an empty SDCard folder in the current folder.
    TestFolder current;
    extracttest::MakeTree(
        current.path(), {"NEWNAVI/Organic/o.dat", "NEWNAVI/wayfinder.exe", "NEWNAVI/bghkgtr00m.ttf",
                         "save/QVAEXTRAPOI_1.dat", "SDCard/"});
    WriteAll(current.path() + "/decompress_log.dat",
             EncodeDecompressLog(platform::GetLocalTime(), 2014, 2));
    const std::vector<std::string> before = TreeOf(current.path());
    ScopedCurrentFolder inCurrent(current.path());
    rig.state.UpdateType = "OBU";
    rig.state.ProductId = "VLMRE002";
    rig.state.SrcFileNames = {"MAP.part1.rar", "NAVI.rar"};  // nothing downloaded
    // The fixture's state must not carry an ExtractRoot from elsewhere, or this would not test the
    // empty case.
    ASSERT_TRUE(rig.state.ExtractRoot.empty());

    Run();
    EXPECT_EQ(Notices(*rig.page), (std::vector<uint32_t>{kMsgNoValidArchive, kMsgCommand}));
    EXPECT_FALSE(CheckExtractedImage(*rig.session));
    // The log, NEWNAVI and the extra POI file all survive, even with product VLMRE002 set.
    EXPECT_EQ(TreeOf(current.path()), before);
}

// A page that asks the worker to stop as soon as it shows the first
// extraction status, the way the close handling sets CancelEvent.
class CancellingPage : public RecordingPoster {
  public:
    // Keeps a reference to the state, which must outlive the page.
    explicit CancellingPage(const WizardState& state) : state_(state) {}
    // The cancel event is set before the notice is recorded, so the worker finds it at its next
    // entry.
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == kMsgNewStatus) {
            CurrentCancelEvent(state_)->Set();
        }
        RecordingPoster::Post(message, wParam, lParam);
    }

  private:
    const WizardState& state_;
};

// Builds its own state, page and session instead of using SessionRig, because the page has to be a
// CancellingPage holding this state.
TEST(DecompressWorkerCancel, StopsAtTheNextEntryWithoutAnyFurtherStep) {
    TestFolder exe;
    WizardState state;
    state.SDCardFolder = "SDCard";
    state.ExeFolder = WindowsFolder(exe.path());
    state.UpdateType = "OBU";
    state.ModelCode = "TR8";
    state.SrcFileNames = {"MAP.part1.rar", "NAVI.rar"};
    state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
    const std::string downloads = exe.path() + "/更新精靈";
    MapSet(downloads + "/MAP.rar");
    ProgramArchive(downloads + "/NAVI.rar");
    WriteAll(downloads + "/decompress_log.dat",
             EncodeDecompressLog(platform::GetLocalTime(), 2014, 2));
    auto page = std::make_shared<CancellingPage>(state);
    ScriptedMessageBoxes boxes;
    auto session = std::make_shared<DecompressSession>(state, page, boxes);

    StartDecompressWorker(session);
    const platform::EventHandle done = CurrentWorkerDoneEvent(state);
    ASSERT_TRUE(done->Wait(kWaitMs));
    // Only the first status notice: no failure notice and no Next command.
    EXPECT_EQ(Notices(*page), (std::vector<uint32_t>{kMsgNewStatus}));
    // The line for the first entry is logged, but the cancelled entry is not written to the card
    // image.
    EXPECT_EQ(session->LogText(), "解壓縮 \\KT_Way\\Maps\\m1.key\r\n");
    EXPECT_FALSE(fs::exists(downloads + "/SDCard/KT_Way/Maps/m1.key"));
    // No end steps: the log stays.
    EXPECT_TRUE(fs::exists(downloads + "/decompress_log.dat"));
    // The worker handle is cleared once the cancelled run has ended.
    EXPECT_FALSE(CurrentWorker(state));
}

struct SummaryCase {
    int files;
    uint64_t bytes;
    const char* line;
};

class ExtractSummaryLineTest : public ::testing::TestWithParam<SummaryCase> {};

// Bytes are divided by 2^30 and shown with two decimals. 1610612736 is 1.5 × 2^30, giving 1.50.
// 5368709 is just under 0.005 × 2^30, giving 0.00. 3 << 32 is 12 × 2^30. The file count has no
// grouping.
TEST_P(ExtractSummaryLineTest, GivesTheSizeInGigabytesWithTwoDecimals) {
    EXPECT_EQ(ExtractSummaryLine(GetParam().files, GetParam().bytes), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractSummaryLineTest,
    ::testing::Values(SummaryCase{12, 1610612736, "總共解壓縮 12 個檔案，總容量為 1.50Gb"},
                      SummaryCase{0, 0, "總共解壓縮 0 個檔案，總容量為 0.00Gb"},
                      SummaryCase{5000, 5368709, "總共解壓縮 5000 個檔案，總容量為 0.00Gb"},
                      SummaryCase{3, 3ull << 32, "總共解壓縮 3 個檔案，總容量為 12.00Gb"}));

struct ShortenCase {
    const char* name;
    const char* shortened;
};

class ShortenUpdateExeNameTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenUpdateExeNameTest, KeepsWhatComesBeforeTheCharacterBeforeExe) {
    EXPECT_EQ(ShortenUpdateExeName(GetParam().name), GetParam().shortened);
}

// Only a lower-case ".exe" at the end is cut: "UPD.EXE" and "exe.rar" stay whole, and an empty
// name stays empty.
INSTANTIATE_TEST_SUITE_P(Cases, ShortenUpdateExeNameTest,
                         ::testing::Values(ShortenCase{"UPD.exe", "UPD"},
                                           ShortenCase{"MAP_2014_UPD.exe", "MAP_2014_UPD"},
                                           ShortenCase{"UPD.EXE", "UPD.EXE"},
                                           ShortenCase{"exe.rar", "exe.rar"}, ShortenCase{"", ""}));

}  // namespace
