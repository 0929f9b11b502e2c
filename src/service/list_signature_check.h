#pragma once

#include <memory>
#include <optional>
#include <string>

// Checking the signature of an update-list reply. The service signs the bytes
//   "QUORVA-UPDATE-LIST-1\n" + query + "\n" + body
// with Ed25519, where query is UpdateListQuery() of the request, so a signed
// list cannot be replayed for another model or product.

inline constexpr const char* kUpdateListSignatureDomain = "QUORVA-UPDATE-LIST-1\n";

// "BID=%d&MID=%d&Version=%s&PID=%s" with the values as they are (not
// percent-encoded); both the signer and the wizard build it this way.
std::string UpdateListQuery(int brandId, int modelId, const std::string& modelCode,
                            const std::string& productId);

// The bytes the signature covers.
std::string UpdateListSignedMessage(const std::string& canonicalQuery, const std::string& body);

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

// True when `signatureText` (base64 of 64 bytes, standard alphabet with
// padding, one trailing line end allowed) is a valid signature of the message.
bool VerifyUpdateListSignature(const VerifyingKey& key, const std::string& canonicalQuery,
                               const std::string& body, const std::string& signatureText);

// Where the wizard's public key comes from: the PEM file named by
// QUORVA_SIGNING_KEY, else the key built into the program, else none.
struct ConfiguredVerifyingKey {
    bool required = false;            // a key is configured: lists must be signed
    std::optional<VerifyingKey> key;  // empty when required but unusable
    std::string error;                // why it is unusable
};
ConfiguredVerifyingKey LoadConfiguredVerifyingKey();
