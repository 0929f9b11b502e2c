#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/reply_signature.h"
#include "service/service_get.h"
#include "service/trusted_keys.h"

// Whether the wizard may act on a reply of the update service: it must carry
// a valid signature by a trusted key, be within its lifetime, and be no older
// than the newest reply already accepted for the same request.

// Why a reply is refused; each has its own message.
enum class TrustRefusal {
    None,
    NoTrustedKey,       // no key configured, and the developer switch is off
    KeyUnusable,        // a key is named but cannot be read
    Unsigned,           // no signature document
    BadSignature,       // a document that is malformed or does not verify
    UnknownKey,         // signed by a key the wizard does not trust
    Expired,            // past its expiry
    SignedInFuture,     // signed later than the PC's clock says it is
    OlderThanAccepted,  // older than one accepted before (replay, rollback)
    ServiceFailed,      // the signature could not be fetched for another reason
};

// One reply to judge. `valueChoices`: the request values the signature may
// bind, tried in order (the version reply for "any other tool version").
struct SignedReply {
    std::string kind;  // kVersionReplyKind or kUpdateListReplyKind
    std::vector<std::vector<RequestValue>> valueChoices;
    std::string body;
};

struct TrustVerdict {
    TrustRefusal refusal = TrustRefusal::None;
    std::string message;                    // the box text when refused
    std::optional<SignatureHeader> header;  // of the accepted signature
    bool takenUnsigned = false;             // accepted by the developer switch only
    bool accepted() const { return refusal == TrustRefusal::None; }
};

// A reply signed this much after the PC's clock is still taken, for clocks
// that are a little apart.
inline constexpr int64_t kClockToleranceSeconds = 10 * 60;

// The judgement itself, without network or files. `now` is the PC's clock
// (seconds since 1970, UTC); `newestAccepted` the record for this reply.
TrustVerdict JudgeSignedReply(const TrustedKeys& keys, const SignedReply& reply,
                              const ServiceReply& signatureReply, int64_t now,
                              std::optional<int64_t> newestAccepted);

// Fetches the signature from `signatureUrl`, judges the reply against the
// wizard's keys, clock and record of accepted replies, and records an
// accepted one under `recordValues`.
TrustVerdict CheckReplyTrust(const SignedReply& reply, const std::string& signatureUrl,
                             const std::vector<RequestValue>& recordValues);

// The box text when no trusted key is configured (names where keys go).
std::string NoTrustedKeyMessage();
// The notice shown while the developer switch lets unsigned replies through.
std::string UnsignedRepliesAllowedNotice();
