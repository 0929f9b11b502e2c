/*
 * Verifies Ed25519 signatures on update-list replies with OpenSSL. LoadConfiguredVerifyingKey
 * takes the PEM text from a file named by an environment variable, else from the built-in key.
 * LoadVerifyingKey parses that text and accepts only Ed25519. VerifyUpdateListSignature decodes
 * the base64 signature strictly and checks it over the domain, query and body as joined by
 * UpdateListSignedMessage. VerifyingKey owns the EVP_PKEY, which Release frees.
 */
#include "service/list_signature_check.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "service/built_in_signing_key.h"  // generated at build time

namespace {

constexpr size_t kSignatureBytes = 64;
// 64 bytes take 22 groups of three, so 4 × 22 = 88 characters.
constexpr size_t kSignatureBase64Chars = 88;  // 64 bytes with "==" padding

EVP_PKEY* AsKey(const VerifyingKey& key) {
    return static_cast<EVP_PKEY*>(key.key.get());
}

// Standard base64 of exactly one signature; anything else (other lengths,
// other alphabets, stray characters) is not a signature.
std::optional<std::vector<unsigned char>> DecodeSignature(std::string text) {
    // Only one line end is removed, "\n" and then "\r", so a trailing "\r\n" goes too; any further
    // blank leaves more than 88 characters and fails.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    if (text.size() != kSignatureBase64Chars) {
        return std::nullopt;
    }
    // 88 / 4 × 3 = 66 bytes: EVP_DecodeBlock counts the two padding characters as zero bytes, so a
    // full text yields 66, and the last two are dropped to leave 64.
    std::vector<unsigned char> decoded(kSignatureBase64Chars / 4 * 3);
    const int length =
        EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (length != static_cast<int>(decoded.size())) {
        return std::nullopt;
    }
    decoded.resize(kSignatureBytes);
    // The decoder accepts some texts that are not the canonical encoding (bits
    // set in the padding); encoding back must give the very same text.
    std::string again(kSignatureBase64Chars + 1, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(again.data()), decoded.data(),
                    static_cast<int>(decoded.size()));
    again.resize(kSignatureBase64Chars);
    if (again != text) {
        return std::nullopt;
    }
    return decoded;
}

}  // namespace

void VerifyingKey::Release::operator()(void* key) const {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key));
}

std::string UpdateListQuery(int brandId, int modelId, const std::string& modelCode,
                            const std::string& productId) {
    return "BID=" + std::to_string(brandId) + "&MID=" + std::to_string(modelId) +
           "&Version=" + modelCode + "&PID=" + productId;
}

std::string UpdateListSignedMessage(const std::string& canonicalQuery, const std::string& body) {
    return kUpdateListSignatureDomain + canonicalQuery + "\n" + body;
}

std::optional<VerifyingKey> LoadVerifyingKey(const std::string& pemText, std::string& error) {
    BIO* bio = BIO_new_mem_buf(pemText.data(), static_cast<int>(pemText.size()));
    if (bio == nullptr) {
        error = "out of memory";
        return std::nullopt;
    }
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    // The BIO is freed right after parsing, on success and on failure alike.
    BIO_free(bio);
    if (key == nullptr) {
        error = "not a PEM public key";
        return std::nullopt;
    }
    // The key is wrapped before the type check, so returning nullopt for a wrong key type still
    // frees it.
    VerifyingKey result{std::unique_ptr<void, VerifyingKey::Release>(key)};
    if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        error = "not an Ed25519 public key";
        return std::nullopt;
    }
    return result;
}

bool VerifyUpdateListSignature(const VerifyingKey& key, const std::string& canonicalQuery,
                               const std::string& body, const std::string& signatureText) {
    const std::optional<std::vector<unsigned char>> signature = DecodeSignature(signatureText);
    // A VerifyingKey that holds no key rejects every signature.
    if (!signature || AsKey(key) == nullptr) {
        return false;
    }
    const std::string message = UpdateListSignedMessage(canonicalQuery, body);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr) {
        return false;
    }
    // Ed25519 is verified in one shot with EVP_DigestVerify and no digest named, because it hashes
    // the message itself.
    const bool valid = EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, AsKey(key)) == 1 &&
                       EVP_DigestVerify(context, signature->data(), signature->size(),
                                        reinterpret_cast<const unsigned char*>(message.data()),
                                        message.size()) == 1;
    // The context is freed whether or not the signature held.
    EVP_MD_CTX_free(context);
    return valid;
}

ConfiguredVerifyingKey LoadConfiguredVerifyingKey() {
    ConfiguredVerifyingKey configured;
    const char* path = std::getenv("QUORVA_SIGNING_KEY");
    std::string pemText;
    // An empty variable is treated as unset. A non-empty path wins over the built-in key.
    if (path != nullptr && path[0] != '\0') {
        configured.required = true;
        std::ifstream file(path, std::ios::binary);
        // required stays true with no key, so lists must be signed while none can be verified; the
        // caller sees why in error.
        if (!file) {
            configured.error = std::string("cannot read ") + path;
            return configured;
        }
        pemText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } else if (kBuiltInSigningKey[0] != '\0') {
        configured.required = true;
        pemText = kBuiltInSigningKey;
    } else {
        // With neither source, required is false and key and error stay empty.
        return configured;
    }
    configured.key = LoadVerifyingKey(pemText, configured.error);
    return configured;
}
