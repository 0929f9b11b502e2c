/*
 * Loads an Ed25519 private key from a PEM file, reads the four signing options from the command
 * line, and signs reply bodies with the key. LoadReplySigner ties these together: it takes the
 * SignerOptions that TakeSignerOption filled, loads the key and, without --key-id, names the key
 * by its public-key fingerprint. Sign stamps a header with the key id, signing time and expiry,
 * builds the message with SignedReplyMessage, signs it in one Ed25519 pass and formats header and
 * signature as the served document.
 */
#include "reply_signing.h"

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <chrono>
#include <stdexcept>

#include "parse_number.h"

std::optional<SigningKey> LoadSigningKey(const std::string& pemPath, std::string& error) {
    // The BIO is freed straight after the read, whether or not a key came out of it.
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
    // The key is wrapped before its type is checked, so the return for a non-Ed25519 key still
    // frees it through Release.
    SigningKey signingKey{std::unique_ptr<EVP_PKEY, SigningKey::Release>(key)};
    if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        error = pemPath + " is not an Ed25519 key";
        return std::nullopt;
    }
    return signingKey;
}

namespace {

// An Ed25519 public key is 32 raw bytes; when they cannot be read, the fingerprint comes back
// empty and so does the key id built from it.
std::string PublicFingerprint(const SigningKey& key) {
    std::string raw(32, '\0');
    size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key.key.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &length) != 1) {
        return std::string();
    }
    raw.resize(length);
    return FingerprintOfPublicKeyBytes(raw);
}

}  // namespace

bool IsSignerOption(const std::string& option) {
    return option == "--signing-key" || option == "--key-id" || option == "--signing-time" ||
           option == "--signature-lifetime";
}

bool TakeSignerOption(const std::string& option, const std::string& value, SignerOptions& options,
                      std::string& error) {
    if (option == "--signing-key") {
        options.keyFile = value;
    } else if (option == "--key-id") {
        // The value is stored even when it is malformed; callers must look at `error`, not only at
        // the returned true.
        if (!IsValidKeyId(value)) {
            error = "--key-id takes 1 to 64 letters, digits, '.', '_' or '-': " + value;
        }
        options.keyId = value;
    } else if (option == "--signing-time") {
        int64_t seconds = 0;
        if (!ParseNumber(value, seconds) || seconds < 0) {
            error = "--signing-time takes seconds since 1970: " + value;
        }
        options.signingTime = seconds;
    } else if (option == "--signature-lifetime") {
        int64_t days = 0;
        // The lifetime is turned into seconds by Sign: 7 days gives 7 * 86400 = 604800 seconds.
        if (!ParseNumber(value, days) || days <= 0 || days > 3650) {
            error = "--signature-lifetime takes a number of days from 1 to 3650: " + value;
        }
        options.lifetimeDays = days;
    } else {
        return false;
    }
    return true;
}

ReplySigner::ReplySigner(SigningKey key, std::string keyId, std::optional<int64_t> signingTime,
                         int64_t lifetimeDays)
    : key_(std::move(key)),
      keyId_(std::move(keyId)),
      signingTime_(signingTime),
      lifetimeDays_(lifetimeDays) {}

std::string ReplySigner::Sign(const std::string& kind, const std::vector<RequestValue>& values,
                              const std::string& body) const {
    SignatureHeader header;
    header.keyId = keyId_;
    // A fixed --signing-time makes every signature carry the same times; for example, 1000 with a
    // 7-day lifetime gives expiresAt 1000 + 604800 = 605800.
    header.signedAt = signingTime_ ? *signingTime_
                                   : std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
    header.expiresAt = header.signedAt + lifetimeDays_ * 24 * 60 * 60;
    const std::string message = SignedReplyMessage(kind, header, values, body);
    // Ed25519 signatures are always 64 bytes, and Ed25519 signs the whole message in one call with
    // no separate digest, hence the null digest in the init call.
    std::vector<unsigned char> signature(64);
    size_t length = signature.size();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool signedOk =
        context != nullptr &&
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_.key.get()) == 1 &&
        EVP_DigestSign(context, signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(context);
    // Only an unusable key or no memory gets here; a reply must never go out
    // with a made-up signature.
    if (!signedOk || length != signature.size()) {
        throw std::runtime_error("Ed25519 signing failed");
    }
    return FormatReplySignature(header, signature);
}

std::optional<ReplySigner> LoadReplySigner(const SignerOptions& options, std::string& error) {
    if (options.keyFile.empty()) {
        return std::nullopt;
    }
    std::optional<SigningKey> key = LoadSigningKey(options.keyFile, error);
    if (!key) {
        return std::nullopt;
    }
    // An explicit --key-id wins over the fingerprint.
    std::string keyId = options.keyId.empty() ? PublicFingerprint(*key) : options.keyId;
    return ReplySigner(std::move(*key), std::move(keyId), options.signingTime,
                       options.lifetimeDays);
}
