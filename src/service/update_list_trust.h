#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/list_signature_check.h"
#include "service/service_get.h"
#include "service/update_list.h"

// Whether an update list may be downloaded from. Checked before any of its
// records reach the wizard state, so nothing is fetched from a refused list.

// True when the service is reached over HTTPS and a record would be fetched
// over anything else: a secure service must not hand out plain addresses.
bool HasInsecureRecord(const std::string& serviceBase,
                       const std::vector<UpdateListRecord>& records);

// The signature check of a list with records. `fetchSignature` answers the
// signature document (the service's reply to the .sig address).
struct SignatureVerdict {
    bool accepted = false;
    std::string refusal;  // the user's text when not accepted
};
SignatureVerdict CheckUpdateListSignature(const ConfiguredVerifyingKey& key,
                                          const std::string& canonicalQuery,
                                          const std::string& body,
                                          const ServiceReply& signatureReply);

// Both checks for the reply to `listUrl`; the signature is fetched from
// `signatureUrl` only when a key is configured and the list has records.
// Empty when the list may be used, otherwise the text to show.
std::optional<std::string> RefuseUpdateList(const std::string& serviceBase,
                                            const std::string& canonicalQuery,
                                            const std::string& signatureUrl,
                                            const ServiceReply& listReply);
