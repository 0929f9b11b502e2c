#pragma once

#include <string>
#include <vector>

// quorva-update-service publish: writes every reply the service would give for
// a catalog as static files, with the package files and an nginx configuration.
// `args` are the arguments after "publish". Returns the process exit code.
int RunPublish(const std::vector<std::string>& args);

inline constexpr const char* kPublishUsage =
    "usage: quorva-update-service publish --catalog DIR --out SITE --base-url URL\n"
    "           [--listen ADDR:PORT] [--tls-cert FILE --tls-key FILE]\n"
    "           [--signing-key PRIVATE.pem [--key-id ID] [--signing-time UNIX-SECONDS]\n"
    "            [--signature-lifetime DAYS]]\n";
