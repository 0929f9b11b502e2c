/*
 * Builds the XML bodies the service sends for version and update-list requests from the loaded
 * catalog. A product or update may carry a raw reply, which is sent as written once every "{base}"
 * in it becomes the service address; otherwise the reply is assembled element by element.
 * VersionSignatureValues follows VersionReply's choices, so requests that get identical replies
 * share one set of signed values. MismatchingDigest produces deliberately wrong digests for the
 * bad-digest case.
 */
#include "replies.h"

#include <charconv>

namespace {

constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

std::string Element(const char* name, const std::string& content) {
    return std::string("<") + name + ">" + content + "</" + name + ">\n";
}

std::string Joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty()) {
            text += ',';
        }
        text += piece;
    }
    return text;
}

// Accepts only a whole decimal text, so "12x" or "" leaves the update unfound instead of matching
// a prefix.
bool ParseId(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, code] = std::from_chars(text.data(), end, value);
    return code == std::errc() && stop == end && !text.empty();
}

}  // namespace

std::string ExpandBase(std::string text, const std::string& base) {
    static constexpr std::string_view kPlaceholder = "{base}";
    // The search resumes after the inserted base, so a base that itself contains "{base}" is not
    // expanded again.
    for (size_t at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + base.size())) {
        text.replace(at, kPlaceholder.size(), base);
    }
    return text;
}

std::vector<RequestValue> VersionSignatureValues(const Catalog& catalog,
                                                 const std::string& productId,
                                                 const std::string& toolVersion) {
    const CatalogProduct* product = catalog.FindProduct(productId);
    // An unknown product always gets the same empty VersionInfo, so both values are Any.
    if (product == nullptr) {
        return VersionReplyValues(kAnyValue, kAnyValue);
    }
    // Only a generated reply depends on the tool version, and then only on whether it equals the
    // latest one. Every other tool version of the product gets the same reply.
    if (!product->rawVersionReply && toolVersion == product->latestToolVersion) {
        return VersionReplyValues(productId, toolVersion);
    }
    return VersionReplyValues(productId, kAnyValue);
}

std::string VersionReply(const Catalog& catalog, const std::string& productId,
                         const std::string& toolVersion, const std::string& base) {
    const CatalogProduct* product = catalog.FindProduct(productId);
    if (product != nullptr && product->rawVersionReply) {
        return ExpandBase(*product->rawVersionReply, base);
    }
    std::string reply = kXmlDeclaration;
    reply += "<VersionInfo>\n";
    if (product != nullptr) {
        // An empty code list still needs a non-empty element: a lone comma
        // yields no codes, which the wizard reports as an empty list.
        const std::string codes = Joined(product->versions);
        reply += Element("Version", codes.empty() ? "," : codes);
        reply += Element("UpgradeFlag", std::to_string(product->upgradeFlag));
        std::vector<std::string> fields;
        // Each model adds four fields to one comma-separated list: brand name, brand id, model
        // name and model id, e.g. "B,3,M,7".
        for (const CatalogModel& model : product->models) {
            fields.push_back(model.brandName);
            fields.push_back(std::to_string(model.brandId));
            fields.push_back(model.modelName);
            fields.push_back(std::to_string(model.modelId));
        }
        if (!fields.empty()) {
            reply += Element("BrandModel", Joined(fields));
        }
        // The message and the tool address are sent only to a tool that is not the latest, and
        // only when they are set.
        const bool latest = toolVersion == product->latestToolVersion;
        reply += Element("LatestVersion", latest ? "Y" : "N");
        if (!latest && !product->exceptionMessage.empty()) {
            reply += Element("ExecptionMsg", product->exceptionMessage);
        }
        if (!latest && !product->toolUrl.empty()) {
            reply += Element("APUrl", product->toolUrl);
        }
    }
    reply += "</VersionInfo>\n";
    return reply;
}

std::string UpdateListReply(const Catalog& catalog, const std::string& productId,
                            const std::string& brandId, const std::string& modelId,
                            const std::string& version, const std::string& base, bool badDigests) {
    const CatalogProduct* product = catalog.FindProduct(productId);
    int brand = 0;
    int model = 0;
    const CatalogUpdate* update = nullptr;
    // Both ids must parse as whole decimal numbers. Otherwise, as with an unknown product or
    // update, the reply is an empty UpdateList.
    if (product != nullptr && ParseId(brandId, brand) && ParseId(modelId, model)) {
        update = FindUpdate(*product, brand, model, version);
    }
    if (update != nullptr && update->rawReply) {
        return ExpandBase(*update->rawReply, base);
    }
    std::string reply = kXmlDeclaration;
    reply += "<UpdateList>\n";
    if (update != nullptr) {
        for (const std::string& name : update->files) {
            const CatalogFile* file = catalog.FindFile(name);
            if (file == nullptr) {
                continue;  // the loader digests every listed file, so this cannot happen
            }
            // With badDigests every digest is altered, so no listed digest matches its file's real
            // SHA-1.
            const std::string digest =
                badDigests ? MismatchingDigest(file->sha1Hex) : file->sha1Hex;
            reply += "<File><hash>" + digest + "</hash><uri>" + base + "/files/" + name +
                     "</uri><size>" + std::to_string(file->size) + "</size></File>\n";
        }
    }
    reply += "</UpdateList>\n";
    return reply;
}

std::string MismatchingDigest(const std::string& hex) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string wrong = hex;
    for (char& c : wrong) {
        // Characters that are not hex digits count as 0. Each digit is XORed with 15, so '0'
        // becomes 'f' and 'a' (10) becomes '5'. Every position therefore changes, and the output
        // is always lowercase.
        int value = 0;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        }
        c = kDigits[value ^ 0xF];
    }
    return wrong;
}
