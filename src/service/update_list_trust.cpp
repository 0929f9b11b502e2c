/*
 * Decides whether an update-list reply may be used: CheckUpdateList reads its records, has
 * CheckReplyTrust judge the signature, and then refuses an accepted list when HasInsecureRecord
 * finds a non-HTTPS record address under an HTTPS service.
 */
#include "service/update_list_trust.h"

#include "app/strings.h"
#include "download/ascii_case.h"

bool HasInsecureRecord(const std::string& serviceBase,
                       const std::vector<UpdateListRecord>& records) {
    // Under a plain-HTTP service base nothing is refused here, whatever the records hold.
    if (!StartsWithIgnoringAsciiCase(serviceBase, "https://")) {
        return false;
    }
    for (const UpdateListRecord& record : records) {
        if (!StartsWithIgnoringAsciiCase(record.uri, "https://")) {
            return true;
        }
    }
    return false;
}

TrustVerdict CheckUpdateList(const std::string& serviceBase,
                             const std::vector<RequestValue>& values,
                             const std::string& signatureUrl, const ServiceReply& listReply) {
    const std::vector<UpdateListRecord> records = UpdateListRecords(listReply.text);
    // An empty list returns a default-constructed verdict with no signature check.
    if (records.empty()) {
        return {};
    }
    TrustVerdict verdict =
        CheckReplyTrust({kUpdateListReplyKind, {values}, listReply.bytes}, signatureUrl, values);
    if (verdict.accepted() && HasInsecureRecord(serviceBase, records)) {
        verdict.refusal = TrustRefusal::BadSignature;
        verdict.message = LoadString(IDS_UPDATE_LIST_INSECURE_ADDRESS);
    }
    return verdict;
}
