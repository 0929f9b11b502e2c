/*
 * Builds, formats, parses and verifies version-2 signed replies. SignedReplyMessage joins the
 * domain, kind, header, request values and body as length-prefixed fields. FormatReplySignature
 * writes the four-line signature text, which ParseReplySignature reads back with strict checks.
 * VerifyReplySignature checks the Ed25519 signature over the rebuilt message. Key loading and a
 * short SHA-256 fingerprint of a key are here too.
 */
#include "service/reply_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <charconv>
#include <map>
#include <sstream>

namespace {

constexpr const char* kFirstLine = "QUORVA-SIGNATURE 2";
constexpr const char* kMessageDomain = "QUORVA-SIGNED-REPLY-2\n";
constexpr size_t kSignatureBytes = 64;
constexpr size_t kSignatureBase64Chars = 88;  // 64 bytes with "==" padding

EVP_PKEY* AsKey(const VerifyingKey& key) {
    return static_cast<EVP_PKEY*>(key.key.get());
}

// For example "abc" appends "3:abc\n". The length prefix stops a field holding colons or line ends
// from passing for two fields.
void AppendField(std::string& message, const std::string& field) {
    message += std::to_string(field.size());
    message += ':';
    message += field;
    message += '\n';
}

// Standard base64 of exactly one signature; anything else (other lengths,
// other alphabets, stray characters) is not a signature.
std::optional<std::vector<unsigned char>> DecodeSignature(const std::string& text) {
    if (text.size() != kSignatureBase64Chars) {
        return std::nullopt;
    }
    // 66 bytes, since the decoder counts the "==" padding as two zero bytes; they are dropped
    // below to leave 64.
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

// Accepts only plain non-negative decimals, so "0" and "17" pass but "", "-5", "+5", "007", "12a"
// and values beyond int64 fail. Each accepted value has one text, the same text std::to_string
// gives when SignedReplyMessage rebuilds the message.
std::optional<int64_t> ReadSeconds(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, code] = std::from_chars(text.data(), end, value);
    if (text.empty() || code != std::errc() || stop != end || value < 0 || text[0] == '+' ||
        (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::vector<RequestValue> VersionReplyValues(const std::string& productId,
                                             const std::string& toolVersion) {
    // The order matters, because the values enter the signed message in this order.
    return {{"pid", productId}, {"apversion", toolVersion}};
}

std::vector<RequestValue> UpdateListValues(int brandId, int modelId, const std::string& modelCode,
                                           const std::string& productId) {
    return {{"BID", std::to_string(brandId)},
            {"MID", std::to_string(modelId)},
            {"Version", modelCode},
            {"PID", productId}};
}

std::string SignedReplyMessage(const std::string& kind, const SignatureHeader& header,
                               const std::vector<RequestValue>& values, const std::string& body) {
    std::string message = kMessageDomain;
    AppendField(message, kind);
    AppendField(message, header.keyId);
    AppendField(message, std::to_string(header.signedAt));
    AppendField(message, std::to_string(header.expiresAt));
    // The number of pairs goes in before them, so adding or dropping a pair changes the signed
    // bytes.
    AppendField(message, std::to_string(values.size()));
    for (const auto& [name, value] : values) {
        AppendField(message, name);
        AppendField(message, value);
    }
    AppendField(message, body);
    return message;
}

std::string FormatReplySignature(const SignatureHeader& header,
                                 const std::vector<unsigned char>& signature) {
    // 4 × ceil(n/3) characters plus one for the terminating zero, e.g. 64 bytes give 89, of which
    // 88 are written.
    std::string encoded(4 * ((signature.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                        signature.data(), static_cast<int>(signature.size()));
    encoded.resize(static_cast<size_t>(written));
    return std::string(kFirstLine) + "\nkey-id: " + header.keyId +
           "\nsigned: " + std::to_string(header.signedAt) +
           "\nexpires: " + std::to_string(header.expiresAt) + "\nsignature: " + encoded + "\n";
}

// Allows 1 to 64 characters from letters, digits, '.', '_' and '-', so a key id can never bring ":
// " or a line end into the signature text.
bool IsValidKeyId(const std::string& keyId) {
    if (keyId.empty() || keyId.size() > 64) {
        return false;
    }
    for (const char c : keyId) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

std::optional<ReplySignature> ParseReplySignature(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (std::getline(lines, line) && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // The first line must match exactly after one trailing "\r" is removed.
    if (line != kFirstLine) {
        return std::nullopt;
    }
    std::map<std::string, std::string> fields;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        // Splits at the first ": ". A line without one, or a repeated field name (emplace gives
        // false), rejects the whole text.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos ||
            !fields.emplace(line.substr(0, colon), line.substr(colon + 2)).second) {
            return std::nullopt;
        }
    }
    // Exactly these four fields are allowed, so any extra field name gives five and fails.
    if (fields.size() != 4 || !fields.count("key-id") || !fields.count("signed") ||
        !fields.count("expires") || !fields.count("signature")) {
        return std::nullopt;
    }
    ReplySignature parsed;
    parsed.header.keyId = fields["key-id"];
    const std::optional<int64_t> signedAt = ReadSeconds(fields["signed"]);
    const std::optional<int64_t> expiresAt = ReadSeconds(fields["expires"]);
    std::optional<std::vector<unsigned char>> signature = DecodeSignature(fields["signature"]);
    // The expiry must come strictly after signing, e.g. signed 100 with expires 100 fails.
    if (!IsValidKeyId(parsed.header.keyId) || !signedAt || !expiresAt || *expiresAt <= *signedAt ||
        !signature) {
        return std::nullopt;
    }
    parsed.header.signedAt = *signedAt;
    parsed.header.expiresAt = *expiresAt;
    parsed.signature = std::move(*signature);
    return parsed;
}

void VerifyingKey::Release::operator()(void* pkey) const {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(pkey));
}

std::optional<VerifyingKey> LoadVerifyingKey(const std::string& pemText, std::string& error) {
    BIO* bio = BIO_new_mem_buf(pemText.data(), static_cast<int>(pemText.size()));
    if (bio == nullptr) {
        error = "out of memory";
        return std::nullopt;
    }
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (key == nullptr) {
        error = "not a PEM public key";
        return std::nullopt;
    }
    // Wrapped before the type check so a rejected key is still freed.
    VerifyingKey result{std::unique_ptr<void, VerifyingKey::Release>(key)};
    if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        error = "not an Ed25519 public key";
        return std::nullopt;
    }
    return result;
}

// Gives the first 8 bytes of the SHA-256 of the raw key as 16 lowercase hex characters.
std::string FingerprintOfPublicKeyBytes(const std::string& rawPublicKey) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(rawPublicKey.data()), rawPublicKey.size(),
           digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < 8; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

std::string KeyFingerprint(const VerifyingKey& key) {
    // An Ed25519 raw public key is 32 bytes; the call sets length to what it wrote, and the resize
    // below keeps that many.
    std::string raw(32, '\0');
    size_t length = raw.size();
    if (AsKey(key) == nullptr ||
        EVP_PKEY_get_raw_public_key(AsKey(key), reinterpret_cast<unsigned char*>(raw.data()),
                                    &length) != 1) {
        return std::string();
    }
    raw.resize(length);
    return FingerprintOfPublicKeyBytes(raw);
}

bool VerifyReplySignature(const VerifyingKey& key, const std::string& kind,
                          const std::vector<RequestValue>& values, const std::string& body,
                          const ReplySignature& signature) {
    // A missing key or a signature of the wrong size is refused before the message is built.
    if (AsKey(key) == nullptr || signature.signature.size() != kSignatureBytes) {
        return false;
    }
    const std::string message = SignedReplyMessage(kind, signature.header, values, body);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr) {
        return false;
    }
    // A one-shot verify with no digest named, as Ed25519 requires. Both calls must answer 1 for
    // the signature to hold.
    const bool valid =
        EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, AsKey(key)) == 1 &&
        EVP_DigestVerify(context, signature.signature.data(), signature.signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) == 1;
    EVP_MD_CTX_free(context);
    return valid;
}
