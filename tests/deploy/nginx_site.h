#pragma once

#include <memory>
#include <string>

#include "nginx_process.h"
#include "support/run_command.h"
#include "support/test_folder.h"
#include "support/update_service.h"

// The deploy catalog served twice: by the running service (plain HTTP) and
// by nginx over the site published for nginx's own address, both signing
// the update lists with one key.
class NginxSite {
  public:
    struct Tls {
        std::string certificate;
        std::string key;
    };
    // `signingKey` is a private key file; with `tls` nginx speaks HTTPS.
    NginxSite(const std::string& signingKey, const Tls* tls = nullptr);

    // Empty when all is running, else what did not start.
    std::string Problem() const;

    // The service's answer as nginx gives it: file addresses name nginx.
    std::string AsFromNginx(const std::string& text) const;

    // The site file that answers `target` on a query page.
    std::string SiteFile(const std::string& target) const;

    TestFolder catalog;
    TestFolder work;
    std::unique_ptr<UpdateServiceProcess> service;
    std::string base;  // nginx's address
    std::string site;
    CommandResult publishRun;
    std::unique_ptr<NginxProcess> nginx;
};

inline constexpr const char* kNoNginx =
    "nginx is not installed (Debian package nginx-light, see scripts/setup): the published "
    "site is not served in this run";
