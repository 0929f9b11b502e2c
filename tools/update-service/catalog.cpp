/*
 * Loads catalog.json into a Catalog. LoadCatalog parses the text, then ReadProduct, ReadBrands and
 * ReadUpdate walk each entry, refusing unknown keys and wrong types through CheckKeys, TextAt and
 * NumberAt. Any problem throws CatalogError carrying a dotted path such as
 * "products.<id>.updates[0].files". Once all products are read, each file named by an update is
 * digested once by DigestFile. The caller's Catalog is replaced only when the whole load succeeds,
 * so a failed load leaves it as it was.
 */
#include "catalog.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "download/sha1.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

using nlohmann::json;

// Thrown while reading the catalog; LoadCatalog turns it into its error text.
struct CatalogError {
    // Already holds the "where: " prefix that Fail puts in front.
    std::string message;
};

// Throwing stops every nested reader at the first problem; LoadCatalog catches it and prefixes the
// file path.
[[noreturn]] void Fail(const std::string& where, const std::string& message) {
    throw CatalogError{where + ": " + message};
}

// Only extra keys are refused; missing keys are left to TextAt and NumberAt.
void CheckKeys(const json& object, const std::set<std::string>& allowed, const std::string& where) {
    if (!object.is_object()) {
        Fail(where, "must be an object");
    }
    for (const auto& item : object.items()) {
        if (allowed.count(item.key()) == 0) {
            Fail(where, "unknown key \"" + item.key() + "\"");
        }
    }
}

// An absent key yields `fallback` (empty by default), but a present non-string, null included, is
// an error.
std::string TextAt(const json& object, const char* key, const std::string& where,
                   const std::string& fallback = {}) {
    if (!object.contains(key)) {
        return fallback;
    }
    const json& value = object.at(key);
    if (!value.is_string()) {
        Fail(where + "." + key, "must be a string");
    }
    return value.get<std::string>();
}

// Unlike TextAt, a missing key is an error here, so every caller's integer fields are required.
int NumberAt(const json& object, const char* key, const std::string& where) {
    if (!object.contains(key)) {
        Fail(where, std::string("needs \"") + key + "\"");
    }
    const json& value = object.at(key);
    if (!value.is_number_integer()) {
        Fail(where + "." + key, "must be an integer");
    }
    return value.get<int>();
}

// Replies are read by substring search: a ',' would split a field and '<' or
// '&' would break the reply or show up as an escape, so such values are refused.
void CheckReplyText(const std::string& text, bool commaAllowed, const std::string& where) {
    for (const char c : text) {
        if (c == '<' || c == '&' || (c == ',' && !commaAllowed)) {
            Fail(where, "must not contain '" + std::string(1, c) + "'");
        }
    }
}

// Flattens brands into one list: each model carries its brand's name and id, so a brand with two
// models gives two entries with the same brandName and brandId. A missing brand or model name
// becomes an empty string.
std::vector<CatalogModel> ReadBrands(const json& brands, const std::string& where) {
    if (!brands.is_array()) {
        Fail(where, "must be an array");
    }
    std::vector<CatalogModel> models;
    for (size_t b = 0; b < brands.size(); ++b) {
        const std::string brandWhere = where + "[" + std::to_string(b) + "]";
        const json& brand = brands[b];
        CheckKeys(brand, {"name", "id", "models"}, brandWhere);
        const std::string brandName = TextAt(brand, "name", brandWhere);
        CheckReplyText(brandName, false, brandWhere + ".name");
        const int brandId = NumberAt(brand, "id", brandWhere);
        // "models" is required, while a brand's name may be absent.
        if (!brand.contains("models") || !brand.at("models").is_array()) {
            Fail(brandWhere, "needs an array \"models\"");
        }
        const json& list = brand.at("models");
        for (size_t m = 0; m < list.size(); ++m) {
            const std::string modelWhere = brandWhere + ".models[" + std::to_string(m) + "]";
            CheckKeys(list[m], {"name", "id"}, modelWhere);
            CatalogModel model;
            model.brandName = brandName;
            model.brandId = brandId;
            model.modelName = TextAt(list[m], "name", modelWhere);
            CheckReplyText(model.modelName, false, modelWhere + ".name");
            model.modelId = NumberAt(list[m], "id", modelWhere);
            models.push_back(model);
        }
    }
    return models;
}

// brand_id and model_id are required; a missing version becomes an empty string and missing files
// an empty list.
CatalogUpdate ReadUpdate(const json& entry, const std::string& where) {
    CheckKeys(entry, {"brand_id", "model_id", "version", "files", "raw_reply"}, where);
    CatalogUpdate update;
    update.brandId = NumberAt(entry, "brand_id", where);
    update.modelId = NumberAt(entry, "model_id", where);
    update.version = TextAt(entry, "version", where);
    if (entry.contains("raw_reply")) {
        update.rawReply = TextAt(entry, "raw_reply", where);
    }
    if (entry.contains("files")) {
        const json& files = entry.at("files");
        if (!files.is_array()) {
            Fail(where + ".files", "must be an array of file names");
        }
        for (const json& name : files) {
            // The type is tested before get<std::string>, so a non-string gets this message
            // instead of a library type error; dump() shows the offending value as JSON.
            if (!name.is_string() || !IsServableFileName(name.get<std::string>())) {
                Fail(where + ".files",
                     "file names use only letters, digits, '.', '_' and '-' and do not start "
                     "with '.': " +
                         name.dump());
            }
            update.files.push_back(name.get<std::string>());
        }
    }
    return update;
}

// `where` begins with "products." and the product id, so messages point into the document.
CatalogProduct ReadProduct(const std::string& productId, const json& entry) {
    const std::string where = "products." + productId;
    CheckKeys(entry,
              {"raw_version_reply", "versions", "upgrade_flag", "brands", "latest_tool_version",
               "exception_message", "tool_url", "updates"},
              where);
    CatalogProduct product;
    product.productId = productId;
    if (entry.contains("raw_version_reply")) {
        product.rawVersionReply = TextAt(entry, "raw_version_reply", where);
    }
    if (entry.contains("versions")) {
        const json& versions = entry.at("versions");
        if (!versions.is_array()) {
            Fail(where + ".versions", "must be an array of version codes");
        }
        for (const json& code : versions) {
            if (!code.is_string()) {
                Fail(where + ".versions", "must be an array of version codes");
            }
            CheckReplyText(code.get<std::string>(), false, where + ".versions");
            product.versions.push_back(code.get<std::string>());
        }
    }
    if (entry.contains("upgrade_flag")) {
        // Without "upgrade_flag" the product keeps its default of 1.
        product.upgradeFlag = NumberAt(entry, "upgrade_flag", where);
    }
    if (entry.contains("brands")) {
        product.models = ReadBrands(entry.at("brands"), where + ".brands");
    }
    product.latestToolVersion =
        TextAt(entry, "latest_tool_version", where, kDefaultLatestToolVersion);
    product.exceptionMessage = TextAt(entry, "exception_message", where);
    // Commas are allowed in the exception message and tool URL, but not in names or version codes.
    CheckReplyText(product.exceptionMessage, true, where + ".exception_message");
    product.toolUrl = TextAt(entry, "tool_url", where);
    CheckReplyText(product.toolUrl, true, where + ".tool_url");
    if (entry.contains("updates")) {
        const json& updates = entry.at("updates");
        if (!updates.is_array()) {
            Fail(where + ".updates", "must be an array");
        }
        for (size_t u = 0; u < updates.size(); ++u) {
            product.updates.push_back(
                ReadUpdate(updates[u], where + ".updates[" + std::to_string(u) + "]"));
        }
    }
    return product;
}

CatalogFile DigestFile(const std::string& folder, const std::string& name) {
    CatalogFile file;
    file.name = name;
    // IsServableFileName has already refused separators and leading dots in every listed name, so
    // this path stays inside `folder`.
    file.nativePath = (std::filesystem::path(folder) / name).string();
    std::error_code error;
    // The error_code overloads keep filesystem failures out of exceptions; any failure here reads
    // as not found.
    if (!std::filesystem::is_regular_file(file.nativePath, error)) {
        Fail("file " + name, "not found in the catalog folder");
    }
    file.size = std::filesystem::file_size(file.nativePath, error);
    if (error) {
        Fail("file " + name, error.message());
    }
    Sha1Digest digest{};
    // The digest is read through the platform path helpers; any code other than kErrorSuccess
    // becomes the failure text.
    const uint32_t code = ComputeFileSha1(platform::ToWindowsPath(file.nativePath), digest);
    if (code != platform::kErrorSuccess) {
        Fail("file " + name, platform::FormatMessageText(code));
    }
    file.sha1Hex = Sha1Hex(digest);
    return file;
}

}  // namespace

// Example: "pkg_1.2.rar" passes; ".hidden", "../x" and "a/b" fail, the first two on the leading
// '.', the last on '/'.
bool IsServableFileName(const std::string& name) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// The pointer stays valid until this Catalog is changed or replaced, for example by a later
// LoadCatalog.
const CatalogProduct* Catalog::FindProduct(const std::string& productId) const {
    const auto found = products.find(productId);
    return found == products.end() ? nullptr : &found->second;
}

const CatalogFile* Catalog::FindFile(const std::string& name) const {
    const auto found = files.find(name);
    return found == files.end() ? nullptr : &found->second;
}

// A linear search; when entries repeat the same brand, model and version, the first one wins.
const CatalogUpdate* FindUpdate(const CatalogProduct& product, int brandId, int modelId,
                                const std::string& version) {
    for (const CatalogUpdate& update : product.updates) {
        if (update.brandId == brandId && update.modelId == modelId && update.version == version) {
            return &update;
        }
    }
    return nullptr;
}

bool LoadCatalog(const std::string& folder, Catalog& catalog, std::string& error) {
    const std::string path = (std::filesystem::path(folder) / "catalog.json").string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        // json::parse throws json::parse_error on bad text, which the first catch below reports.
        const json document = json::parse(text.str());
        CheckKeys(document, {"products"}, "catalog");
        if (!document.contains("products") || !document.at("products").is_object()) {
            Fail("catalog", "needs an object \"products\"");
        }
        Catalog loaded;
        for (const auto& item : document.at("products").items()) {
            loaded.products.emplace(item.key(), ReadProduct(item.key(), item.value()));
        }
        // Files are digested only after every product has been read, so a schema error is reported
        // before any file is hashed; the count check means a file shared by several updates is
        // digested once.
        for (const auto& [id, product] : loaded.products) {
            for (const CatalogUpdate& update : product.updates) {
                for (const std::string& name : update.files) {
                    if (loaded.files.count(name) == 0) {
                        loaded.files.emplace(name, DigestFile(folder, name));
                    }
                }
            }
        }
        // Moving only at the end keeps `catalog` untouched on every failing path.
        catalog = std::move(loaded);
        return true;
    } catch (const json::exception& problem) {
        error = path + ": " + problem.what();
    } catch (const CatalogError& problem) {
        error = path + ": " + problem.message;
    }
    return false;
}
