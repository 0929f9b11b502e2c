/*
 * Asks the update service which versions, brands and models suit the inserted card, and fills the
 * wizard state from the answer. QueryVersionInfo identifies the card's map data, settles the
 * product identifier, sends the version request and checks the reply's signature before handing
 * its bytes and text to ApplyVersionReply. That function rebuilds VersionList, ModelList and
 * ModelCode from the reply's elements and picks the outcome from LatestVersion; JudgeLists fails
 * when either list is empty.
 */
#include "service/version_query.h"

#include <optional>

#include "app/strings.h"
#include "card/map_identification.h"
#include "service/product_id.h"
#include "service/reply_text.h"
#include "service/reply_trust.h"
#include "service/service_get.h"
#include "service/xml_file.h"

namespace {

// FailReason codes set here: 5 when the reply leaves either list empty, 4 when the card yields no
// product identifier.
constexpr int kFailReasonNoUpdate = 5;
constexpr int kFailReasonNoProductId = 4;

QueryOutcome JudgeLists(WizardState& state) {
    if (state.ModelList.empty() || state.VersionList.empty()) {
        state.FailReason = kFailReasonNoUpdate;
        return QueryOutcome::Failed;
    }
    return QueryOutcome::Succeeded;
}

void ShowNotice(MessageBoxService& boxes, const std::string& text) {
    boxes.Show(text, "", BoxIcon::Exclamation, BoxButtons::Ok);
}

std::string InterruptedCardNotice() {
    return "上次更新這張記憶卡時，更新沒有完成，記憶卡上的導航資料可能不完整。\n"
           "更新精靈會依照上次記錄的資料辨識這張記憶卡，請繼續完成更新；"
           "上次備份的個人資料會在更新的最後放回記憶卡。";
}

}  // namespace

std::string VersionQueryUrl(const std::string& base, const std::string& productId,
                            const std::string& toolVersion) {
    return base + kVersionPagePath + "?pid=" + EncodeQueryValue(productId) +
           "&apversion=" + EncodeQueryValue(toolVersion);
}

std::string VersionSignatureUrl(const std::string& base, const std::string& productId,
                                const std::string& toolVersion) {
    return base + kVersionSignaturePath + "?pid=" + EncodeQueryValue(productId) +
           "&apversion=" + EncodeQueryValue(toolVersion);
}

QueryOutcome ApplyVersionReply(WizardState& state, MessageBoxService& boxes, CardPageMembers& page,
                               const std::string& bytes, const std::string& text) {
    // The parsed tree is never read; loading only decides whether the reply is used, and every
    // element is then looked up in `text`.
    CXMLFile reader;
    if (!reader.Load(bytes.size(), bytes.data())) {
        // Whatever an earlier reply left in the lists still stands.
        return JudgeLists(state);
    }
    state.ModelList.clear();
    state.VersionList.clear();
    const std::optional<std::string> version = FindElementText(text, "Version");
    // Without a Version element both lists stay cleared, and FailReason is left as it was.
    if (!version) {
        ShowNotice(boxes, LoadString(IDS_NO_UPDATE_FOR_VERSION));
        return QueryOutcome::Failed;
    }
    int index = 0;
    // Empty pieces are skipped, so "A,,B" gives A with index 0 and B with index 1; the first code
    // becomes ModelCode.
    for (const std::string& code : SplitSkippingEmpty(*version, ',')) {
        state.VersionList.push_back(tagVersion{code, index++});
    }
    if (!state.VersionList.empty()) {
        state.ModelCode = state.VersionList.front().Text;
    }
    if (const auto flag = FindElementText(text, "UpgradeFlag")) {
        page.UpgradeFlag = ReadLeadingNumber(*flag);
    }
    if (const auto brandModel = FindElementText(text, "BrandModel")) {
        const std::vector<std::string> fields = SplitSkippingEmpty(*brandModel, ',');
        // Fields are taken in groups of four (text, number, text, number); a short trailing group
        // is dropped, so ten fields give two models.
        for (size_t i = 0; i + 4 <= fields.size(); i += 4) {
            state.ModelList.push_back(tagModel{fields[i], ReadLeadingNumber(fields[i + 1]),
                                               fields[i + 2], ReadLeadingNumber(fields[i + 3])});
        }
    }
    const std::string latest = FindElementText(text, "LatestVersion").value_or("");
    const std::string message = FindElementText(text, "ExecptionMsg").value_or("");
    const std::string toolUrl = FindElementText(text, "APUrl").value_or("");
    // Only "Y" goes on to judge the lists; any value other than "Y" or "N", including an absent
    // element read as empty, is reported with the product identifier and tool version.
    if (latest == "Y") {
        return JudgeLists(state);
    }
    if (latest == "N") {
        // The service's message is shown with the tool link after a line break; the stock text is
        // used only when the message is empty.
        ShowNotice(boxes, message.empty() ? std::string(LoadString(IDS_NEWER_WIZARD_EXISTS))
                                          : message + "\n" + toolUrl);
        return QueryOutcome::Failed;
    }
    ShowNotice(boxes, "版本判斷錯誤，錯誤代號:" + latest + " 版本:" + state.ProductId +
                          " 工具版本:" + state.ToolVersion);
    return QueryOutcome::Failed;
}

QueryOutcome QueryVersionInfo(WizardState& state, MessageBoxService& boxes, CardPageMembers& page) {
    MapDataResult card = IdentifyMapData(state, state.DriveRoot);
    page.ExtraPoiName = card.ExtraPoiName;
    const std::optional<UpdateJournalRecord> interrupted = IdentifyInterruptedUpdate(state, card);
    // The notice comes before the Found check, so it shows even when no map data is found.
    if (interrupted) {
        ShowNotice(boxes, InterruptedCardNotice());
    }
    if (!card.Found) {
        return QueryOutcome::Failed;
    }
    state.NaviFolder = card.RelativeFolder;
    state.ProductId = ReadProductId(state);
    // The card's own identifier wins; the journal's is used only when the card gives none.
    if (state.ProductId.empty() && interrupted) {
        state.ProductId = interrupted->productId;
    }
    if (state.ProductId.empty()) {
        ShowNotice(boxes, LoadString(IDS_NO_PRODUCT_ID));
        state.FailReason = kFailReasonNoProductId;
        return QueryOutcome::Failed;
    }
    const ServiceReply reply =
        ServiceGet(VersionQueryUrl(ServiceBase(), state.ProductId, state.ToolVersion));
    // Transport failures end as RequestFailed, not Failed, showing the reply's error or a stock
    // text when it has none.
    if (!reply.received) {
        boxes.Show(reply.error.empty() ? LoadString(IDS_INTERNAL_APP_ERROR) : reply.error, "",
                   BoxIcon::Stop, BoxButtons::Ok);
        return QueryOutcome::RequestFailed;
    }
    // The reply decides the model code, the models offered and the link to a
    // new wizard, so it is acted on only when it is signed. The reply for
    // every tool version but the latest is signed for any tool version, and
    // the one for unknown products (which offers nothing) for any product.
    const SignedReply signedReply{
        kVersionReplyKind,
        {VersionReplyValues(state.ProductId, state.ToolVersion),
         VersionReplyValues(state.ProductId, kAnyValue), VersionReplyValues(kAnyValue, kAnyValue)},
        reply.bytes};
    const TrustVerdict verdict = CheckReplyTrust(
        signedReply, VersionSignatureUrl(ServiceBase(), state.ProductId, state.ToolVersion),
        {{"pid", state.ProductId}});
    if (!verdict.accepted()) {
        boxes.Show(verdict.message, "", BoxIcon::Stop, BoxButtons::Ok);
        return QueryOutcome::RequestFailed;
    }
    if (verdict.takenUnsigned) {
        ShowNotice(boxes, UnsignedRepliesAllowedNotice());
    }
    return ApplyVersionReply(state, boxes, page, reply.bytes, reply.text);
}
