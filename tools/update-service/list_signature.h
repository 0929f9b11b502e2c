#pragma once

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>

// Signing of update-list replies with an Ed25519 private key. The signature
// of the reply to quorup_NewOBU.aspx?Q is served as quorup_NewOBU.sig?Q.

struct SigningKey {
    struct Release {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, Release> key;
};

// Reads a PEM private key as `openssl genpkey -algorithm ed25519` writes it.
// Empty with `error` set when the file cannot be read or holds another key.
std::optional<SigningKey> LoadSigningKey(const std::string& pemPath, std::string& error);

// The signature of `body` as the reply to the update-list request whose
// query is `canonicalQuery` (UpdateListQuery): base64 of the 64 signature
// bytes, standard alphabet with padding, followed by "\n".
std::string UpdateListSignature(const SigningKey& key, const std::string& canonicalQuery,
                                const std::string& body);
