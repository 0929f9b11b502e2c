#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/reply_signature.h"

// The signing time of the newest reply the wizard accepted for each product
// and model, so that an older signed reply (a replay or a rollback) is
// refused. Kept in the user's data folder, one line per reply:
// "<signing time>\t<key>".

// The key of a reply: its kind and the request values it stands for
// (`values` without the tool version, which only decides the notice text).
std::string AcceptedReplyKey(const std::string& kind, const std::vector<RequestValue>& values);

// The newest signing time recorded for `key`.
std::optional<int64_t> NewestAcceptedReply(const std::string& file, const std::string& key);

// Records `signedAt` for `key` unless a newer time is recorded already. The
// file is replaced whole, so a crash leaves the old record or the new one.
bool RememberAcceptedReply(const std::string& file, const std::string& key, int64_t signedAt);
