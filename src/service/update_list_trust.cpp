#include "service/update_list_trust.h"

#include "app/strings.h"
#include "download/ascii_case.h"

bool HasInsecureRecord(const std::string& serviceBase,
                       const std::vector<UpdateListRecord>& records) {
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

SignatureVerdict CheckUpdateListSignature(const ConfiguredVerifyingKey& key,
                                          const std::string& canonicalQuery,
                                          const std::string& body,
                                          const ServiceReply& signatureReply) {
    if (!key.required) {
        return {true, ""};
    }
    if (!key.key) {
        return {false, LoadString(IDS_SIGNING_KEY_UNUSABLE)};
    }
    if (!signatureReply.received) {
        // A service that has no signature for the list says so with 404; any
        // other failure is the service's own and is reported as such.
        if (signatureReply.status == 404 || signatureReply.error.empty()) {
            return {false, LoadString(IDS_UPDATE_LIST_UNSIGNED)};
        }
        return {false, signatureReply.error};
    }
    if (!VerifyUpdateListSignature(*key.key, canonicalQuery, body, signatureReply.bytes)) {
        return {false, LoadString(IDS_UPDATE_LIST_BAD_SIGNATURE)};
    }
    return {true, ""};
}

std::optional<std::string> RefuseUpdateList(const std::string& serviceBase,
                                            const std::string& canonicalQuery,
                                            const std::string& signatureUrl,
                                            const ServiceReply& listReply) {
    const std::vector<UpdateListRecord> records = UpdateListRecords(listReply.text);
    // Nothing will be downloaded from an empty list, so it needs no signature.
    if (records.empty()) {
        return std::nullopt;
    }
    const ConfiguredVerifyingKey key = LoadConfiguredVerifyingKey();
    if (key.required) {
        const ServiceReply signatureReply = key.key ? ServiceGet(signatureUrl) : ServiceReply{};
        const SignatureVerdict verdict =
            CheckUpdateListSignature(key, canonicalQuery, listReply.bytes, signatureReply);
        if (!verdict.accepted) {
            return verdict.refusal;
        }
    }
    if (HasInsecureRecord(serviceBase, records)) {
        return std::string(LoadString(IDS_UPDATE_LIST_INSECURE_ADDRESS));
    }
    return std::nullopt;
}
