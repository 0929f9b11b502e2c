#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// The answer of one GET to the update service.
struct ServiceReply {
    // false: the request could not be made, took too long, sent too much, or
    // the service answered with an error status (400 or more)
    bool received = false;
    long status = 0;                 // HTTP status, when an answer came
    std::string bytes;               // the body, unchanged
    std::string text;                // the body up to its first zero byte (UTF-8)
    std::string error;               // what went wrong, in the user's words, when not received
    bool certificateFailed = false;  // the service's certificate could not be trusted
};

// Bounds of one GET. The page waits for the request, so a service that
// answers without end, or a byte at a time, must not hold it for ever.
struct ServiceLimits {
    // The whole request, from connecting to the last byte of the body.
    std::chrono::milliseconds deadline{60000};
    // Longest body kept; a service that sends more is cut off and the reply
    // treated as not received, so a runaway body cannot exhaust memory.
    size_t maxBodyBytes = 32u << 20;
};

// One GET of an update-service address. A placeholder address (see
// IsPlaceholderService) is not asked: the reply's error says that no update
// service is configured.
ServiceReply ServiceGet(const std::string& url, const ServiceLimits& limits = {});

// The service's scheme, host and port: QUORVA_SERVICE_BASE, else wizard.conf's
// `service` (app/wizard_config.h), else the build's default. No trailing slash.
std::string ServiceBase();

// Percent-encodes what cannot stand in a URL's query value as it is: blanks
// (the model code "TR V5"), non-ASCII bytes, '&', '#', '%', '+', '=' and the
// other characters that would change the URL's meaning.
std::string EncodeQueryValue(std::string_view value);
