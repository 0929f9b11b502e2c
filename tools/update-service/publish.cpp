#include "publish.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "catalog.h"
#include "nginx_config.h"
#include "service_pages.h"
#include "site_replies.h"

namespace fs = std::filesystem;

namespace {

// Marks a folder as a published site, which a later publish may replace.
constexpr const char* kSiteMarker = ".quorva-site";

struct PublishOptions {
    std::string catalogFolder;
    std::string out;
    std::string baseUrl;
    std::string listen = "127.0.0.1:8080";
    std::optional<std::string> tlsCertificate;
    std::optional<std::string> tlsKey;
    SignerOptions signer;
};

bool ParsePublishOptions(const std::vector<std::string>& args, PublishOptions& options,
                         std::string& error) {
    const std::map<std::string, std::string*> values = {
        {"--catalog", &options.catalogFolder},
        {"--out", &options.out},
        {"--base-url", &options.baseUrl},
        {"--listen", &options.listen},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        const auto plain = values.find(option);
        if (plain == values.end() && !IsSignerOption(option) && option != "--tls-cert" &&
            option != "--tls-key") {
            error = "unknown option: " + option;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = option + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (TakeSignerOption(option, value, options.signer, error)) {
            if (!error.empty()) {
                return false;
            }
        } else if (plain != values.end()) {
            *plain->second = value;
        } else if (option == "--tls-cert") {
            options.tlsCertificate = value;
        } else {
            options.tlsKey = value;
        }
    }
    if (options.catalogFolder.empty() || options.out.empty() || options.baseUrl.empty()) {
        error = "--catalog, --out and --base-url are required";
        return false;
    }
    if (options.tlsCertificate.has_value() != options.tlsKey.has_value()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    // The address stands in every file URL of the update lists, which the
    // wizard reads by plain text search.
    while (!options.baseUrl.empty() && options.baseUrl.back() == '/') {
        options.baseUrl.pop_back();
    }
    const bool web =
        options.baseUrl.rfind("http://", 0) == 0 || options.baseUrl.rfind("https://", 0) == 0;
    if (!web || options.baseUrl.find_first_of("<&\"' ") != std::string::npos ||
        !FitsInNginxConfig(options.baseUrl)) {
        error =
            "--base-url needs an http:// or https:// address without blanks, quotes, '<' "
            "or '&': " +
            options.baseUrl;
        return false;
    }
    for (const char c : options.listen) {
        const bool plain =
            std::isalnum(static_cast<unsigned char>(c)) || std::strchr(".:[]-_", c) != nullptr;
        if (!plain) {
            error = "--listen takes ADDR:PORT or PORT: " + options.listen;
            return false;
        }
    }
    return true;
}

bool WriteFile(const fs::path& path, const std::string& contents, std::string& error) {
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Writes the whole site into `folder`, which does not hold anything yet.
bool WriteSite(const Catalog& catalog, const SiteReplies& site, const NginxSite& nginx,
               const fs::path& folder, std::string& error) {
    for (const SiteReply& reply : site.replies) {
        if (!WriteFile(folder / reply.file, reply.body, error)) {
            return false;
        }
    }
    if (!WriteFile(folder / kNotFoundFile, kNotFoundPage, error)) {
        return false;
    }
    // Copies, not links: the site stays whole when it is uploaded elsewhere,
    // and a package changed in the catalog later cannot disagree with the
    // digest the published update list gives for it.
    std::error_code code;
    fs::create_directories(folder / "files", code);
    for (const auto& [name, file] : catalog.files) {
        if (!fs::copy_file(file.nativePath, folder / "files" / name, code)) {
            error = "cannot copy " + file.nativePath + ": " + code.message();
            return false;
        }
        // Readable by the web server's workers whatever the catalog's modes are.
        fs::permissions(folder / "files" / name,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read,
                        code);
    }
    return WriteFile(folder / "nginx.conf.example", NginxConfig(site, nginx), error) &&
           WriteFile(folder / kSiteMarker, "", error);
}

// Puts the staged site in place of `out`: a folder that does not exist, is
// empty or holds an earlier published site. Anything else is left alone.
bool PutInPlace(const fs::path& staged, const fs::path& out, std::string& error) {
    std::error_code code;
    if (!fs::exists(out, code)) {
        fs::rename(staged, out, code);
    } else if (fs::is_directory(out, code) && fs::is_empty(out, code)) {
        fs::remove(out, code);
        fs::rename(staged, out, code);
    } else if (fs::exists(out / kSiteMarker, code)) {
        // Moved aside rather than deleted first, so that the old site serves
        // until the new one stands in its place.
        const fs::path old = out.string() + ".old-" + std::to_string(getpid());
        fs::rename(out, old, code);
        if (!code) {
            fs::rename(staged, out, code);
            if (code) {
                std::error_code back;
                fs::rename(old, out, back);
            } else {
                fs::remove_all(old, code);
                code.clear();
            }
        }
    } else {
        error = out.string() + " is not empty and holds no published site; nothing was replaced";
        return false;
    }
    if (code) {
        error = "cannot put the site in place at " + out.string() + ": " + code.message();
        return false;
    }
    return true;
}

}  // namespace

int RunPublish(const std::vector<std::string>& args) {
    PublishOptions options;
    std::string error;
    if (!ParsePublishOptions(args, options, error)) {
        std::fprintf(stderr, "quorva-update-service publish: %s\n%s", error.c_str(), kPublishUsage);
        return 2;
    }
    Catalog catalog;
    if (!LoadCatalog(options.catalogFolder, catalog, error)) {
        std::fprintf(stderr, "quorva-update-service publish: %s\n", error.c_str());
        return 1;
    }
    std::error_code code;
    const fs::path out = fs::weakly_canonical(fs::absolute(options.out), code);
    if (code || out.filename().empty() || !FitsInNginxConfig(out.string()) ||
        (options.tlsCertificate &&
         (!FitsInNginxConfig(*options.tlsCertificate) || !FitsInNginxConfig(*options.tlsKey)))) {
        std::fprintf(stderr,
                     "quorva-update-service publish: paths must not hold '$' or control "
                     "characters: %s\n",
                     options.out.c_str());
        return 2;
    }
    NginxSite nginx{out.string(), options.listen, {}, {}};
    if (options.tlsCertificate) {
        nginx.tlsCertificate = fs::absolute(*options.tlsCertificate).string();
        nginx.tlsKey = fs::absolute(*options.tlsKey).string();
    }
    const std::optional<ReplySigner> signer = LoadReplySigner(options.signer, error);
    if (!signer && !error.empty()) {
        std::fprintf(stderr, "quorva-update-service publish: %s\n", error.c_str());
        return 1;
    }
    // Every run signs anew: the signatures expire, so a publisher re-runs
    // publish before the lifetime ends.
    const SiteReplies site =
        BuildSiteReplies(catalog, options.baseUrl, signer ? &*signer : nullptr);

    // Written beside the destination and moved in whole, so that a failed
    // publish never leaves a half-written site behind.
    fs::create_directories(out.parent_path(), code);
    std::string pattern = out.string() + ".publishing-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "quorva-update-service publish: cannot create a folder beside %s\n",
                     out.c_str());
        return 1;
    }
    const fs::path staged = pattern;
    // mkdtemp makes the folder private; the web server's workers must read it.
    fs::permissions(staged,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    code);
    if (!WriteSite(catalog, site, nginx, staged, error) || !PutInPlace(staged, out, error)) {
        fs::remove_all(staged, code);
        std::fprintf(stderr, "quorva-update-service publish: %s\n", error.c_str());
        return 1;
    }
    std::printf("published %zu replies and %zu package files to %s\n", site.replies.size(),
                catalog.files.size(), out.c_str());
    return 0;
}
