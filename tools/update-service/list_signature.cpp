/*
 * Loads an Ed25519 private key from a PEM file and signs update-list replies with it, returning
 * the signature as one line of base64. The signed bytes come from UpdateListSignedMessage, which
 * combines the canonical query with the body, so a signature fits only the reply to that exact
 * request.
 */
#include "list_signature.h"

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <stdexcept>
#include <vector>

#include "service/list_signature_check.h"

std::optional<SigningKey> LoadSigningKey(const std::string& pemPath, std::string& error) {
    BIO* bio = BIO_new_file(pemPath.c_str(), "r");
    if (bio == nullptr) {
        error = "cannot read the signing key " + pemPath;
        return std::nullopt;
    }
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (key == nullptr) {
        error = pemPath + " holds no PEM private key";
        return std::nullopt;
    }
    // The key is wrapped before the type check so that it is freed on the rejecting return below
    // as well.
    SigningKey signingKey{std::unique_ptr<EVP_PKEY, SigningKey::Release>(key)};
    if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        error = pemPath + " is not an Ed25519 key";
        return std::nullopt;
    }
    return signingKey;
}

std::string UpdateListSignature(const SigningKey& key, const std::string& canonicalQuery,
                                const std::string& body) {
    const std::string message = UpdateListSignedMessage(canonicalQuery, body);
    std::vector<unsigned char> signature(64);
    size_t length = signature.size();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, which is why the digest type is null and the one-shot
    // EVP_DigestSign call is used.
    const bool signedOk =
        context != nullptr &&
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key.key.get()) == 1 &&
        EVP_DigestSign(context, signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(context);
    // Only an unusable key or no memory gets here; a reply must never go out
    // with a made-up signature.
    if (!signedOk || length != signature.size()) {
        throw std::runtime_error("Ed25519 signing failed");
    }
    // Leaves room for the base64 text plus the NUL that EVP_EncodeBlock appends: for 64 bytes this
    // is 4 * 22 + 1 = 89. The call returns 88, and that length is the one kept.
    std::string text(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        signature.data(), static_cast<int>(length));
    text.resize(static_cast<size_t>(written));
    return text + "\n";
}
