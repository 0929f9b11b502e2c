#pragma once

#include <string>
#include <vector>

#include "catalog.h"
#include "reply_signing.h"

// Every reply the service gives for a catalog, as a list of (request, file,
// body): what `publish` writes as static files and what the web server's
// configuration routes to. A further resource is one more page and its replies.

// What one query parameter must hold for a reply to apply.
struct ValueMatch {
    enum class Kind { Any, Text, Id };
    Kind kind = Kind::Any;
    std::string text;  // Kind::Text: the value as the service reads it (decoded)
    int id = 0;        // Kind::Id: the number the service reads from the value
};

// A request path whose reply depends only on some of its query parameters.
struct SitePage {
    std::string key;                      // short name for files and variables
    std::string path;                     // request path
    std::vector<std::string> parameters;  // names as the wizard sends them
    std::string contentType;
    bool missingIsNotFound = false;  // a request no reply matches gets 404
};

struct SiteReply {
    size_t page = 0;                 // index into SiteReplies::pages
    std::vector<ValueMatch> values;  // one per parameter of the page
    std::string file;                // path below the site folder, with '/'
    std::string body;
};

// The replies of each page, the more particular first; a reply whose values
// are all Any is the page's answer to every other request and comes last.
struct SiteReplies {
    std::vector<SitePage> pages;
    std::vector<SiteReply> replies;
};

// Builds the replies with the functions the running service answers with, so
// that the published site and the service cannot say different things.
// `base` stands where the service puts its own address. With `signer` every
// version reply and every update list that has records gets its signature
// beside it; without, the signature pages answer 404 throughout, as the
// service without a key. Version replies are signed for the values
// VersionSignatureValues gives.
SiteReplies BuildSiteReplies(const Catalog& catalog, const std::string& base,
                             const ReplySigner* signer);

// The spellings of `value` in a query that the service reads as `value`: as
// it is (when it needs no escaping), percent-encoded as the wizard sends it,
// and that with lower-case escape digits and with '+' for blanks. Never one
// holding '&', '#', a blank or a control byte.
std::vector<std::string> QuerySpellings(const std::string& value);
