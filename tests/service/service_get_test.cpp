// One GET of the update service against a scripted server: the deadline of a
// body that drips, the body limit, HTTP error statuses and the program's name
// as User-Agent, through ServiceGet and through both queries.
#include "service/service_get.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/page_table.h"
#include "app/strings.h"
#include "scripted_http_server.h"
#include "service/update_list.h"
#include "service/version_query.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/scoped_environment.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

namespace {

using namespace std::chrono_literals;

// A reply both queries accept: a version with one model, and one file record.
const std::string kValidReply =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><Reply><Version>TRV5</Version>"
    "<UpgradeFlag>1</UpgradeFlag><BrandModel>Q,1,M,11</BrandModel>"
    "<LatestVersion>Y</LatestVersion>"
    "<hash>0123456789abcdef0123456789abcdef01234567</hash>"
    "<uri>http://127.0.0.1/files/NaviProgram.rar</uri></Reply>";

const std::string kHtmlErrorPage =
    "<html><head><title>500 Internal Server Error</title></head>"
    "<body><h1>Server Error</h1><br></body></html>";

ScriptedHttpServer::Response Answer(int status, std::string body,
                                    std::chrono::milliseconds drip = 0ms) {
    ScriptedHttpServer::Response response;
    response.status = status;
    response.body = std::move(body);
    response.dripInterval = drip;
    return response;
}

TEST(ServiceGet, ABodyThatDripsPastTheDeadlineEndsAsATimeOut) {
    // 40 bytes, one every 100 ms: more than a byte a second, so no low-speed
    // rule fires, and far beyond the deadline.
    ScriptedHttpServer server(Answer(200, std::string(40, 'x'), 100ms));
    ASSERT_TRUE(server.running());
    ServiceLimits limits;
    limits.deadline = 300ms;
    const ServiceReply reply = ServiceGet(server.baseUrl() + "/quorva/q", limits);
    EXPECT_FALSE(reply.received);
    EXPECT_EQ(reply.error, "作業逾時");
    EXPECT_TRUE(reply.bytes.empty());
}

struct BodyLimitCase : NamedCase {
    size_t bodySize;
    size_t limit;
    bool received;
};

class ServiceBodyLimitTest : public ::testing::TestWithParam<BodyLimitCase> {};

TEST_P(ServiceBodyLimitTest, KeepsBodiesUpToTheLimitAndRefusesLongerOnes) {
    const BodyLimitCase& c = GetParam();
    ScriptedHttpServer server(Answer(200, std::string(c.bodySize, 'b')));
    ASSERT_TRUE(server.running());
    ServiceLimits limits;
    limits.maxBodyBytes = c.limit;
    const ServiceReply reply = ServiceGet(server.baseUrl() + "/quorva/q", limits);
    EXPECT_EQ(reply.received, c.received) << reply.error;
    if (c.received) {
        EXPECT_EQ(reply.bytes.size(), c.bodySize);
    } else {
        EXPECT_EQ(reply.error, "更新服務的回應過大，無法處理。");
        EXPECT_TRUE(reply.bytes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, ServiceBodyLimitTest,
                         ::testing::Values(BodyLimitCase{"AtTheLimit", 20000, 20000, true},
                                           BodyLimitCase{"BeyondTheLimit", 20001, 20000, false},
                                           BodyLimitCase{"FarBeyondTheLimit", 300000, 20000,
                                                         false}),
                         CaseName());

// A card with map data and a product id on drive E, and the service base
// pointing at a scripted server.
class ScriptedServiceTest : public ::testing::Test {
  protected:
    void StartServer(ScriptedHttpServer::Response response) {
        card.WriteFile("Maps/KEYS_24x07.key", "k");
        card.WriteFile("ProductID.txt", "VLMRE002\r\n");
        server = std::make_unique<ScriptedHttpServer>(std::move(response));
        ASSERT_TRUE(server->running());
        base = std::make_unique<ScopedEnvironment>("QUORVA_SERVICE_BASE", server->baseUrl());
        state.DriveRoot = "E:";
        state.ToolVersion = LoadString(IDS_TOOL_VERSION);
    }

    TestFolder card;
    ScopedDrive drive{'E', card.path()};
    std::unique_ptr<ScriptedHttpServer> server;
    std::unique_ptr<ScopedEnvironment> base;
    WizardState state;
    ScriptedMessageBoxes boxes;
    CardPageMembers cardPage;
    ModelListPageMembers listPage;
};

TEST_F(ScriptedServiceTest, BothQueriesSendTheProgramsNameAsUserAgent) {
    // The scripted server signs nothing: the developer switch without a key
    // takes its replies (after its notice) and asks for no signature.
    ScopedEnvironment noKey{"QUORVA_SIGNING_KEY", std::nullopt};
    ScopedEnvironment unsignedReplies{"QUORVA_INSECURE_ACCEPT_UNSIGNED_REPLIES", "1"};
    boxes.Answer(kAnswerOk);
    StartServer(Answer(200, kValidReply));
    ASSERT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::Succeeded);
    ASSERT_EQ(QueryUpdateList(state, boxes, listPage, 0, false), ResultOf(PageEnd::ModelListNext));
    const std::vector<ScriptedHttpServer::Request> requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target.rfind("/quorva/quorup_Version.aspx?", 0), 0u);
    EXPECT_EQ(requests[1].target.rfind("/quorva/quorup_NewOBU.aspx?", 0), 0u);
    for (const ScriptedHttpServer::Request& request : requests) {
        EXPECT_EQ(request.Header("user-agent"), kProductTitle) << request.target;
    }
}

struct StatusCase : NamedCase {
    int status;
    std::string body;
};

class ServiceErrorStatusTest : public ScriptedServiceTest,
                               public ::testing::WithParamInterface<StatusCase> {};

// An error status is the service failing, whatever its body says: the page
// shows why and stays open for another try.
TEST_P(ServiceErrorStatusTest, IsAServiceErrorEvenWithAReadableBody) {
    const StatusCase& c = GetParam();
    StartServer(Answer(c.status, c.body));
    const std::string expectedText =
        "更新服務回應錯誤 (HTTP " + std::to_string(c.status) + ")，請稍後再試。";
    boxes.AnswerEveryBoxWith(kAnswerOk);

    EXPECT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::RequestFailed);
    EXPECT_TRUE(state.VersionList.empty());
    EXPECT_TRUE(state.ModelList.empty());

    state.ModelList = {tagModel{"Q", 1, "M", 11}};
    state.ModelCode = "TRV5";
    state.ProductId = "VLMRE002";
    EXPECT_EQ(QueryUpdateList(state, boxes, listPage, 0, false), std::nullopt);
    EXPECT_TRUE(state.UpdateFileUris.empty());
    EXPECT_TRUE(state.UpdateFileHashes.empty());
    EXPECT_TRUE(state.SrcFileNames.empty());

    const std::vector<ScriptedMessageBoxes::Box> shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    for (const ScriptedMessageBoxes::Box& box : shown) {
        EXPECT_EQ(box.text, expectedText);
        EXPECT_EQ(box.icon, BoxIcon::Stop);
    }
    EXPECT_EQ(server->requests().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ServiceErrorStatusTest,
    ::testing::Values(StatusCase{"ServerErrorWithAValidReply", 500, kValidReply},
                      StatusCase{"NotFoundWithAValidReply", 404, kValidReply},
                      StatusCase{"BadRequestWithAValidReply", 400, kValidReply},
                      StatusCase{"HtmlServerErrorPage", 500, kHtmlErrorPage},
                      StatusCase{"ServiceUnavailableWithoutBody", 503, ""}),
    CaseName());

}  // namespace
