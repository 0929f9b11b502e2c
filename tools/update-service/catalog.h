#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the service offers, read from catalog.json in the catalog folder (the
// format is described in README.md). The package files live beside it.

struct CatalogFile {
    std::string name;        // as it appears in the file URL
    std::string nativePath;  // Linux path of the file
    uint64_t size = 0;
    std::string sha1Hex;  // computed when the catalog is loaded
};

struct CatalogModel {
    std::string brandName;
    int brandId = 0;
    std::string modelName;
    int modelId = 0;
};

struct CatalogUpdate {
    int brandId = 0;
    int modelId = 0;
    std::string version;
    std::vector<std::string> files;       // package files, in download order
    std::optional<std::string> rawReply;  // sent verbatim instead of the file list
};

struct CatalogProduct {
    std::string productId;
    std::optional<std::string> rawVersionReply;  // sent verbatim instead of a built reply
    std::vector<std::string> versions;
    int upgradeFlag = 1;
    std::vector<CatalogModel> models;
    std::string latestToolVersion;
    std::string exceptionMessage;
    std::string toolUrl;
    std::vector<CatalogUpdate> updates;
};

struct Catalog {
    std::map<std::string, CatalogProduct> products;
    std::map<std::string, CatalogFile> files;

    const CatalogProduct* FindProduct(const std::string& productId) const;
    const CatalogFile* FindFile(const std::string& name) const;
};

const CatalogUpdate* FindUpdate(const CatalogProduct& product, int brandId, int modelId,
                                const std::string& version);

// The tool version a product takes as the latest when the catalog names none.
inline constexpr const char* kDefaultLatestToolVersion = "V2.0.0.34";

// Reads catalog.json from `folder`, checks every value the replies will carry
// and digests every listed file. False with `error` set on the first problem.
bool LoadCatalog(const std::string& folder, Catalog& catalog, std::string& error);

// True for names the service will serve: ASCII letters, digits, '.', '_' and
// '-', not starting with '.'; such a name needs no escaping in a URL and
// cannot leave the catalog folder.
bool IsServableFileName(const std::string& name);
