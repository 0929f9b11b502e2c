// quorva-cli query: card identification, version query and update-list query
// against the update service, as the card page and the model list page run them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/page_table.h"
#include "app/strings.h"
#include "cli/commands.h"
#include "cli/printing_boxes.h"
#include "platform/drive_map.h"
#include "service/update_list.h"
#include "service/version_query.h"

namespace {

// Joins with "|": {"a","b"} gives "a|b", and an empty list gives "".
std::string Join(const std::vector<std::string>& items) {
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        joined += (i == 0 ? "" : "|") + items[i];
    }
    return joined;
}

// Every value passes through OneLine before it is printed as name=value.
void Print(const char* name, const std::string& value) {
    std::printf("%s=%s\n", name, OneLine(value).c_str());
}

int RunQuery(const std::vector<std::string>& args) {
    std::string card;
    int choose = -1;
    // Questions the query asks are answered No unless --leave-if-latest turns the answer to Yes.
    int questionAnswer = kAnswerNo;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that needs a value but comes last falls through to the else branch and is
        // rejected as an unexpected argument.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--card" && hasValue) {
            card = args[++i];
        } else if (arg == "--service" && hasValue) {
            // Sets QUORVA_SERVICE_BASE in this process's environment, replacing any inherited
            // value, before any query runs.
            setenv("QUORVA_SERVICE_BASE", args[++i].c_str(), 1);
        } else if (arg == "--choose" && hasValue) {
            // atoi turns a non-numeric value into 0, which picks index 0.
            choose = std::atoi(args[++i].c_str());
        } else if (arg == "--leave-if-latest") {
            questionAnswer = kAnswerYes;
        } else {
            std::fprintf(stderr, "quorva-cli query: unexpected argument \"%s\"\n", arg.c_str());
            return 2;
        }
    }
    if (card.empty()) {
        std::fprintf(stderr,
                     "usage: quorva-cli query --card DIR [--service URL] [--choose N] "
                     "[--leave-if-latest]\n");
        return 2;
    }
    // Drives from the environment are loaded first, and the card is mapped as removable drive E:
    // after them.
    platform::LoadDrivesFromEnvironment();
    platform::SetDrive('E', card, platform::DriveKind::Removable);
    WizardState state;
    ApplyStartupDefaults(state);
    state.DriveRoot = "E:";
    state.ToolVersion = LoadString(IDS_TOOL_VERSION);
    PrintingMessageBoxes boxes(questionAnswer);
    CardPageMembers cardPage;

    const QueryOutcome outcome = QueryVersionInfo(state, boxes, cardPage);
    std::vector<std::string> versions;
    for (const tagVersion& version : state.VersionList) {
        versions.push_back(version.Text);
    }
    std::vector<std::string> models;
    for (const tagModel& model : state.ModelList) {
        // Each model is flattened as "BrandName,BrandId,ModelName,ModelId", for example
        // "B,3,M,17".
        models.push_back(model.BrandName + "," + std::to_string(model.BrandId) + "," +
                         model.ModelName + "," + std::to_string(model.ModelId));
    }
    Print("NaviFolder", state.NaviFolder);
    Print("ProductId", state.ProductId);
    Print("ModelCode", state.ModelCode);
    Print("CardMapDate", std::to_string(state.CardMapDate));
    Print("UpgradeFlag", std::to_string(cardPage.UpgradeFlag));
    Print("VersionList", Join(versions));
    Print("ModelList", Join(models));
    Print("FailReason", std::to_string(state.FailReason));
    // A failed version query stops here: NextPage is 4 for RequestFailed and 5 for any other
    // failure, and the exit code is 1.
    if (outcome != QueryOutcome::Succeeded) {
        Print("NextPage", outcome == QueryOutcome::RequestFailed ? "4" : "5");
        return 1;
    }

    ModelListPageMembers listPage;
    listPage.PageCount = ModelListPageCount(static_cast<int>(state.ModelList.size()));
    // A --choose of 0 or more sets the index directly; otherwise ChooseModelAutomatically picks
    // one.
    if (choose >= 0) {
        state.SelectedModelIndex = choose;
    } else {
        ChooseModelAutomatically(state);
    }
    // Without a choice the page's first button is the checked one.
    const std::optional<uint32_t> result = QueryUpdateList(state, boxes, listPage, 0, false);
    Print("SelectedModelIndex", std::to_string(state.SelectedModelIndex));
    Print("UpdateVersionText", state.UpdateVersionText);
    Print("UpdateFileUris", Join(state.UpdateFileUris));
    Print("UpdateFileHashes", Join(state.UpdateFileHashes));
    {
        TextList sizes;
        for (const uint64_t size : state.UpdateFileSizes) {
            sizes.push_back(std::to_string(size));
        }
        Print("UpdateFileSizes", Join(sizes));
    }
    Print("SrcFileNames", Join(state.SrcFileNames));
    Print("UpdateExeName", state.UpdateExeName);
    Print("UpdateMapDate", std::to_string(listPage.UpdateMapDate));
    // When the update-list query gives no result, NextPage is 6 and the exit code is 1.
    if (!result) {
        Print("NextPage", "6");
        return 1;
    }
    Print("NextPage", std::to_string(ResultNextPage(*result)));
    // Exit 0 only when the result is the ModelListNext page end.
    return *result == ResultOf(PageEnd::ModelListNext) ? 0 : 1;
}

const RegisterCliCommand kRegistered{
    {"query", "--card DIR [--service URL] [--choose N] [--leave-if-latest]  ask the update service",
     RunQuery}};

}  // namespace
