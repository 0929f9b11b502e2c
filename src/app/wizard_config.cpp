/*
 * Turns wizard.conf text into a WizardConfig. The files are merged in the order ConfigSources
 * lists them, and the two environment values are applied over them. LoadWizardConfig reads each
 * file through ReadSmallFile and feeds it to ReadWizardConfigText, which writes into one shared
 * config. A later file's service therefore replaces an earlier one, and its keys replace earlier
 * keys only when it names at least one valid key. A bad line never stops loading: it adds one
 * problem text and is skipped. IsPlaceholderService and ServiceNotConfiguredText let the caller
 * spot a service address that is no real one and report it.
 */
#include "app/wizard_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/app_folders.h"

namespace {

// Strips spaces, tabs and '\r', so files with CRLF line ends parse the same. A line of blanks only
// becomes empty. The result is a view into `text`, so the input must outlive it.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string WithoutTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool IsKeyIdCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The problem with a `trusted_key` value, or empty when it is "ID /path".
std::string TrustedKeyProblem(std::string_view value, TrustedKeyFile& key) {
    // The caller has already trimmed the value, so the first blank can never sit at position 0 and
    // the id is never empty. For example, "main /k/main.pem" splits into id "main" and path
    // "/k/main.pem".
    const size_t blank = value.find_first_of(" \t");
    if (blank == std::string_view::npos) {
        return "trusted_key 需要「金鑰代號 公開金鑰檔的完整路徑」兩項";
    }
    const std::string_view id = value.substr(0, blank);
    const std::string_view path = Trim(value.substr(blank));
    for (const char c : id) {
        if (!IsKeyIdCharacter(c)) {
            return "金鑰代號「" + std::string(id) + "」只能用英文字母、數字與 - _ .";
        }
    }
    if (path.empty() || path[0] != '/') {
        return "公開金鑰檔「" + std::string(path) + "」必須是完整路徑（以 / 開頭）";
    }
    // Because the path was trimmed, a blank left inside it means a third item.
    if (path.find_first_of(" \t") != std::string_view::npos) {
        return "trusted_key 只能有兩項：金鑰代號與公開金鑰檔的路徑";
    }
    // `key` is written only on success, so a failed line leaves the caller's value untouched.
    key = TrustedKeyFile{std::string(id), std::string(path)};
    return std::string();
}

// The text of a regular file of at most 1 MiB; nullopt for anything else
// (missing, a folder, unreadable, too big for a settings file).
std::optional<std::string> ReadSmallFile(const std::string& path) {
    // The limit is 1 MiB, or 1048576 bytes.
    constexpr size_t kMaxBytes = 1u << 20;
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> text;
    // fstat works on the descriptor that was already opened, so the type and size are checked on
    // the very file that is then read. A file that is too large is refused before any read.
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<size_t>(info.st_size) <= kMaxBytes) {
        text.emplace();
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(descriptor, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                // A read error throws away the partial text, so the result is nullopt, the same as
                // for an unreadable file.
                text.reset();
                break;
            }
            if (got == 0 || text->size() + static_cast<size_t>(got) > kMaxBytes) {
                break;
            }
            text->append(buffer, static_cast<size_t>(got));
        }
    }
    // Reached on every path after a successful open, so the descriptor is always closed.
    close(descriptor);
    return text;
}

}  // namespace

void ReadWizardConfigText(std::string_view text, const std::string& fileName,
                          WizardConfig& config) {
    std::vector<TrustedKeyFile> keys;
    bool namesKeys = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // A last line with no '\n' is still handled. Once the end is found, the empty rest ends
        // the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank and comment lines are counted too, so the numbers in the problem texts match the
        // file as seen in an editor.
        ++lineNumber;
        const std::string_view line = Trim(raw);
        // A '#' counts as a comment only at the start of a trimmed line. A '#' later on a line
        // stays part of its value.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto problem = [&](const std::string& what) {
            config.problems.push_back("設定檔 " + fileName + " 第 " + std::to_string(lineNumber) +
                                      " 行無法使用：" + what + "。");
        };
        // The line splits at the first '=', so a value may itself contain '='.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem("缺少「=」，每一行應寫成「名稱 = 值」");
            continue;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        // Names are matched case-sensitively, so "Service" is reported as unknown.
        if (key != "service" && key != "trusted_key") {
            problem("不認識的名稱「" + std::string(key) + "」（可用 service 與 trusted_key）");
            continue;
        }
        if (value.empty()) {
            problem(std::string(key) + " 沒有值");
            continue;
        }
        if (key == "service") {
            // Only the scheme is checked here. A duplicate service line simply overwrites the
            // earlier one, so the last valid line wins.
            if (!StartsWith(value, "http://") && !StartsWith(value, "https://")) {
                problem("更新服務的位址必須以 http:// 或 https:// 開頭");
                continue;
            }
            config.service = WithoutTrailingSlashes(std::string(value));
            continue;
        }
        TrustedKeyFile trusted;
        if (const std::string why = TrustedKeyProblem(value, trusted); !why.empty()) {
            problem(why);
            continue;
        }
        namesKeys = true;
        keys.push_back(trusted);
    }
    // A file with no valid trusted_key line, including one whose every such line is bad, keeps the
    // keys read from earlier files.
    if (namesKeys) {
        config.trustedKeys = keys;
    }
}

ConfigSources CurrentConfigSources() {
    ConfigSources sources;
    sources.files.push_back(kSystemConfigFile);
    // The user's file is skipped when UserConfigFile yields an empty path.
    if (const std::string user = UserConfigFile(CurrentUserFolderInputs()); !user.empty()) {
        sources.files.push_back(user);
    }
    // A variable that is set but empty counts as unset.
    if (const char* value = std::getenv("QUORVA_SERVICE_BASE"); value != nullptr && *value) {
        sources.serviceVariable = value;
    }
    if (const char* value = std::getenv("QUORVA_SIGNING_KEY"); value != nullptr && *value) {
        sources.signingKeyVariable = value;
    }
    return sources;
}

WizardConfig LoadWizardConfig(const ConfigSources& sources) {
    WizardConfig config;
    for (const std::string& file : sources.files) {
        // No file, or one that cannot be read, is the same as an empty one.
        if (const std::optional<std::string> text = ReadSmallFile(file)) {
            ReadWizardConfigText(*text, file, config);
        }
    }
    if (sources.serviceVariable) {
        // The variable overrides every file's service, trimmed of trailing slashes in the same
        // way.
        config.service = WithoutTrailingSlashes(*sources.serviceVariable);
    }
    if (sources.signingKeyVariable) {
        // Replaces all keys from the files with one key that has no id. Its path is not checked
        // the way trusted_key lines are.
        config.trustedKeys = {TrustedKeyFile{std::string(), *sources.signingKeyVariable}};
    }
    return config;
}

bool IsPlaceholderService(std::string_view base) {
    std::string_view rest;
    if (StartsWith(base, "http://")) {
        rest = base.substr(7);
    } else if (StartsWith(base, "https://")) {
        rest = base.substr(8);
    } else {
        return true;
    }
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = host.rfind('@'); at != std::string_view::npos) {
        host = host.substr(at + 1);
    }
    // A host starting with '[' is a bracketed IPv6 literal, so its colons are not treated as a
    // port.
    if (!host.empty() && host[0] != '[') {
        host = host.substr(0, host.find(':'));
    }
    while (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    if (host.empty()) {
        return true;
    }
    std::string lower(host);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // The length must exceed 8 so that at least one label stands before ".invalid". A bare
    // ".invalid" host is therefore not treated as a placeholder.
    return lower == "invalid" ||
           (lower.size() > 8 && lower.compare(lower.size() - 8, 8, ".invalid") == 0);
}

// The system file's path comes from kSystemConfigFile, so this message follows that constant.
std::string ServiceNotConfiguredText() {
    return std::string(
               "尚未設定更新服務的位址，所以無法查詢地圖更新。\n"
               "請系統管理員在 ") +
           kSystemConfigFile +
           " 的 service 一行填入更新服務的位址（或在您自己的 ~/.config/quorva/wizard.conf "
           "設定）。";
}
