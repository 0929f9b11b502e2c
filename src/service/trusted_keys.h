#pragma once

#include <string>
#include <vector>

#include "app/wizard_config.h"
#include "service/reply_signature.h"

// The public keys whose signatures the wizard accepts. Several at once, so a
// publisher can add a new key before the old one is retired.

struct TrustedKey {
    std::string keyId;        // as configured, or the fingerprint
    std::string fingerprint;  // KeyFingerprint()
    VerifyingKey key;
};

struct TrustedKeys {
    std::vector<TrustedKey> keys;
    // Keys that were named but cannot be used ("where: why"), so that a
    // mistyped path is reported rather than taken for "no key".
    std::vector<std::string> problems;
    // The developer switch is on: unsigned replies are taken (never in a
    // release build).
    bool unsignedAllowed = false;

    // The key a signature names: by configured id or by fingerprint.
    const TrustedKey* Find(const std::string& keyId) const;
};

// The environment variable of the developer switch. Set to 1 it lets the
// wizard act on unsigned replies, for work against an unsigned service; a
// release build ignores it.
inline constexpr const char* kAcceptUnsignedSwitch = "QUORVA_INSECURE_ACCEPT_UNSIGNED_REPLIES";
bool UnsignedRepliesAllowed();

// The keys from the configuration (`configured`), the PEM files named by
// QUORVA_SIGNING_KEY (one path, or several separated by ':'; their id is
// their fingerprint) and the publisher's key built into the program.
TrustedKeys LoadTrustedKeys(const std::vector<TrustedKeyFile>& configured);

// The keys the wizard checks replies with.
TrustedKeys WizardTrustedKeys();
