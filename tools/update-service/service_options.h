#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reply_signing.h"

// Misbehaviour the service can be asked for, so that tests can drive the
// wizard's failure paths against a real server.
struct FaultOptions {
    std::optional<uint64_t> dropAfterBytes;   // close the connection after N body bytes
    bool badHash = false;                     // list a digest that never matches
    bool htmlError = false;                   // answer file requests with a 500 HTML page
    bool notRar = false;                      // file bodies that do not start with "Rar!"
    std::optional<uint32_t> slowKbps;         // throttle file bodies, on every request
    bool noLength = false;                    // chunked file bodies without Content-Length
    std::optional<uint64_t> announcedLength;  // claim this body size; the file's bytes follow
    std::optional<uint32_t> dripMs;           // send one body byte per this many milliseconds
    bool noRange = false;  // answer Range requests with the whole body, on every request
    // Signed replies gone wrong (with --signing-key): signatures with one
    // byte changed, a list with one digest digit changed after signing, and
    // a list signature made for another model's request.
    bool badSignature = false;
    bool alteredList = false;
    bool signatureOfOtherModel = false;
    // The body faults above, but for slowKbps and noRange, hit only the first
    // N GET requests of each file; absent, they hit every request.
    std::optional<uint32_t> faultyRequests;

    bool AnyBodyFault() const {
        return dropAfterBytes || htmlError || notRar || slowKbps || noLength || announcedLength ||
               dripMs || noRange;
    }
};

struct ServiceOptions {
    std::string catalogFolder;
    uint16_t port = 0;  // 0 picks a free port
    FaultOptions faults;
    // With both, the service speaks HTTPS only (PEM certificate chain and key).
    std::string tlsCertFile;
    std::string tlsKeyFile;
    // How the version replies and the update lists with records are signed.
    SignerOptions signer;
};

inline constexpr const char* kServiceUsage =
    "usage: quorva-update-service --catalog DIR [--port N] [--fault MODE]...\n"
    "                             [--tls-cert FILE --tls-key FILE]\n"
    "                             [--signing-key FILE [--key-id ID] [--signing-time UNIX-SECONDS]\n"
    "                              [--signature-lifetime DAYS]]\n"
    "fault modes: drop-after=N  bad-hash  html-error  not-rar  slow=KBPS  no-length\n"
    "             announce-length=N  drip=MS  no-range\n"
    "             bad-signature  altered-list  signature-other-model\n"
    "             faulty-requests=N (body faults only for the first N GETs of each file)\n"
    "       quorva-update-service publish --catalog DIR --out SITE --base-url URL ...\n"
    "       quorva-update-service --help | --version\n";

// Reads the command line (without the program name). False with `error` set
// when an option is unknown, misses its value or has a malformed one.
bool ParseServiceOptions(const std::vector<std::string>& args, ServiceOptions& options,
                         std::string& error);
