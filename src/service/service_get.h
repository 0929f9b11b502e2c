#pragma once

#include <string>
#include <string_view>

// The answer of one GET to the update service.
struct ServiceReply {
    bool received = false;  // false: the request could not be made at all
    long status = 0;        // HTTP status; an error page still counts as received
    std::string bytes;      // the body, unchanged
    std::string text;       // the body up to its first zero byte (UTF-8)
    std::string error;      // what went wrong, in the user's words, when not received
};

// Longest reply body kept; a service that sends more is cut off and the reply
// treated as not received, so a runaway body cannot exhaust memory.
inline constexpr size_t kMaxServiceReplyBytes = 32u << 20;

// One GET of an update-service address.
ServiceReply ServiceGet(const std::string& url);

// The service's scheme, host and port: QUORVA_SERVICE_BASE, or the built-in
// default. No trailing slash.
std::string ServiceBase();

// Percent-encodes what cannot stand in a URL's query value as it is: blanks
// (the model code "TR V5"), non-ASCII bytes, '&', '#', '%', '+', '=' and the
// other characters that would change the URL's meaning.
std::string EncodeQueryValue(std::string_view value);
