#pragma once

#include <optional>
#include <string>

#include "site_replies.h"

struct NginxSite {
    std::string root;    // absolute path of the published site
    std::string listen;  // the listen directive's address, e.g. "127.0.0.1:8080"
    std::optional<std::string> tlsCertificate;  // with both: HTTPS on `listen`
    std::optional<std::string> tlsKey;
};

// An nginx configuration for the published site, to be included once inside
// an http { } block: map blocks (which must stand at http level) that turn a
// request's query into the file of its reply, then one server block.
std::string NginxConfig(const SiteReplies& site, const NginxSite& where);

// The error page the service answers an unknown file with, as the site holds it.
inline constexpr const char* kNotFoundFile = "errors/404.html";

// Whether a text can stand in the configuration as a quoted value: no
// control bytes and no '$' (nginx would read a variable there).
bool FitsInNginxConfig(const std::string& text);
