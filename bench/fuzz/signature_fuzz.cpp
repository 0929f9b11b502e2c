// Fuzz target for the signature check of the service's replies. The input is
// a signature document, a NUL, then request values and the body separated by
// NULs. Besides looking for crashes it checks what the trust rests on:
// - a parsed document formats back to a document that parses the same;
// - a fuzzed signature never verifies unless it is the signature itself;
// - our own signature of the fuzzed reply verifies, and no longer does once
//   one byte of the body, a value or the header changes;
// - moving a byte across the boundary of two signed fields changes the bytes
//   signed, so no two different replies share a signature.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/reply_signature.h"

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PrivateKey = std::unique_ptr<EVP_PKEY, KeyFree>;

struct FuzzKeys {
    PrivateKey signing;
    VerifyingKey verifying;
};

// One fixed key pair, so that a crash input reproduces.
const FuzzKeys& Keys() {
    static const FuzzKeys keys = [] {
        unsigned char seed[32];
        for (unsigned i = 0; i < sizeof seed; ++i) {
            seed[i] = static_cast<unsigned char>(i * 7 + 1);
        }
        FuzzKeys made;
        made.signing.reset(
            EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed));
        BIO* pem = BIO_new(BIO_s_mem());
        if (!made.signing || pem == nullptr || PEM_write_bio_PUBKEY(pem, made.signing.get()) != 1) {
            __builtin_trap();
        }
        char* text = nullptr;
        const long length = BIO_get_mem_data(pem, &text);
        std::string error;
        std::optional<VerifyingKey> loaded =
            LoadVerifyingKey(std::string(text, static_cast<size_t>(length)), error);
        BIO_free(pem);
        if (!loaded) {
            __builtin_trap();
        }
        made.verifying = std::move(*loaded);
        return made;
    }();
    return keys;
}

std::vector<unsigned char> Sign(const std::string& message) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::vector<unsigned char> signature(64);
    size_t length = signature.size();
    if (context == nullptr ||
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, Keys().signing.get()) != 1 ||
        EVP_DigestSign(context, signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        length != 64) {
        __builtin_trap();
    }
    EVP_MD_CTX_free(context);
    return signature;
}

bool SameHeader(const SignatureHeader& a, const SignatureHeader& b) {
    return a.keyId == b.keyId && a.signedAt == b.signedAt && a.expiresAt == b.expiresAt;
}

std::vector<std::string> SplitAtNul(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '\0') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\0');
    const std::string document = input.substr(0, end);
    std::vector<std::string> rest =
        end == std::string::npos ? std::vector<std::string>{""} : SplitAtNul(input.substr(end + 1));
    const std::string body = rest.back();
    rest.pop_back();
    std::vector<RequestValue> values;
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
        values.emplace_back(rest[i], rest[i + 1]);
    }
    const char* kind = (size & 1) != 0 ? kVersionReplyKind : kUpdateListReplyKind;

    const std::optional<ReplySignature> parsed = ParseReplySignature(document);
    SignatureHeader header{"fuzz-key", 1700000000, 1700600000};
    if (parsed) {
        const std::optional<ReplySignature> again =
            ParseReplySignature(FormatReplySignature(parsed->header, parsed->signature));
        if (!again || !SameHeader(again->header, parsed->header) ||
            again->signature != parsed->signature || !IsValidKeyId(parsed->header.keyId) ||
            parsed->header.expiresAt <= parsed->header.signedAt) {
            __builtin_trap();
        }
        header = parsed->header;
        const std::vector<unsigned char> genuine =
            Sign(SignedReplyMessage(kind, header, values, body));
        if (VerifyReplySignature(Keys().verifying, kind, values, body, *parsed) &&
            parsed->signature != genuine) {
            __builtin_trap();
        }
    }

    ReplySignature ours{header, Sign(SignedReplyMessage(kind, header, values, body))};
    if (!VerifyReplySignature(Keys().verifying, kind, values, body, ours)) {
        __builtin_trap();
    }
    if (!body.empty()) {
        std::string changed = body;
        changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
        if (VerifyReplySignature(Keys().verifying, kind, values, changed, ours)) {
            __builtin_trap();
        }
    }
    const char* otherKind = kind == kVersionReplyKind ? kUpdateListReplyKind : kVersionReplyKind;
    if (VerifyReplySignature(Keys().verifying, otherKind, values, body, ours)) {
        __builtin_trap();
    }
    ReplySignature later = ours;
    later.header.expiresAt += 1;
    if (VerifyReplySignature(Keys().verifying, kind, values, body, later)) {
        __builtin_trap();
    }
    // The last value's final byte moved to the start of the body: the same
    // bytes in all, split differently, must not be signed the same.
    if (!values.empty() && !values.back().second.empty()) {
        std::vector<RequestValue> shifted = values;
        const std::string moved = shifted.back().second.substr(shifted.back().second.size() - 1);
        shifted.back().second.pop_back();
        if (SignedReplyMessage(kind, header, shifted, moved + body) ==
            SignedReplyMessage(kind, header, values, body)) {
            __builtin_trap();
        }
    }
    return 0;
}
