/*
 * Builds an nginx configuration that serves a published site the way the service answers it. For
 * each page, one map per query parameter pulls that parameter's value out of $args. A second map,
 * keyed on those values joined with '&', picks the reply file, and the page's exact location then
 * serves that file through try_files. Package files, the 404 page and a catch-all location follow
 * in one server block. RegexLiteral escapes text for the regex engine and Quoted then escapes it
 * for nginx's string reader, in that order.
 */
#include "nginx_config.h"

#include <cctype>
#include <cstring>

namespace {

// A quoted nginx string: the configuration reader turns "\\" and "\"" back
// into one character and leaves everything else as it stands.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Escapes each regex metacharacter so that a parameter name or query spelling matches only itself.
// The Quoted wrapping applied later doubles these backslashes, and nginx's reader halves them
// again.
std::string RegexLiteral(const std::string& text) {
    std::string literal;
    for (const char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) {
            literal += '\\';
        }
        literal += c;
    }
    return literal;
}

// The decimal spellings std::from_chars reads as `id`: leading zeros are
// allowed, a '+' is not, and zero may carry a '-'.
std::string IdPattern(int id) {
    // For example, 42 gives "0*42", -7 gives "-0*7", and 0 gives "-?0+" because "-0" and "000"
    // also read as zero.
    if (id == 0) {
        return "-?0+";
    }
    std::string digits = std::to_string(id);
    const bool negative = digits.front() == '-';
    if (negative) {
        digits.erase(0, 1);
    }
    return std::string(negative ? "-" : "") + "0*" + digits;
}

std::string ValuePattern(const ValueMatch& value) {
    switch (value.kind) {
        // One alternative per spelling that QuerySpellings gives, so any of them selects the same
        // reply.
        case ValueMatch::Kind::Text: {
            std::string pattern = "(?:";
            const std::vector<std::string> spellings = QuerySpellings(value.text);
            for (size_t i = 0; i < spellings.size(); ++i) {
                pattern += (i == 0 ? "" : "|") + RegexLiteral(spellings[i]);
            }
            return pattern + ")";
        }
        case ValueMatch::Kind::Id:
            return IdPattern(value.id);
        case ValueMatch::Kind::Any:
            break;
    }
    // Matches any value up to the next '&', including an empty one.
    return "[^&]*";
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// nginx variable names ignore letter case; the page's key keeps "pid" of one
// page apart from "PID" of another.
std::string ParamVariable(const SitePage& page, const std::string& parameter) {
    // For example, page key "k" with parameter "PID" gives quorva_k_pid.
    return "quorva_" + page.key + "_" + Lower(parameter);
}

std::string ReplyVariable(const SitePage& page) {
    return "quorva_" + page.key + "_reply";
}

bool AllAny(const SiteReply& reply) {
    for (const ValueMatch& value : reply.values) {
        if (value.kind != ValueMatch::Kind::Any) {
            return false;
        }
    }
    return true;
}

void AppendMaps(const SiteReplies& site, size_t pageIndex, std::string& text) {
    const SitePage& page = site.pages[pageIndex];
    std::string key;
    for (const std::string& parameter : page.parameters) {
        const std::string variable = ParamVariable(page, parameter);
        // The first occurrence of the name, exactly as it is spelled, like
        // the service's query parser.
        text += "map $args $" + variable + " {\n    " +
                Quoted("~(?:^|&)" + RegexLiteral(parameter) + "=(?<" + variable + "_v>[^&]*)") +
                " $" + variable + "_v;\n    default \"\";\n}\n";
        // With two parameters the key reads "$quorva_k_a&$quorva_k_b", which lines up with the
        // '&'-joined value patterns below.
        key += (key.empty() ? "$" : "&$") + variable;
    }
    text += "map " + Quoted(key) + " $" + ReplyVariable(page) + " {\n";
    std::string fallback;
    for (const SiteReply& reply : site.replies) {
        if (reply.page != pageIndex) {
            continue;
        }
        // The first reply of the page whose values are all Any becomes the map's default, and any
        // later reply of the same page is left out. Replies before it are written as regex
        // entries, which nginx tries in the order they appear.
        if (AllAny(reply)) {
            fallback = "/" + reply.file;
            break;
        }
        // For example, the values Text "x" and Any give roughly ~^(?:x)&[^&]*$. The pattern is
        // anchored at both ends so that extra text cannot match.
        std::string pattern = "~^";
        for (size_t i = 0; i < reply.values.size(); ++i) {
            pattern += (i == 0 ? "" : "&") + ValuePattern(reply.values[i]);
        }
        text += "    " + Quoted(pattern + "$") + " " + Quoted("/" + reply.file) + ";\n";
    }
    text += "    default " + Quoted(fallback) + ";\n}\n\n";
}

void AppendPageLocation(const SitePage& page, std::string& text) {
    text += "    location = " + page.path + " {\n";
    // An empty types block makes default_type apply to every file served here.
    text += "        types { }\n";
    text += "        default_type " + Quoted(page.contentType) + ";\n";
    // Replies change with every publish; a cache must ask again each time.
    text += "        add_header Cache-Control \"no-cache\";\n";
    // Answers 404 when no reply matched; without this check the empty variable would go on to
    // try_files.
    if (page.missingIsNotFound) {
        text += "        if ($" + ReplyVariable(page) +
                " = \"\") {\n            return 404;\n        }\n";
    }
    text += "        try_files $" + ReplyVariable(page) + " =404;\n    }\n\n";
}

}  // namespace

bool FitsInNginxConfig(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass this check, so UTF-8 text is accepted.
        if (byte < ' ' || byte == 0x7F || c == '$') {
            return false;
        }
    }
    return true;
}

std::string NginxConfig(const SiteReplies& site, const NginxSite& where) {
    std::string text =
        "# The update service as static files, written by quorva-update-service publish.\n"
        "# Include this file once inside an http { } block: the map blocks must stand\n"
        "# at http level, the server block after them serves the site.\n\n";
    for (size_t page = 0; page < site.pages.size(); ++page) {
        AppendMaps(site, page, text);
    }
    // HTTPS is used only when both a certificate and a key are given; one of them alone yields
    // plain HTTP.
    const bool tls = where.tlsCertificate && where.tlsKey;
    text += "server {\n";
    text += "    listen " + where.listen + (tls ? " ssl" : "") + ";\n";
    if (tls) {
        text += "    ssl_certificate " + Quoted(*where.tlsCertificate) + ";\n";
        text += "    ssl_certificate_key " + Quoted(*where.tlsKey) + ";\n";
    }
    // The server's version helps nobody but an attacker choosing an exploit.
    text += "    server_tokens off;\n";
    text += "    root " + Quoted(where.root) + ";\n";
    text += "    error_page 404 /" + std::string(kNotFoundFile) + ";\n\n";
    // Marked internal so that the 404 page is served only through error_page, never to a request
    // that asks for it directly.
    text += "    location = /" + std::string(kNotFoundFile) +
            " {\n        internal;\n        types { }\n        default_type \"text/html; "
            "charset=utf-8\";\n    }\n\n";
    for (const SitePage& page : site.pages) {
        AppendPageLocation(page, text);
    }
    text +=
        "    # Package files: Content-Length, one byte range per request (several get\n"
        "    # the whole body, as from the service) and a long cache lifetime: a\n"
        "    # package whose bytes change must get a new name.\n"
        "    location /files/ {\n"
        "        types { }\n"
        "        default_type application/octet-stream;\n"
        "        add_header Cache-Control \"public, max-age=31536000\";\n"
        "        max_ranges 1;\n"
        "    }\n\n"
        "    location = /files/ {\n        return 404;\n    }\n\n"
        "    location / {\n        return 404;\n    }\n"
        "}\n";
    return text;
}
