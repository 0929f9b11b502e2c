// Which ModelList entry QueryUpdateList asks the service for: the checked
// button on the list page shown, SelectedModelIndex before it, and no request
// at all for an index outside the list.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/page_table.h"
#include "scripted_http_server.h"
#include "service/update_list.h"
#include "support/named_case.h"
#include "support/scoped_environment.h"
#include "support/scripted_boxes.h"

namespace {

const std::string kReply =
    "<hash>0123456789abcdef0123456789abcdef01234567</hash>"
    "<uri>http://127.0.0.1/files/NaviProgram.rar</uri>";

struct ChoiceCase : NamedCase {
    int models;
    int currentPage;
    int checkedButton;  // -1: none checked
    int selectedModelIndex;
    int expectedEntry;  // -1: no request
};

class UpdateListChoiceTest : public ::testing::TestWithParam<ChoiceCase> {
  protected:
    void SetUp() override {
        ScriptedHttpServer::Response response;
        response.body = kReply;
        server = std::make_unique<ScriptedHttpServer>(response);
        ASSERT_TRUE(server->running());
        base = std::make_unique<ScopedEnvironment>("QUORVA_SERVICE_BASE", server->baseUrl());
    }

    std::unique_ptr<ScriptedHttpServer> server;
    std::unique_ptr<ScopedEnvironment> base;
    // The scripted server signs nothing: the developer switch without a key
    // takes its replies and asks for no signature.
    ScopedEnvironment noKey{"QUORVA_SIGNING_KEY", std::nullopt};
    ScopedEnvironment unsignedReplies{"QUORVA_INSECURE_ACCEPT_UNSIGNED_REPLIES", "1"};
};

TEST_P(UpdateListChoiceTest, AsksForTheChosenEntryOnly) {
    const ChoiceCase& c = GetParam();
    WizardState state;
    state.ModelCode = "TRV5";
    state.ProductId = "VLMRE002";
    for (int i = 0; i < c.models; ++i) {
        state.ModelList.push_back(
            tagModel{"Brand" + std::to_string(i), 100 + i, "Model" + std::to_string(i), 200 + i});
    }
    state.SelectedModelIndex = c.selectedModelIndex;
    // What an earlier Next left behind.
    state.UpdateFileUris = {"http://127.0.0.1/files/old.rar"};
    state.UpdateFileHashes = {"old"};
    state.UpdateVersionText = "earlier";
    ModelListPageMembers page;
    page.PageCount = ModelListPageCount(c.models);
    page.CurrentPage = c.currentPage;
    ScriptedMessageBoxes boxes;

    EXPECT_EQ(QueryUpdateList(state, boxes, page, c.checkedButton, false),
              ResultOf(PageEnd::ModelListNext));
    EXPECT_TRUE(boxes.boxes().empty());
    const std::vector<ScriptedHttpServer::Request> requests = server->requests();
    if (c.expectedEntry < 0) {
        EXPECT_TRUE(requests.empty());
        EXPECT_TRUE(state.UpdateFileUris.empty());
        EXPECT_TRUE(state.UpdateFileHashes.empty());
        EXPECT_EQ(state.UpdateVersionText, "earlier");
        return;
    }
    ASSERT_EQ(requests.size(), 1u);
    const std::string entry = std::to_string(c.expectedEntry);
    EXPECT_EQ(requests[0].target,
              "/quorva/quorup_NewOBU.aspx?BID=" + std::to_string(100 + c.expectedEntry) +
                  "&MID=" + std::to_string(200 + c.expectedEntry) + "&Version=TRV5&PID=VLMRE002");
    EXPECT_EQ(state.UpdateVersionText, "【Brand" + entry + "】- Model" + entry);
    EXPECT_EQ(state.UpdateFileUris, (TextList{"http://127.0.0.1/files/NaviProgram.rar"}));
    EXPECT_EQ(state.SrcFileNames, (TextList{"NaviProgram.rar"}));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, UpdateListChoiceTest,
    ::testing::Values(ChoiceCase{"FirstButtonOnTheFirstListPage", 3, 0, 0, -1, 0},
                      ChoiceCase{"CheckedButtonOnTheSecondListPage", 12, 1, 1, -1, 11},
                      ChoiceCase{"CheckedButtonOnTheThirdListPage", 23, 2, 2, -1, 22},
                      ChoiceCase{"NoCheckedButtonWithFewEntries", 3, 0, -1, -1, -1},
                      ChoiceCase{"NoCheckedButtonOnTheLastListPage", 23, 2, -1, -1, -1},
                      // A hidden button of the last list page: 10 + 5 lies beyond 12 entries.
                      ChoiceCase{"CheckedButtonBeyondTheLastEntry", 12, 1, 5, -1, -1},
                      ChoiceCase{"SelectedModelIndexWinsOverTheCheckedButton", 3, 0, 0, 2, 2},
                      ChoiceCase{"SelectedModelIndexWinsOnALaterListPage", 23, 2, 1, 1, 1},
                      // The "KLTRU27" rule picks entry 1 even when the list has only one.
                      ChoiceCase{"SelectedModelIndexOutsideTheList", 1, 0, 0, 1, -1},
                      ChoiceCase{"EmptyList", 0, 0, -1, -1, -1}),
    CaseName());

}  // namespace
