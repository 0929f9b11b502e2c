#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/reply_trust.h"
#include "service/service_get.h"
#include "service/update_list.h"

// Whether an update list may be downloaded from. Checked before any of its
// records reach the wizard state, so nothing is fetched from a refused list.

// True when the service is reached over HTTPS and a record would be fetched
// over anything else: a secure service must not hand out plain addresses.
bool HasInsecureRecord(const std::string& serviceBase,
                       const std::vector<UpdateListRecord>& records);

// The signature and address checks for the reply to the list request of
// `values`, whose signature lies at `signatureUrl`. A list without records
// needs no signature: nothing is downloaded from it.
TrustVerdict CheckUpdateList(const std::string& serviceBase,
                             const std::vector<RequestValue>& values,
                             const std::string& signatureUrl, const ServiceReply& listReply);
