// The two service queries against the real update service on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/page_table.h"
#include "app/strings.h"
#include "download/sha1.h"
#include "platform/paths.h"
#include "service/update_list.h"
#include "service/version_query.h"
#include "support/named_case.h"
#include "support/run_command.h"
#include "support/scoped_drive.h"
#include "support/scoped_environment.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"
#include "support/update_service.h"

namespace {

// Catalog that the update service process reads: VLMRE002 has two versions and one brand with two
// models, each with its own files; SPACED has a version with a blank in it; OLDTOOL names a newer
// tool version with a message and a tool URL; LOWERY gives its version reply as raw text whose
// LatestVersion is a lower-case y.
const char* kCatalog = R"({
  "products": {
    "VLMRE002": {
      "versions": ["TRV5", "TR27"],
      "upgrade_flag": 1,
      "brands": [
        {"name": "豐田", "id": 1, "models": [{"name": "Altis", "id": 11}, {"name": "Camry", "id": 12}]}
      ],
      "latest_tool_version": "V2.0.0.34",
      "updates": [
        {"brand_id": 1, "model_id": 11, "version": "TRV5",
         "files": ["TRV5MAPDATA24xx03.part1.rar", "TRV5MAPDATA24xx03.part2.rar", "NaviProgram.rar"]},
        {"brand_id": 1, "model_id": 12, "version": "TRV5", "files": ["NaviProgram.rar", "setup.exe"]}
      ]
    },
    "SPACED": {
      "versions": ["TR V5"],
      "brands": [{"name": "Q", "id": 2, "models": [{"name": "M", "id": 3}]}],
      "updates": [{"brand_id": 2, "model_id": 3, "version": "TR V5", "files": ["NaviProgram.rar"]}]
    },
    "OLDTOOL": {
      "versions": ["TRV5"],
      "brands": [{"name": "Q", "id": 2, "models": [{"name": "M", "id": 3}]}],
      "latest_tool_version": "V3.0.0.1",
      "exception_message": "請下載新版更新精靈",
      "tool_url": "http://example.com/setup.exe"
    },
    "LOWERY": {"raw_version_reply": "<R><Version>TRV5</Version><BrandModel>Q,2,M,3</BrandModel><LatestVersion>y</LatestVersion></R>"}
  }
})";

// A card with map data in its root and a product id, and a catalog with its
// files, served for the life of the fixture.
class ServiceQueryTest : public ::testing::Test {
  protected:
    // The served files are written into the catalog folder next to catalog.json, and Sha1Of hashes
    // these same bytes, so changing a file's contents changes the expected hashes with it. An
    // ASSERT failure here ends the test before its body runs.
    void SetUp() override {
        catalog.WriteFile("catalog.json", kCatalog);
        catalog.WriteFile("TRV5MAPDATA24xx03.part1.rar", "Rar!\x1a\x07" + std::string(1000, 'a'));
        catalog.WriteFile("TRV5MAPDATA24xx03.part2.rar", "Rar!\x1a\x07" + std::string(500, 'b'));
        catalog.WriteFile("NaviProgram.rar", "Rar!\x1a\x07program");
        catalog.WriteFile("setup.exe", "MZ");
        card.WriteFile("Maps/KEYS_24x01.key", "k");  // older than the update's 2403
        // The service is started on the catalog folder, and QUORVA_SERVICE_BASE then points both
        // queries at it.
        service = std::make_unique<UpdateServiceProcess>(catalog.path());
        ASSERT_TRUE(service->running()) << service->startError();
        base = std::make_unique<ScopedEnvironment>("QUORVA_SERVICE_BASE", service->baseUrl());
        state.DriveRoot = "E:";
        state.ToolVersion = LoadString(IDS_TOOL_VERSION);
    }

    // The card file ends in CRLF; a test that never calls this leaves the card without a
    // ProductID.txt.
    void SetProduct(const std::string& productId) {
        card.WriteFile("ProductID.txt", productId + "\r\n");
    }

    // Hex SHA-1 of a catalog file as read back from the folder, to compare with the hashes the
    // update list query stores.
    std::string Sha1Of(const std::string& name) {
        const std::string contents = catalog.ReadFile(name);
        return Sha1Hex(ComputeSha1(contents.data(), contents.size()));
    }

    TestFolder catalog;
    TestFolder card;
    // Declared after card, so the folder exists before E is mapped to it and outlives the mapping,
    // since members are destroyed in reverse order.
    ScopedDrive drive{'E', card.path()};
    std::unique_ptr<UpdateServiceProcess> service;
    std::unique_ptr<ScopedEnvironment> base;
    WizardState state;
    ScriptedMessageBoxes boxes;
    CardPageMembers cardPage;
};

// VLMRE002 gives ModelCode TRV5, the first of its two versions, and two models of one brand;
// checked button 0 on the first list page picks Altis (model 11), whose update has three files.
TEST_F(ServiceQueryTest, KnownProductLeadsToTheModelListAndItsFiles) {
    SetProduct("VLMRE002");
    ASSERT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::Succeeded);
    EXPECT_EQ(state.ProductId, "VLMRE002");
    EXPECT_EQ(state.ModelCode, "TRV5");
    ASSERT_EQ(state.VersionList.size(), 2u);
    EXPECT_EQ(state.VersionList[1].Text, "TR27");
    ASSERT_EQ(state.ModelList.size(), 2u);
    EXPECT_EQ(state.ModelList[0].BrandName, "豐田");
    EXPECT_EQ(state.ModelList[1].ModelId, 12);
    EXPECT_EQ(cardPage.UpgradeFlag, 1);

    ModelListPageMembers page;
    // Two models fit on one list page.
    page.PageCount = ModelListPageCount(2);
    ASSERT_EQ(QueryUpdateList(state, boxes, page, 0, false), ResultOf(PageEnd::ModelListNext));
    ASSERT_EQ(state.UpdateFileUris.size(), 3u);
    EXPECT_EQ(state.UpdateFileUris[0], service->FileUrl("TRV5MAPDATA24xx03.part1.rar"));
    EXPECT_EQ(state.UpdateFileUris[2], service->FileUrl("NaviProgram.rar"));
    EXPECT_EQ(state.UpdateFileHashes,
              (TextList{Sha1Of("TRV5MAPDATA24xx03.part1.rar"),
                        Sha1Of("TRV5MAPDATA24xx03.part2.rar"), Sha1Of("NaviProgram.rar")}));
    // All three files keep a URI and a hash, but the source names hold only part1 and
    // NaviProgram.rar: part2 of the map archive is left out.
    EXPECT_EQ(state.SrcFileNames, (TextList{"TRV5MAPDATA24xx03.part1.rar", "NaviProgram.rar"}));
    // 2403 is newer than the card's key file, which ends in 24x01.
    EXPECT_EQ(page.UpdateMapDate, 2403);
    EXPECT_EQ(state.UpdateVersionText, "【豐田】- Altis");
    EXPECT_TRUE(boxes.boxes().empty());
}

// Checked button 1 picks Camry, whose files are NaviProgram.rar and setup.exe; with ModelCode TRV5
// the executable is kept neither as a source name nor as UpdateExeName.
TEST_F(ServiceQueryTest, AnExecutableIsDroppedForTRV5) {
    SetProduct("VLMRE002");
    ASSERT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::Succeeded);
    ModelListPageMembers page;
    ASSERT_EQ(QueryUpdateList(state, boxes, page, 1, false), ResultOf(PageEnd::ModelListNext));
    EXPECT_EQ(state.SrcFileNames, (TextList{"NaviProgram.rar"}));
    EXPECT_TRUE(state.UpdateExeName.empty());
}

// The blank stays in ModelCode as given and the update request for it still finds the SPACED
// entry.
TEST_F(ServiceQueryTest, AModelCodeWithABlankReachesTheService) {
    SetProduct("SPACED");
    ASSERT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::Succeeded);
    EXPECT_EQ(state.ModelCode, "TR V5");
    ModelListPageMembers page;
    ASSERT_EQ(QueryUpdateList(state, boxes, page, 0, false), ResultOf(PageEnd::ModelListNext));
    EXPECT_EQ(state.SrcFileNames, (TextList{"NaviProgram.rar"}));
}

// One reply the version query turns into Failed, with the single box it shows and the FailReason
// it leaves.
struct FailureCase : NamedCase {
    const char* productId;  // null: no ProductID.txt on the card
    std::string expectedBox;
    int expectedFailReason;
};

class ServiceQueryFailureTest : public ServiceQueryTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ServiceQueryFailureTest, ExplainsWhyThereIsNoUpdate) {
    const FailureCase& c = GetParam();
    if (c.productId != nullptr) {
        SetProduct(c.productId);
    }
    boxes.Answer(kAnswerOk);
    // Failed, not RequestFailed: the service answered, so the box is an exclamation, unlike the
    // stop box of a service that cannot be reached.
    EXPECT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::Failed);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, c.expectedBox);
    EXPECT_EQ(boxes.boxes()[0].icon, BoxIcon::Exclamation);
    EXPECT_EQ(state.FailReason, c.expectedFailReason);
}

// The LowerCaseY text carries the code y, the product id and the tool version loaded from
// IDS_TOOL_VERSION in SetUp; NewerToolExists joins the catalog's message and tool URL with a
// newline.
INSTANTIATE_TEST_SUITE_P(
    Replies, ServiceQueryFailureTest,
    ::testing::Values(
        // The identification leaves FailReason 4 (data found) for the failure page.
        FailureCase{"UnknownProduct", "NOSUCHUNIT", "此版本無更新程式可下載。", 4},
        FailureCase{"NewerToolExists", "OLDTOOL",
                    "請下載新版更新精靈\nhttp://example.com/setup.exe", 4},
        FailureCase{"LowerCaseY", "LOWERY",
                    "版本判斷錯誤，錯誤代號:y 版本:LOWERY 工具版本:V2.0.0.34", 4},
        FailureCase{"NoProductIdOnTheCard", nullptr, "無法取得導航機的產品識別碼。", 4}),
    CaseName());

// The second mapping points E at an empty folder for this test only; without map data the query
// fails without showing any box, and FailReason is left nonzero.
TEST_F(ServiceQueryTest, NoMapDataMeansNoRequest) {
    TestFolder emptyCard;
    ScopedDrive other('E', emptyCard.path());
    EXPECT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::Failed);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_NE(state.FailReason, 0);
}

// Resetting the service stops its process, so the version query gets no answer and returns
// RequestFailed after one stop box.
TEST_F(ServiceQueryTest, AServiceThatIsNotThereKeepsThePageOpen) {
    SetProduct("VLMRE002");
    const std::string closedBase = service->baseUrl();
    service.reset();  // the port is closed now
    boxes.Answer(kAnswerOk);
    EXPECT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::RequestFailed);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].icon, BoxIcon::Stop);
    EXPECT_FALSE(boxes.boxes()[0].text.empty());

    // The model list page keeps its page open the same way.
    state.ModelList = {tagModel{"Q", 1, "M", 11}};
    // The scripted boxes keep every box shown, so the update list's box is the second one; each
    // box needs its own queued answer, hence the second Answer call.
    ModelListPageMembers page;
    boxes.Answer(kAnswerOk);
    EXPECT_EQ(QueryUpdateList(state, boxes, page, 0, true), std::nullopt);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].icon, BoxIcon::Stop);
}

// Runs the command line tool against the same card folder and service; 2>&1 puts its error output
// into the captured text shown when a check fails.
TEST_F(ServiceQueryTest, CommandLineQueryPrintsTheState) {
    SetProduct("VLMRE002");
    const CommandResult run =
        RunCommand(ShellQuote(QUORVA_CLI_PATH) + " query --card " + ShellQuote(card.path()) +
                   " --service " + service->baseUrl() + " 2>&1");
    const std::string& output = run.output;
    EXPECT_EQ(run.exitCode, 0) << output;
    const std::vector<std::string> expectedLines = {
        "ModelCode=TRV5\n", "VersionList=TRV5|TR27\n",
        "ModelList=豐田,1,Altis,11|豐田,1,Camry,12\n",
        "SrcFileNames=TRV5MAPDATA24xx03.part1.rar|NaviProgram.rar\n", "NextPage=7\n"};
    // Each line only has to appear somewhere in the output; their order is not checked.
    for (const std::string& line : expectedLines) {
        EXPECT_NE(output.find(line), std::string::npos) << line << " missing in\n" << output;
    }
}

}  // namespace
