// The demo update against the wizard's own logic: the card is identified as
// its names say, the service offers the update for it, and downloading,
// extracting and installing carry the card to the newer image with the
// driver's files kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/wizard_state.h"
#include "card/map_identification.h"
#include "demo_layout.h"
#include "demo_road.h"
#include "demo_update.h"
#include "e2e_support.h"
#include "extract/card_image_check.h"
#include "extract/decompress_session.h"
#include "extract/decompress_worker.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "support/named_case.h"
#include "support/recording_poster.h"
#include "support/run_command.h"
#include "support/scoped_drive.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"
#include "support/update_service.h"

namespace {

namespace fs = std::filesystem;

// Upper bound for waiting on the extraction worker's message and on its done event.
constexpr uint32_t kWorkerWaitMs = 30000;

// Stderr is folded into the output so failures print the tool's messages and tests can search it,
// such as for "box: 更新完成".
std::string Cli(const std::string& arguments) {
    return std::string(QUORVA_CLI_PATH) + " " + arguments + " 2>&1";
}

std::string Sha1Of(const std::string& path) {
    // sha1sum stands apart from the wizard's own digest code.
    const CommandResult digest = RunCommand("sha1sum " + ShellQuote(path));
    EXPECT_EQ(digest.exitCode, 0);
    // sha1sum prints the 40 hex digits of the digest before the file name; the slice keeps only
    // the digest.
    return digest.output.substr(0, 40);
}

// The update list the service gives for a card, as the wizard's query reads it.
std::map<std::string, std::string> QueryUpdate(const std::string& card,
                                               const std::string& service) {
    // ValuesOf turns the tool's output into a key/value map; the tests read keys such as ProductId
    // and UpdateFileUris from it.
    const CommandResult query =
        RunCommand(Cli("query --card " + ShellQuote(card) + " --service " + service));
    EXPECT_EQ(query.exitCode, 0) << query.output;
    return e2e::ValuesOf(query.output);
}

// Downloads the files a query listed into `program`/更新精靈.
void DownloadListed(const std::map<std::string, std::string>& listed, const std::string& program) {
    // The download needs both lists; without them the helper fails fatally, and callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(listed.count("UpdateFileUris") && listed.count("UpdateFileHashes"));
    std::string arguments = "download --dest " + ShellQuote(program);
    std::istringstream uris(listed.at("UpdateFileUris"));
    std::istringstream hashes(listed.at("UpdateFileHashes"));
    std::string uri;
    std::string hash;
    // The two lists are '|'-separated and paired by position, so the first URI goes with the first
    // hash; the loop stops at the shorter list. Each pair becomes one quoted "uri=hash" argument.
    while (std::getline(uris, uri, '|') && std::getline(hashes, hash, '|')) {
        arguments += " " + ShellQuote(uri + "=" + hash);
    }
    const CommandResult download = RunCommand(Cli(arguments));
    ASSERT_EQ(download.exitCode, 0) << download.output;
}

std::string DownloadFolderOf(const std::string& program) {
    return program + "/更新精靈";
}

// Built once per suite: the demo update and its service are shared by every test here, so no test
// may change demo_->card or the catalog.
class DemoUpdateTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new TestFolder();
        demo_ = new e2e::DemoUpdate(e2e::MakeDemoUpdate(folder_->path() + "/demo"));
        service_ = new UpdateServiceProcess(demo_->catalog);
    }

    static void TearDownTestSuite() {
        // Deleted in the reverse order of creation, so the service stops before its catalog folder
        // is removed.
        delete service_;
        delete demo_;
        delete folder_;
    }

    // Checked per test so that a service that failed to start fails each test with its start
    // error.
    void SetUp() override { ASSERT_TRUE(service_->running()) << service_->startError(); }

    static TestFolder* folder_;
    static e2e::DemoUpdate* demo_;
    static UpdateServiceProcess* service_;
};

TestFolder* DemoUpdateTest::folder_ = nullptr;
e2e::DemoUpdate* DemoUpdateTest::demo_ = nullptr;
UpdateServiceProcess* DemoUpdateTest::service_ = nullptr;

TEST_F(DemoUpdateTest, CardIsIdentifiedByItsNavigationFolderAndKeyFile) {
    const CommandResult identify = RunCommand(Cli("identify " + ShellQuote(demo_->card)));
    ASSERT_EQ(identify.exitCode, 0) << identify.output;
    const auto values = e2e::ValuesOf(identify.output);
    EXPECT_EQ(values.at("found"), "1");
    EXPECT_EQ(values.at("RelativeFolder"), std::string("\\") + demo::kNaviFolder);
    EXPECT_EQ(values.at("ModelCode"), demo::kModelCode);
    EXPECT_EQ(values.at("CardMapDate"), std::to_string(demo::kCardMapDate));
    EXPECT_EQ(values.at("NaviExeName"), demo::kNaviExe);
    // DestDir holds two entries separated by '|': the Maps folder under the navigation folder, and
    // the root.
    EXPECT_EQ(values.at("DestDir"), std::string("\\") + demo::kNaviFolder + "\\Maps\\|\\");
}

TEST_F(DemoUpdateTest, ServiceOffersTheUpdateForTheCardsProduct) {
    const auto listed = QueryUpdate(demo_->card, service_->baseUrl());
    EXPECT_EQ(listed.at("ProductId"), demo::kProductId);
    std::vector<std::string> models;
    for (const demo::Model& model : demo::kModels) {
        // Each model reads "brand,brandId,name,id", and the models are joined with '|' in the
        // order of demo::kModels.
        models.push_back(std::string(demo::kBrandName) + "," + std::to_string(demo::kBrandId) +
                         "," + model.name + "," + std::to_string(model.id));
    }
    EXPECT_EQ(listed.at("ModelList"), e2e::Join(models, "|"));
    std::vector<std::string> uris;
    std::vector<std::string> hashes;
    for (const std::string& name : demo::UpdateFileNames()) {
        uris.push_back(service_->FileUrl(name));
        // The expected hashes come from sha1sum over the catalog's files, not from the service's
        // own list.
        hashes.push_back(Sha1Of(demo_->catalog + "/" + name));
    }
    EXPECT_EQ(listed.at("UpdateFileUris"), e2e::Join(uris, "|"));
    EXPECT_EQ(listed.at("UpdateFileHashes"), e2e::Join(hashes, "|"));
    EXPECT_EQ(listed.at("SrcFileNames"), demo::VolumeName(1) + "|" + demo::kSingleArchive);
    // Newer than the card, so the wizard does not offer to leave.
    EXPECT_EQ(listed.at("UpdateMapDate"), std::to_string(demo::kUpdateMapDate));
    EXPECT_EQ(listed.at("NextPage"), "7");
}

TEST_F(DemoUpdateTest, TheSetHasThreeVolumesThatPassTheSizeCheck) {
    std::vector<uintmax_t> sizes;
    for (int number = 1; number <= demo::kSetVolumes; ++number) {
        sizes.push_back(fs::file_size(demo_->catalog + "/" + demo::VolumeName(number)));
    }
    // The first two volumes have equal size and the last is no larger, and no fourth volume
    // exists.
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_LE(sizes[2], sizes[1]);
    EXPECT_FALSE(fs::exists(demo_->catalog + "/" + demo::VolumeName(4)));
}

// The extraction worker of the decompress page finds the downloads, places
// them as the card image and the image passes the check at Next; the release
// notes are where the update-note page looks first, in Big5.
TEST_F(DemoUpdateTest, ExtractionWorkerPlacesTheDownloadsAsTheCardImage) {
    TestFolder work;
    const std::string program = work.MakeFolder("program");
    const auto listed = QueryUpdate(demo_->card, service_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(DownloadListed(listed, program));

    // Maps drive E: to the demo card for this scope, so identification through "E:" reads that
    // folder.
    ScopedDrive card('E', demo_->card);
    WizardState state;
    ApplyStartupDefaults(state);
    state.DriveRoot = "E:";
    const MapDataResult identified = IdentifyMapData(state, state.DriveRoot);
    ASSERT_TRUE(identified.Found);
    state.NaviFolder = identified.RelativeFolder;
    state.ProductId = listed.at("ProductId");
    // Points the worker at the folder DownloadListed filled; the image later appears under
    // DownloadFolderOf(program).
    state.ExeFolder = platform::ToWindowsPath(program) + "\\";
    // Volume 1 stands for the whole split set, followed by the single archive.
    state.SrcFileNames = {demo::VolumeName(1), demo::kSingleArchive};

    ScriptedMessageBoxes boxes;
    auto page = std::make_shared<RecordingPoster>();
    auto session = std::make_shared<DecompressSession>(state, page, boxes);
    StartDecompressWorker(session);
    // The worker posts kMsgAllExtracted to the page; the test then also waits for the done event,
    // so the worker has finished before the checks read its files.
    ASSERT_TRUE(page->WaitFor(kMsgAllExtracted, kWorkerWaitMs)) << session->LogText();
    ASSERT_TRUE(CurrentWorkerDoneEvent(state)->Wait(kWorkerWaitMs));
    // An empty list means no message box came up during extraction; otherwise their texts are
    // printed.
    EXPECT_TRUE(boxes.texts().empty()) << e2e::Join(boxes.texts(), "\n");

    EXPECT_TRUE(CheckExtractedImage(*session));
    const std::string image = DownloadFolderOf(program) + "/" + state.SDCardFolder;
    EXPECT_EQ(e2e::FilesOf(image), e2e::FilesOf(demo_->image));
    // After extraction the state's work folder is the placed image folder.
    EXPECT_EQ(platform::ToNativePath(state.WorkFolder).path, image);

    const std::string note =
        e2e::ReadFile(platform::ToNativePath(state.FirstExtractFolder + "Release Note.txt").path);
    // The note is stored in code page 950 and compared after conversion to UTF-8.
    EXPECT_EQ(platform::Cp950ToUtf8(note), demo::ReleaseNoteText());
}

// keepPoi and keepRecent are passed to the install and to CardAfterUpdate alike.
struct Choice : NamedCase {
    bool keepPoi;
    bool keepRecent;
};

class DemoInstallTest : public ::testing::TestWithParam<Choice> {};

// download, extract and install as the command-line tools run them.
TEST_P(DemoInstallTest, CommandLineToolsCarryTheCardToTheNewImage) {
    const Choice choice = GetParam();
    // A fresh road per case, because the install changes its card.
    e2e::DemoRoad road;
    ASSERT_TRUE(road.service().running()) << road.service().startError();
    TestFolder work;
    const std::string program = work.MakeFolder("program");
    ASSERT_NO_FATAL_FAILURE(
        DownloadListed(QueryUpdate(road.card(), road.service().baseUrl()), program));

    const std::string image = work.path() + "/image/SDCard";
    const std::string downloads = DownloadFolderOf(program) + "/";
    const CommandResult set =
        RunCommand(Cli("extract " + ShellQuote(downloads + demo::VolumeName(1)) + " " +
                       ShellQuote(image + "/" + demo::kNaviFolder + "/Maps")));
    ASSERT_EQ(set.exitCode, 0) << set.output;
    const CommandResult single = RunCommand(
        Cli("extract " + ShellQuote(downloads + demo::kSingleArchive) + " " + ShellQuote(image)));
    ASSERT_EQ(single.exitCode, 0) << single.output;
    ASSERT_EQ(e2e::FilesOf(image), e2e::FilesOf(road.demo().image));

    const CommandResult install = RunCommand(
        Cli("install --card " + ShellQuote(road.card()) + " --image " + ShellQuote(image) +
            " --product-id " + demo::kProductId + " --keep-poi " + (choice.keepPoi ? "1" : "0") +
            " --keep-recent " + (choice.keepRecent ? "1" : "0")));
    ASSERT_EQ(install.exitCode, 0) << install.output;
    EXPECT_NE(install.output.find("box: 更新完成"), std::string::npos) << install.output;
    // The card must match the new image plus the user files kept by the flags and the card's other
    // file.
    EXPECT_EQ(e2e::FilesOf(road.card()), road.CardAfterUpdate(choice.keepPoi, choice.keepRecent));

    const CommandResult identify = RunCommand(Cli("identify " + ShellQuote(road.card())));
    // After the install the card identifies with the update's map date, not the card's old one.
    EXPECT_EQ(e2e::ValuesOf(identify.output)["CardMapDate"], std::to_string(demo::kUpdateMapDate));
}

INSTANTIATE_TEST_SUITE_P(Choices, DemoInstallTest,
                         ::testing::Values(Choice{"KeepingPoiAndRecent", true, true},
                                           Choice{"TakingTheNewPoiAndRecent", false, false}),
                         CaseName());

// Downloading with sha1sum hashes succeeds because they match the served files; the split set
// extracts with exit code 0 while the single archive exits with 1.
TEST(DemoUpdateVariants, BadCrcVariantVerifiesButFailsToExtract) {
    TestFolder work;
    const e2e::DemoUpdate demo = e2e::MakeDemoUpdate(work.path() + "/demo", "--bad-crc");
    UpdateServiceProcess service(demo.catalog);
    ASSERT_TRUE(service.running()) << service.startError();
    std::string arguments = "download --dest " + ShellQuote(work.MakeFolder("program"));
    for (const std::string& name : demo::UpdateFileNames()) {
        arguments +=
            " " + ShellQuote(service.FileUrl(name) + "=" + Sha1Of(demo.catalog + "/" + name));
    }
    const CommandResult download = RunCommand(Cli(arguments));
    ASSERT_EQ(download.exitCode, 0) << download.output;
    const std::string downloads = work.path() + "/program/更新精靈/";
    const CommandResult set =
        RunCommand(Cli("extract " + ShellQuote(downloads + demo::VolumeName(1)) + " " +
                       ShellQuote(work.path() + "/set")));
    EXPECT_EQ(set.exitCode, 0) << set.output;
    const CommandResult single =
        RunCommand(Cli("extract " + ShellQuote(downloads + demo::kSingleArchive) + " " +
                       ShellQuote(work.path() + "/single")));
    EXPECT_EQ(single.exitCode, 1) << single.output;
}

// Two demos built with the same options must give byte-equal card, catalog and image.
TEST(DemoUpdateVariants, SameOptionsGiveTheSameBytes) {
    TestFolder work;
    const e2e::DemoUpdate first = e2e::MakeDemoUpdate(work.path() + "/first", "--size 300K");
    const e2e::DemoUpdate second = e2e::MakeDemoUpdate(work.path() + "/second", "--size 300K");
    EXPECT_EQ(e2e::FilesOf(first.card), e2e::FilesOf(second.card));
    EXPECT_EQ(e2e::FilesOf(first.catalog), e2e::FilesOf(second.catalog));
    EXPECT_EQ(e2e::FilesOf(first.image), e2e::FilesOf(second.image));
}

// Every size makes the three volumes the downloaded package needs.
class DemoUpdateSizeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoUpdateSizeTest, MakesThreeVolumesOfTheRequestedScale) {
    TestFolder work;
    const e2e::DemoUpdate demo =
        e2e::MakeDemoUpdate(work.path() + "/demo", std::string("--size ") + GetParam());
    uintmax_t total = 0;
    for (const std::string& name : demo::UpdateFileNames()) {
        ASSERT_TRUE(fs::exists(demo.catalog + "/" + name)) << name;
        total += fs::file_size(demo.catalog + "/" + name);
    }
    EXPECT_FALSE(fs::exists(demo.catalog + "/" + demo::VolumeName(4)));
    EXPECT_EQ(fs::file_size(demo.catalog + "/" + demo::VolumeName(1)),
              fs::file_size(demo.catalog + "/" + demo::VolumeName(2)));
    // The archives carry the requested size within a few percent.
    const std::string size = GetParam();
    // The number before the last character is shifted by 20 for 'M' and by 10 otherwise; "700K"
    // gives 700 << 10 = 716800 bytes, so the total must lie between 680960 and 788480, and "6M"
    // gives 6291456.
    const uint64_t wanted = std::stoull(size.substr(0, size.size() - 1))
                            << (size.back() == 'M' ? 20 : 10);
    EXPECT_GT(total, wanted * 95 / 100);
    EXPECT_LT(total, wanted * 110 / 100);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DemoUpdateSizeTest, ::testing::Values("128K", "700K", "6M"),
                         [](const ::testing::TestParamInfo<const char*>& testInfo) {
                             return std::string("Size") + testInfo.param;
                         });

}  // namespace

namespace {

// accepted is the expected result of ParseUpdateSize; bytes matters only when accepted is true.
struct SizeText : NamedCase {
    const char* text;
    bool accepted;
    uint64_t bytes;
};

// gtest prints a failing case's parameter as the quoted input text.
void PrintTo(const SizeText& size, std::ostream* out) {
    *out << '"' << size.text << '"';
}

class DemoUpdateSizeTextTest : public ::testing::TestWithParam<SizeText> {};

TEST_P(DemoUpdateSizeTextTest, ReadsSizesAndRefusesNonsenseAndOverflow) {
    // 12345 is a marker: a refused text must leave the output untouched.
    uint64_t bytes = 12345;
    EXPECT_EQ(demo::ParseUpdateSize(GetParam().text, bytes), GetParam().accepted);
    EXPECT_EQ(bytes, GetParam().accepted ? GetParam().bytes : 12345u);
}

// "small" and "large" are named sizes, unit letters are read in either case ("6m" gives 6291456),
// "300K" gives 307200, and 2G is accepted while 65G is refused; "99999999999G" must be refused
// rather than wrap around.
INSTANTIATE_TEST_SUITE_P(Texts, DemoUpdateSizeTextTest,
                         ::testing::Values(SizeText{"Small", "small", true, 256u << 10},
                                           SizeText{"Large", "large", true, uint64_t{1} << 30},
                                           SizeText{"PlainBytes", "300000", true, 300000},
                                           SizeText{"Kibibytes", "300K", true, 300u << 10},
                                           SizeText{"Mebibytes", "6m", true, 6u << 20},
                                           SizeText{"Gibibytes", "2G", true, uint64_t{2} << 30},
                                           SizeText{"Empty", "", false, 0},
                                           SizeText{"UnknownUnit", "12Q", false, 0},
                                           SizeText{"Negative", "-5M", false, 0},
                                           SizeText{"BeyondTheLimit", "65G", false, 0},
                                           SizeText{"WouldOverflow", "99999999999G", false, 0}),
                         CaseName());

}  // namespace
