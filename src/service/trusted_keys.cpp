/*
 * Collects the public keys replies are checked with: configured entries, then the
 * QUORVA_SIGNING_KEY paths, then the built-in key. A key that cannot be read, or an invalid id,
 * becomes a "where: why" entry in problems instead of stopping the load. Find returns the first
 * key, in that order, whose id or fingerprint matches a signature's key id.
 */
#include "service/trusted_keys.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "service/built_in_signing_key.h"  // generated at build time

namespace {

void AddKey(TrustedKeys& keys, const std::string& keyId, const std::string& pemText,
            const std::string& where) {
    std::string error;
    std::optional<VerifyingKey> key = LoadVerifyingKey(pemText, error);
    if (!key) {
        keys.problems.push_back(where + ": " + error);
        return;
    }
    const std::string fingerprint = KeyFingerprint(*key);
    // A key without a configured id is known by its fingerprint, so Find can match it either way.
    keys.keys.push_back({keyId.empty() ? fingerprint : keyId, fingerprint, std::move(*key)});
}

void AddKeyFile(TrustedKeys& keys, const std::string& keyId, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        keys.problems.push_back(path + ": cannot be read");
        return;
    }
    const std::string pemText((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    AddKey(keys, keyId, pemText, path);
}

}  // namespace

const TrustedKey* TrustedKeys::Find(const std::string& keyId) const {
    for (const TrustedKey& key : keys) {
        if (key.keyId == keyId || key.fingerprint == keyId) {
            return &key;
        }
    }
    return nullptr;
}

bool UnsignedRepliesAllowed() {
#ifdef QUORVA_RELEASE_BUILD
    return false;
#else
    // Only the exact value "1" turns the switch on.
    const char* value = std::getenv(kAcceptUnsignedSwitch);
    return value != nullptr && std::string(value) == "1";
#endif
}

TrustedKeys LoadTrustedKeys(const std::vector<TrustedKeyFile>& configured) {
    TrustedKeys keys;
    for (const TrustedKeyFile& entry : configured) {
        // An entry with an invalid id is skipped without its file being read.
        if (!IsValidKeyId(entry.id)) {
            keys.problems.push_back(entry.pemPath + ": key id '" + entry.id +
                                    "' is not letters, digits, '.', '_' or '-'");
            continue;
        }
        AddKeyFile(keys, entry.id, entry.pemPath);
    }
    if (const char* paths = std::getenv("QUORVA_SIGNING_KEY"); paths != nullptr) {
        std::istringstream list(paths);
        std::string path;
        while (std::getline(list, path, ':')) {
            // Empty pieces, as from "a::b" or a trailing ':', are skipped.
            if (!path.empty()) {
                AddKeyFile(keys, "", path);
            }
        }
    }
    if (kBuiltInSigningKey[0] != '\0') {
        AddKey(keys, "", kBuiltInSigningKey, "the key built into the program");
    }
    keys.unsignedAllowed = UnsignedRepliesAllowed();
    return keys;
}

TrustedKeys WizardTrustedKeys() {
    // QUORVA_SIGNING_KEY overrides the keys of the wizard.conf files; it is
    // read (with its list of paths) by LoadTrustedKeys itself.
    ConfigSources sources = CurrentConfigSources();
    // When the config sources carry the signing-key variable, configured trusted keys are not
    // loaded at all; only the environment paths and the built-in key count.
    const bool keysFromEnvironment = sources.signingKeyVariable.has_value();
    sources.signingKeyVariable.reset();
    if (keysFromEnvironment) {
        return LoadTrustedKeys({});
    }
    return LoadTrustedKeys(LoadWizardConfig(sources).trustedKeys);
}
