/*
 * Builds, ahead of time, every reply a published static site must serve in place of the live
 * service. It describes the four query pages and then adds replies for each catalog product:
 * version replies for the latest tool and for any other tool (or one raw reply), one list reply
 * per distinct brand, model and version, and a signature beside each where a signer is given.
 * Catch-all replies for an unknown product and an unknown list come last. Each reply points at a
 * page by its index and carries one ValueMatch per page parameter, in that page's parameter order.
 * QuerySpellings lists the query texts a value may arrive as.
 */
#include "site_replies.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>

#include "replies.h"
#include "service/reply_signature.h"
#include "service/service_get.h"
#include "service/update_list.h"
#include "service_pages.h"

namespace {

// Indexes into site.pages; they hold only while BuildSiteReplies pushes the pages in this order.
constexpr size_t kVersionPage = 0;
constexpr size_t kUpdateListPage = 1;
constexpr size_t kSignaturePage = 2;
constexpr size_t kVersionSignaturePage = 3;

// Text matches the exact text and Id a number; Any returns a value-initialized ValueMatch, which
// the catch-all entries use.
ValueMatch Text(const std::string& text) {
    return {ValueMatch::Kind::Text, text, 0};
}

ValueMatch Id(int id) {
    return {ValueMatch::Kind::Id, {}, id};
}

ValueMatch Any() {
    return {};
}

// A file name part that stays readable and cannot leave its folder.
std::string FileNamePart(const std::string& text) {
    // Any character outside A-Z, a-z, 0-9, '_' and '-' becomes '_', so "a/b.c" gives "a_b_c", and
    // the part stops at 40 characters. Folders also carry the product's index, so two ids that map
    // to the same part still get different folders.
    std::string part;
    for (const char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        part += plain ? c : '_';
        if (part.size() == 40) {
            break;
        }
    }
    return part;
}

// A product id the catalog does not know, for the unknown-product reply.
std::string UnknownProductId(const Catalog& catalog) {
    std::string id;
    // The id grows by one '?' at a time until the catalog has no product under it.
    while (catalog.FindProduct(id) != nullptr) {
        id += '?';
    }
    return id;
}

// A version reply for the request values `match` and, with a signer, its
// signature; `productId` and `toolVersion` are one request the reply answers.
void AddVersionReply(SiteReplies& site, const Catalog& catalog, const ReplySigner* signer,
                     const std::vector<ValueMatch>& match, const std::string& productId,
                     const std::string& toolVersion, const std::string& file,
                     const std::string& body) {
    // The reply and its signature share one match, so both answer the same requests.
    site.replies.push_back({kVersionPage, match, file + ".xml", body});
    if (signer != nullptr) {
        site.replies.push_back(
            {kVersionSignaturePage, match, file + ".sig",
             signer->Sign(kVersionReplyKind,
                          VersionSignatureValues(catalog, productId, toolVersion), body)});
    }
}

void AddVersionReplies(const Catalog& catalog, const std::string& base, const ReplySigner* signer,
                       SiteReplies& site) {
    size_t index = 0;
    for (const auto& [productId, product] : catalog.products) {
        const std::string folder =
            "replies/version/p" + std::to_string(index++) + "-" + FileNamePart(productId) + "/";
        if (product.rawVersionReply) {
            // A raw reply is the same for every tool version, so a single entry matches any
            // apversion.
            AddVersionReply(site, catalog, signer, {Text(productId), Any()}, productId, {},
                            folder + "raw", VersionReply(catalog, productId, {}, base));
            continue;
        }
        const std::string& latest = product.latestToolVersion;
        // `other` always differs from `latest`: it is empty unless `latest` is empty, and then it
        // is "V". Its reply stands for every tool version other than the latest.
        const std::string other = latest.empty() ? "V" : "";
        AddVersionReply(site, catalog, signer, {Text(productId), Text(latest)}, productId, latest,
                        folder + "latest", VersionReply(catalog, productId, latest, base));
        AddVersionReply(site, catalog, signer, {Text(productId), Any()}, productId, other,
                        folder + "other", VersionReply(catalog, productId, other, base));
    }
    const std::string unknown = UnknownProductId(catalog);
    // Added after every product's replies, this entry matches any pid and apversion.
    AddVersionReply(site, catalog, signer, {Any(), Any()}, unknown, {}, "replies/version/unknown",
                    VersionReply(catalog, unknown, {}, base));
}

void AddUpdateListReplies(const Catalog& catalog, const std::string& base,
                          const ReplySigner* signer, SiteReplies& site) {
    size_t index = 0;
    for (const auto& [productId, product] : catalog.products) {
        const std::string folder =
            "replies/list/p" + std::to_string(index++) + "-" + FileNamePart(productId) + "/";
        // The service answers with the first entry for a brand, model and
        // version; a later one with the same three is never seen.
        std::set<std::tuple<int, int, std::string>> seen;
        size_t number = 0;
        for (const CatalogUpdate& update : product.updates) {
            // emplace reports false for a brand, model and version seen before.
            if (!seen.emplace(update.brandId, update.modelId, update.version).second) {
                continue;
            }
            // Only distinct updates are numbered; for example, the third distinct update of
            // product 0 "X" with brand 2, model 5 and version "1.0" becomes
            // "replies/list/p0-X/2-b2-m5-1_0".
            const std::string file =
                folder + std::to_string(number++) + "-b" + std::to_string(update.brandId) + "-m" +
                std::to_string(update.modelId) + "-" + FileNamePart(update.version);
            const std::vector<ValueMatch> values = {Id(update.brandId), Id(update.modelId),
                                                    Text(update.version), Text(productId)};
            const std::string body =
                UpdateListReply(catalog, productId, std::to_string(update.brandId),
                                std::to_string(update.modelId), update.version, base, false);
            site.replies.push_back({kUpdateListPage, values, file + ".xml", body});
            // A list without records is taken unsigned, so it has no signature.
            if (signer != nullptr && !UpdateListRecords(body).empty()) {
                site.replies.push_back(
                    {kSignaturePage, values, file + ".sig",
                     signer->Sign(kUpdateListReplyKind,
                                  UpdateListValues(update.brandId, update.modelId, update.version,
                                                   productId),
                                  body)});
            }
        }
    }
    // The catch-all list matches any four values and has no records, so it gets no signature.
    site.replies.push_back({kUpdateListPage,
                            {Any(), Any(), Any(), Any()},
                            "replies/list/empty.xml",
                            UpdateListReply(catalog, {}, {}, {}, {}, base, false)});
}

bool SafeInQuery(const std::string& spelling) {
    for (const char c : spelling) {
        const auto byte = static_cast<unsigned char>(c);
        // '&' and '#' would end the value or the query, and blanks, control characters and DEL
        // cannot stand in a query unescaped.
        if (c == '&' || c == '#' || byte <= ' ' || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// A percent-encoded value with lower-case escape digits and/or '+' for a
// blank, which the service reads alike.
std::string Respelled(const std::string& encoded, bool lowerHex, bool plusForBlank) {
    std::string text;
    for (size_t at = 0; at < encoded.size(); ++at) {
        if (encoded[at] != '%' || at + 2 >= encoded.size()) {
            text += encoded[at];
        } else if (plusForBlank && encoded.compare(at, 3, "%20") == 0) {
            text += '+';
            at += 2;
        } else {
            for (const char c : encoded.substr(at, 3)) {
                text +=
                    lowerHex ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
            }
            at += 2;
        }
    }
    return text;
}

}  // namespace

SiteReplies BuildSiteReplies(const Catalog& catalog, const std::string& base,
                             const ReplySigner* signer) {
    SiteReplies site;
    site.pages.push_back(
        {"version", kVersionPagePath, {kProductParam, kToolVersionParam}, kXmlType, false});
    site.pages.push_back({"list",
                          kUpdateListPagePath,
                          {kBrandParam, kModelParam, kVersionParam, kListProductParam},
                          kXmlType,
                          false});
    site.pages.push_back({"sig",
                          kUpdateListSignaturePath,
                          {kBrandParam, kModelParam, kVersionParam, kListProductParam},
                          "text/plain",
                          true});
    site.pages.push_back({"versionsig",
                          kVersionSignaturePath,
                          {kProductParam, kToolVersionParam},
                          "text/plain",
                          true});
    // Version replies come before list replies; both only append, so every page index above stays
    // valid.
    AddVersionReplies(catalog, base, signer, site);
    AddUpdateListReplies(catalog, base, signer, site);
    return site;
}

std::vector<std::string> QuerySpellings(const std::string& value) {
    // The candidates are the raw value, its encoding and three respellings of that encoding;
    // duplicates are dropped, so a value without escapes yields few spellings.
    const std::string encoded = EncodeQueryValue(value);
    std::vector<std::string> spellings;
    for (const std::string& candidate :
         {value, encoded, Respelled(encoded, true, false), Respelled(encoded, false, true),
          Respelled(encoded, true, true)}) {
        const bool known =
            std::find(spellings.begin(), spellings.end(), candidate) != spellings.end();
        // Only spellings that the service's own query parser reads back as the value.
        if (!known && SafeInQuery(candidate) &&
            httplib::detail::decode_url(candidate, true) == value) {
            spellings.push_back(candidate);
        }
    }
    return spellings;
}
