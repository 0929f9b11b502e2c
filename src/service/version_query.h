#pragma once

#include <string>

#include "app/message_box.h"
#include "app/wizard_state.h"
#include "service/service_outcome.h"

// What the card page keeps of the version query.
struct CardPageMembers {
    int UpgradeFlag = 0;
    std::string ExtraPoiName;
};

inline constexpr const char* kVersionPagePath = "/quorva/quorup_Version.aspx";
// The signature of the version reply: the same query on this page.
inline constexpr const char* kVersionSignaturePath = "/quorva/quorup_Version.sig";

// Identifies the card's data, asks the update service for versions, brands and
// models, and judges the reply. Boxes go through `boxes`.
QueryOutcome QueryVersionInfo(WizardState& state, MessageBoxService& boxes, CardPageMembers& page);

// The judging of a reply that arrived (raw bytes and their text).
QueryOutcome ApplyVersionReply(WizardState& state, MessageBoxService& boxes, CardPageMembers& page,
                               const std::string& bytes, const std::string& text);

// The request address for the card's product identifier and this tool.
std::string VersionQueryUrl(const std::string& base, const std::string& productId,
                            const std::string& toolVersion);
std::string VersionSignatureUrl(const std::string& base, const std::string& productId,
                                const std::string& toolVersion);
