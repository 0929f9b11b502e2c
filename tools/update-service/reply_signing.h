#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/reply_signature.h"

// Signing of the service's replies with one named Ed25519 private key. The
// signature of the reply to PAGE.aspx?Q is served as PAGE.sig?Q.

struct SigningKey {
    struct Release {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, Release> key;
};

// Reads a PEM private key as `openssl genpkey -algorithm ed25519` writes it.
// Empty with `error` set when the file cannot be read or holds another key.
std::optional<SigningKey> LoadSigningKey(const std::string& pemPath, std::string& error);

// How replies are signed: the command line's --signing-key, --key-id,
// --signing-time and --signature-lifetime.
struct SignerOptions {
    std::string keyFile;
    std::string keyId;                   // empty: the key's fingerprint
    std::optional<int64_t> signingTime;  // seconds since 1970; empty: the clock
    int64_t lifetimeDays = 7;
};
inline constexpr const char* kSignerUsage =
    "[--signing-key FILE [--key-id ID] [--signing-time UNIX-SECONDS]\n"
    "                              [--signature-lifetime DAYS]]";

bool IsSignerOption(const std::string& option);
// Takes one of the options above (true), with `error` set when its value is
// malformed; false when `option` is none of them.
bool TakeSignerOption(const std::string& option, const std::string& value, SignerOptions& options,
                      std::string& error);

class ReplySigner {
  public:
    ReplySigner(SigningKey key, std::string keyId, std::optional<int64_t> signingTime,
                int64_t lifetimeDays);
    // The signature document of `body` as the reply of `kind` to a request
    // with `values`.
    std::string Sign(const std::string& kind, const std::vector<RequestValue>& values,
                     const std::string& body) const;
    const std::string& keyId() const { return keyId_; }

  private:
    SigningKey key_;
    std::string keyId_;
    std::optional<int64_t> signingTime_;
    int64_t lifetimeDays_;
};

// The signer the options describe; empty without --signing-key, and empty
// with `error` set when the key cannot be used.
std::optional<ReplySigner> LoadReplySigner(const SignerOptions& options, std::string& error);
