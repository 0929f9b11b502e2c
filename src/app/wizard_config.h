#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// wizard.conf: the update service's address and the trusted list-signing
// keys. Read from /etc/quorva/wizard.conf (the package's, an administrator's
// choice), then $XDG_CONFIG_HOME/quorva/wizard.conf; the environment
// variables QUORVA_SERVICE_BASE and QUORVA_SIGNING_KEY override both.
//
//   # a comment
//   service = https://updates.example.com
//   trusted_key = 2026-main /usr/share/quorva/keys/2026-main.pem
//
// `trusted_key` may repeat; a file that names any replaces the keys of the
// files read before it.

// One trusted public key: its id and the absolute path of its PEM file. The
// key named by QUORVA_SIGNING_KEY has no id.
struct TrustedKeyFile {
    std::string id;
    std::string pemPath;
    bool operator==(const TrustedKeyFile&) const = default;
};

struct WizardConfig {
    std::optional<std::string> service;  // without trailing '/'
    std::vector<TrustedKeyFile> trustedKeys;
    // One text per line that could not be read, naming the file and line.
    std::vector<std::string> problems;
};

// Reads the lines of one file's text into `config`; `fileName` names the
// file in the problems.
void ReadWizardConfigText(std::string_view text, const std::string& fileName, WizardConfig& config);

// Where the settings come from.
struct ConfigSources {
    std::vector<std::string> files{};                 // read in this order
    std::optional<std::string> serviceVariable{};     // QUORVA_SERVICE_BASE
    std::optional<std::string> signingKeyVariable{};  // QUORVA_SIGNING_KEY
};

// The system's file, the user's file and the variables of this process.
ConfigSources CurrentConfigSources();

// Reads every file (a missing or unreadable one is skipped without a word)
// and applies the variables over them.
WizardConfig LoadWizardConfig(const ConfigSources& sources);

// True when `base` is no real service: empty, not http(s), or the template's
// placeholder (a host under the reserved ".invalid" name).
bool IsPlaceholderService(std::string_view base);

// The text shown when no update service is configured.
std::string ServiceNotConfiguredText();
