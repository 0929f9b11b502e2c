/*
 * Queries the update list for the model chosen on the model-list page and turns its records into
 * the wizard's download lists. Small helpers derive the page's buttons and paging from
 * CurrentPage, PageCount and kModelsPerListPage. QueryUpdateList picks the model, fetches the
 * list, has its signature judged by CheckUpdateList, and passes the body to ApplyUpdateListReply.
 * That function keeps UpdateFileUris, UpdateFileHashes and UpdateFileSizes parallel. Maps older
 * than the card's are downloaded only after the driver agrees.
 */
#include "service/update_list.h"

#include <algorithm>
#include <charconv>

#include "app/page_table.h"
#include "app/strings.h"
#include "service/reply_signature.h"
#include "service/reply_text.h"
#include "service/service_get.h"
#include "service/update_list_trust.h"

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

int ModelListPageCount(int modelCount) {
    return modelCount / kModelsPerListPage + 1;
}

bool PreviousListPageVisible(const ModelListPageMembers& page) {
    return page.PageCount > 1 && page.CurrentPage != 0;
}

bool NextListPageVisible(const ModelListPageMembers& page) {
    return page.PageCount > 1 && page.CurrentPage + 1 != page.PageCount;
}

bool ListPageIndicatorVisible(const ModelListPageMembers& page) {
    return page.PageCount > 1;
}

std::string ListPageIndicatorText(const ModelListPageMembers& page) {
    // CurrentPage is zero-based: page 0 of PageCount 3 shows "1/3".
    return std::to_string(page.CurrentPage + 1) + "/" + std::to_string(page.PageCount);
}

bool ModelButtonVisible(const ModelListPageMembers& page, int button, int modelCount) {
    // Every button shows, except on the last of several pages, where only the first modelCount %
    // kModelsPerListPage buttons hold models.
    return page.PageCount <= 1 || page.CurrentPage != page.PageCount - 1 ||
           button < modelCount % kModelsPerListPage;
}

std::string ModelButtonLabel(const tagModel& model) {
    return "【" + model.BrandName + " 】 " + model.ModelName;
}

int ModelIndexOfButton(const ModelListPageMembers& page, int button) {
    // Buttons are numbered within the page, so the model index adds the models of the pages before
    // it.
    return button + kModelsPerListPage * page.CurrentPage;
}

bool ChooseModelAutomatically(WizardState& state) {
    // An empty list leaves Next disabled; nothing is chosen and nothing fixed.
    if (state.ModelList.empty()) {
        return false;
    }
    // A single model needs no choice; SelectedModelIndex is left as it is.
    if (state.ModelList.size() == 1) {
        return true;
    }
    if (state.ProductId == "KLTRU27") {
        // For this product id the model follows NaviSubFolder: index 1 for that folder, 0 for any
        // other.
        state.SelectedModelIndex = state.NaviSubFolder == "\\KT_Way\\NAVI" ? 1 : 0;
        return true;
    }
    return false;
}

int MapDateFromPartName(const std::string& name) {
    std::string digits;
    // Characters at these positions of the name are joined and read as a number; positions past
    // the end are skipped, and no leading digits give 0.
    for (const size_t position : {11, 12, 15, 16}) {
        if (position < name.size()) {
            digits += name[position];
        }
    }
    return ReadLeadingNumber(digits);
}

namespace {

std::string EncodedUpdateListQuery(const tagModel& model, const std::string& modelCode,
                                   const std::string& productId) {
    // Ids go in as decimals and text values percent-encoded; the list and its signature use this
    // same query string.
    return "BID=" + std::to_string(model.BrandId) + "&MID=" + std::to_string(model.ModelId) +
           "&Version=" + EncodeQueryValue(modelCode) + "&PID=" + EncodeQueryValue(productId);
}

}  // namespace

std::string UpdateListUrl(const std::string& base, const tagModel& model,
                          const std::string& modelCode, const std::string& productId) {
    return base + "/quorva/quorup_NewOBU.aspx?" +
           EncodedUpdateListQuery(model, modelCode, productId);
}

std::string UpdateListSignatureUrl(const std::string& base, const tagModel& model,
                                   const std::string& modelCode, const std::string& productId) {
    return base + "/quorva/quorup_NewOBU.sig?" +
           EncodedUpdateListQuery(model, modelCode, productId);
}

namespace {

// The n-th size element to the n-th record, when there is one per record.
void AddSizes(const std::string& text, std::vector<UpdateListRecord>& records) {
    std::vector<uint64_t> sizes;
    // The 6 skips "<size>"; each search resumes after the previous opening tag.
    for (size_t from = text.find("<size>"); from != std::string::npos;
         from = text.find("<size>", from + 6)) {
        const size_t close = text.find("</size>", from);
        if (close == std::string::npos) {
            return;
        }
        const std::string digits = text.substr(from + 6, close - from - 6);
        uint64_t size = 0;
        const auto [end, code] =
            std::from_chars(digits.data(), digits.data() + digits.size(), size);
        // An empty or non-digit size, a missing closing tag, or a count unlike the record count
        // leaves every record's size unchanged, so sizes are never shifted onto the wrong file.
        if (digits.empty() || code != std::errc() || end != digits.data() + digits.size()) {
            return;
        }
        sizes.push_back(size);
    }
    if (sizes.size() != records.size()) {
        return;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].size = sizes[i];
    }
}

}  // namespace

bool OffersOlderMaps(const WizardState& state, const ModelListPageMembers& page) {
    // Zero on either side means the date is unknown, and no question is asked.
    return state.CardMapDate > 0 && page.UpdateMapDate > 0 &&
           page.UpdateMapDate < state.CardMapDate;
}

std::string OlderMapsQuestion(int cardMapDate, int updateMapDate) {
    const auto dateText = [](int yymm) {
        // Dates are read as yymm: 2403 gives year 2024 and month 3, shown as "2024年03月".
        const int month = yymm % 100;
        return std::to_string(2000 + yymm / 100) + "年" + (month < 10 ? "0" : "") +
               std::to_string(month) + "月";
    };
    return "更新清單提供的圖資（" + dateText(updateMapDate) + "版）比記憶卡上的圖資（" +
           dateText(cardMapDate) +
           "版）舊，可能是被重送的舊資料。\n\n確定要換成較舊的圖資嗎？選「否」則不下載，"
           "記憶卡維持原狀。";
}

std::vector<UpdateListRecord> UpdateListRecords(const std::string& text) {
    std::vector<UpdateListRecord> records;
    size_t hashFrom = 0;
    size_t uriFrom = 0;
    for (;;) {
        // Hash and uri tags have separate cursors, pairing the n-th hash with the n-th uri; the
        // scan stops when either runs out, dropping surplus elements of the other kind. The
        // offsets 6, 5, 7 and 6 are the lengths of "<hash>", "<uri>", "</hash>" and "</uri>".
        const size_t hashOpen = text.find("<hash>", hashFrom);
        const size_t hashClose = text.find("</hash>", hashFrom);
        const size_t uriOpen = text.find("<uri>", uriFrom);
        const size_t uriClose = text.find("</uri>", uriFrom);
        if (hashOpen == std::string::npos || hashClose == std::string::npos ||
            uriOpen == std::string::npos || uriClose == std::string::npos) {
            break;
        }
        // A closing tag before its opening one holds no record; the scan ends
        // rather than read a negative length.
        if (hashClose < hashOpen + 6 || uriClose < uriOpen + 5) {
            break;
        }
        records.push_back({text.substr(hashOpen + 6, hashClose - hashOpen - 6),
                           text.substr(uriOpen + 5, uriClose - uriOpen - 5)});
        hashFrom = hashClose + 7;
        uriFrom = uriClose + 6;
    }
    AddSizes(text, records);
    return records;
}

uint32_t ApplyUpdateListReply(WizardState& state, MessageBoxService& boxes,
                              ModelListPageMembers& page, const std::string& text) {
    for (const UpdateListRecord& record : UpdateListRecords(text)) {
        const std::string& hash = record.hash;
        const std::string& uri = record.uri;
        // .exe files are kept only for model code TR27, which also takes one as UpdateExeName.
        if (Contains(uri, ".exe") && state.ModelCode != "TR27") {
            continue;
        }
        // The three lists grow together, so one index names the same file in each.
        state.UpdateFileUris.push_back(uri);
        state.UpdateFileHashes.push_back(hash);
        state.UpdateFileSizes.push_back(record.size);
        // Parts after the first are downloaded but not named in SrcFileNames; a part1, or a file
        // without .part, is named by what follows its last '/'.
        if (!Contains(uri, ".part1") && Contains(uri, ".part")) {
            continue;
        }
        const size_t slash = uri.rfind('/');
        const std::string name = slash == std::string::npos ? uri : uri.substr(slash + 1);
        state.SrcFileNames.push_back(name);
        // The map date is taken once, from the first kept name containing "part". When it equals
        // the card's and the driver says Yes, the page ends as already latest, with the lists
        // filled so far.
        if (page.UpdateMapDate == 0 && Contains(name, "part")) {
            page.UpdateMapDate = MapDateFromPartName(name);
            if (page.UpdateMapDate == state.CardMapDate &&
                boxes.Show(LoadString(IDS_MAP_ALREADY_LATEST), "", BoxIcon::Question,
                           BoxButtons::YesNo) == kAnswerYes) {
                return ResultOf(PageEnd::ModelListAlreadyLatest);
            }
        }
        if (Contains(name, ".exe") && state.ModelCode == "TR27") {
            state.UpdateExeName = name;
        }
    }
    return ResultOf(PageEnd::ModelListNext);
}

std::optional<uint32_t> QueryUpdateList(WizardState& state, MessageBoxService& boxes,
                                        ModelListPageMembers& page, int checkedButton,
                                        bool postedByPage) {
    // The download lists are emptied before any return, so a failed query leaves none from an
    // earlier one.
    state.UpdateFileUris.clear();
    state.UpdateFileHashes.clear();
    state.UpdateFileSizes.clear();
    const int buttonCount =
        std::min<int>(kModelsPerListPage, static_cast<int>(state.ModelList.size()));
    // With no checked button, the index just past the page's buttons is used. A SelectedModelIndex
    // other than -1 overrides either, and an index outside ModelList returns the Next result
    // without a query.
    const int button = checkedButton < 0 ? buttonCount : checkedButton;
    int index = ModelIndexOfButton(page, button);
    if (state.SelectedModelIndex != -1) {
        index = state.SelectedModelIndex;
    }
    if (index < 0 || static_cast<size_t>(index) >= state.ModelList.size()) {
        return ResultOf(PageEnd::ModelListNext);
    }
    const tagModel& model = state.ModelList[static_cast<size_t>(index)];
    state.SrcFileNames.clear();
    state.UpdateVersionText = "【" + model.BrandName + "】- " + model.ModelName;
    const std::string base = ServiceBase();
    const ServiceReply reply =
        ServiceGet(UpdateListUrl(base, model, state.ModelCode, state.ProductId));
    if (!reply.received) {
        // When the reply has no error text, the fallback depends on whether the page itself posted
        // the query.
        const char* fallback =
            LoadString(postedByPage ? IDS_COMMAND_FAILED : IDS_INTERNAL_APP_ERROR);
        boxes.Show(reply.error.empty() ? fallback : reply.error, "", BoxIcon::Stop, BoxButtons::Ok);
        return std::nullopt;
    }
    // A list that cannot be trusted is refused like a failed request: the
    // page stays, and the download page never sees its records.
    const TrustVerdict verdict = CheckUpdateList(
        base, UpdateListValues(model.BrandId, model.ModelId, state.ModelCode, state.ProductId),
        UpdateListSignatureUrl(base, model, state.ModelCode, state.ProductId), reply);
    if (!verdict.accepted()) {
        boxes.Show(verdict.message, "", BoxIcon::Stop, BoxButtons::Ok);
        return std::nullopt;
    }
    const uint32_t result = ApplyUpdateListReply(state, boxes, page, reply.text);
    // Older maps than the card's are never installed without the driver's
    // word (an old signed list replayed, or a publisher's mistake); the page
    // stays and nothing is downloaded unless the driver says Yes.
    if (result == MakeResult(7, kControlOk) && OffersOlderMaps(state, page) &&
        boxes.Show(OlderMapsQuestion(state.CardMapDate, page.UpdateMapDate), "", BoxIcon::Question,
                   BoxButtons::YesNoDefaultNo) != kAnswerYes) {
        // Everything the list added is undone and UpdateMapDate is reset, so a later query starts
        // afresh and reads the map date again.
        state.UpdateFileUris.clear();
        state.UpdateFileHashes.clear();
        state.UpdateFileSizes.clear();
        state.SrcFileNames.clear();
        page.UpdateMapDate = 0;
        return std::nullopt;
    }
    return result;
}
