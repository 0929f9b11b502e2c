#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Signatures of the service's replies. The signature of a reply lies at its
// own address (the reply's page with .sig for .aspx, the same query) and is a
// short text document:
//
//   QUORVA-SIGNATURE 2
//   key-id: <id of the signing key>
//   signed: <seconds since 1970, UTC>
//   expires: <seconds since 1970, UTC>
//   signature: <base64 of the 64 Ed25519 signature bytes>
//
// The Ed25519 signature covers SignedReplyMessage(): the kind of reply, the
// key id, both times, the request's values and the body, each as
// "<length>:<bytes>\n", so that no two different inputs give the same bytes.

// Which reply is signed; part of the signed bytes, so that a version reply
// can never stand in for an update list or the other way round.
inline constexpr const char* kVersionReplyKind = "version";
inline constexpr const char* kUpdateListReplyKind = "update-list";

// A request value the signature binds: name and value as the service reads
// them (decoded). The version reply that answers every tool version but the
// latest binds the tool version as kAnyValue.
using RequestValue = std::pair<std::string, std::string>;
inline constexpr const char* kAnyValue = "*";

std::vector<RequestValue> VersionReplyValues(const std::string& productId,
                                             const std::string& toolVersion);
std::vector<RequestValue> UpdateListValues(int brandId, int modelId, const std::string& modelCode,
                                           const std::string& productId);

// What the signature document says besides the signature itself.
struct SignatureHeader {
    std::string keyId;
    int64_t signedAt = 0;   // seconds since 1970, UTC
    int64_t expiresAt = 0;  // the same; after this the reply is refused
};

// The bytes the signature covers.
std::string SignedReplyMessage(const std::string& kind, const SignatureHeader& header,
                               const std::vector<RequestValue>& values, const std::string& body);

// A parsed signature document.
struct ReplySignature {
    SignatureHeader header;
    std::vector<unsigned char> signature;  // 64 bytes
};

// The document for `signature` (base64, standard alphabet with padding).
std::string FormatReplySignature(const SignatureHeader& header,
                                 const std::vector<unsigned char>& signature);

// Reads a signature document; empty when it is not one (unknown first line,
// a missing or repeated field, a key id other than letters, digits, '.', '_'
// and '-', malformed numbers, expiry not after signing, a signature that is
// not the canonical base64 of 64 bytes).
std::optional<ReplySignature> ParseReplySignature(const std::string& text);

// Key ids: 1 to 64 of letters, digits, '.', '_' and '-'.
bool IsValidKeyId(const std::string& keyId);

// An Ed25519 public key.
struct VerifyingKey {
    struct Release {
        void operator()(void* key) const;
    };
    std::unique_ptr<void, Release> key;  // an EVP_PKEY
};

// Reads a PEM public key ("-----BEGIN PUBLIC KEY-----"); only Ed25519 keys
// are accepted. Empty with `error` set otherwise.
std::optional<VerifyingKey> LoadVerifyingKey(const std::string& pemText, std::string& error);

// The id a key has where none is given: the first 16 hexadecimal digits of
// the SHA-256 of its 32 public key bytes.
std::string KeyFingerprint(const VerifyingKey& key);
std::string FingerprintOfPublicKeyBytes(const std::string& rawPublicKey);

// True when `signature` is a valid signature of the message by `key`.
bool VerifyReplySignature(const VerifyingKey& key, const std::string& kind,
                          const std::vector<RequestValue>& values, const std::string& body,
                          const ReplySignature& signature);
