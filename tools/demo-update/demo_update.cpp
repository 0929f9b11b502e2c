/*
 * Generates the whole demo: checks the size, claims an empty output folder, writes the card and
 * the image from their plans, packs the image into the update's RAR 4 files and writes
 * catalog.json listing them. WriteArchives puts the image's maps folder into a volume set that
 * must come out as exactly three volumes, using a size from ThreeVolumeSize, and the rest of the
 * image into the single archive, optionally with a wrong CRC for the navigation executable. A
 * failure stops the run and leaves what was written. ParseUpdateSize turns the command-line size
 * text into bytes.
 */
#include "demo_update.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "demo_files.h"
#include "demo_layout.h"
#include "rar4_names.h"
#include "rar4_writer.h"
#include "source_tree.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// Marker, main header and end block of one volume.
constexpr uint64_t kVolumeFrame = 7 + 13 + 9;

bool PrepareOutFolder(const fs::path& out, std::string& error) {
    std::error_code code;
    // A folder that already holds anything is refused, so generated files are not mixed with old
    // ones; the error_code overloads report problems instead of throwing.
    if (fs::exists(out, code) && !fs::is_empty(out, code)) {
        error = out.string() + " is not empty; give a new folder";
        return false;
    }
    fs::create_directories(out, code);
    if (code) {
        error = "cannot create " + out.string() + ": " + code.message();
        return false;
    }
    return true;
}

bool UnderMaps(const std::string& name) {
    const std::string maps = std::string(kNaviFolder) + "/Maps";
    // rfind at position 0 is a prefix test; the added slash keeps a sibling such as
    // "KT_Way/MapsOld" out.
    return name == maps || name.rfind(maps + "/", 0) == 0;
}

// A volume size that splits the entries into exactly three volumes: every
// volume but the last is this size, and the overhead is counted generously.
uint64_t ThreeVolumeSize(const std::vector<rarfixture::Rar4Entry>& entries) {
    uint64_t total = 0;
    uint64_t largestHeader = 0;
    for (const rarfixture::Rar4Entry& entry : entries) {
        const rarfixture::Rar4Name name =
            rarfixture::EncodeRar4Name(entry.name, rarfixture::Rar4NameStyle::Unicode);
        // Each entry is counted as 40 bytes plus its encoded Unicode name field; the largest such
        // header also sizes the per-volume slack below.
        const uint64_t header = 32 + 8 + name.field.size();
        largestHeader = std::max(largestHeader, header);
        total += header;
        std::error_code code;
        // Entries with no source path add only their header.
        if (!entry.sourcePath.empty()) {
            total += fs::file_size(entry.sourcePath, code);
        }
    }
    // Besides its frame a volume may carry a continuation header and leave
    // unused a tail where the next header did not fit.
    total += kSetVolumes * (kVolumeFrame + 2 * (largestHeader + 1));
    // Rounds up so three volumes of this size hold the whole total: a total of 10 gives 4, and 4 +
    // 4 + 2 covers it.
    return (total + kSetVolumes - 1) / kSetVolumes;
}

bool WriteArchives(const fs::path& image, const fs::path& catalog, bool badCrc,
                   std::string& error) {
    std::vector<rarfixture::Rar4Entry> mapEntries;
    if (!rarfixture::CollectTree((image / kNaviFolder / "Maps").string(), mapEntries, error)) {
        return false;
    }
    rarfixture::Rar4Options setOptions;
    setOptions.volumeSize = ThreeVolumeSize(mapEntries);
    const rarfixture::Rar4WriteResult set = rarfixture::WriteRar4Archive(
        (catalog / (std::string(kSetBaseName) + ".rar")).string(), mapEntries, setOptions);
    if (!set.ok()) {
        error = set.error;
        return false;
    }
    // The catalog names exactly kSetVolumes volumes, so any other count is an error.
    if (set.volumes.size() != static_cast<size_t>(kSetVolumes)) {
        error = "the maps were split into " + std::to_string(set.volumes.size()) +
                " volumes instead of " + std::to_string(kSetVolumes);
        return false;
    }

    std::vector<rarfixture::Rar4Entry> everything;
    if (!rarfixture::CollectTree(image.string(), everything, error)) {
        return false;
    }
    std::vector<rarfixture::Rar4Entry> programEntries;
    // Entries under the maps folder already went into the set; the rest are moved out, as
    // everything is not read again.
    for (rarfixture::Rar4Entry& entry : everything) {
        if (!UnderMaps(entry.name)) {
            programEntries.push_back(std::move(entry));
        }
    }
    rarfixture::Rar4Options singleOptions;
    if (badCrc) {
        // The entry name uses '/' as CollectTree's names do, for example "KT_Way/KT_Way.exe".
        singleOptions.badCrcEntry = std::string(kNaviFolder) + "/" + kNaviExe;
    }
    const rarfixture::Rar4WriteResult single = rarfixture::WriteRar4Archive(
        (catalog / kSingleArchive).string(), programEntries, singleOptions);
    if (!single.ok()) {
        error = single.error;
        return false;
    }
    return true;
}

bool WriteCatalog(const fs::path& catalog, std::string& error) {
    // ordered_json keeps keys in insertion order, so the dump follows the order written here.
    nlohmann::ordered_json models = nlohmann::ordered_json::array();
    nlohmann::ordered_json updates = nlohmann::ordered_json::array();
    for (const Model& model : kModels) {
        models.push_back({{"name", model.name}, {"id", model.id}});
        // One map package serves every model of the unit.
        updates.push_back({{"brand_id", kBrandId},
                           {"model_id", model.id},
                           {"version", kModelCode},
                           {"files", UpdateFileNames()}});
    }
    nlohmann::ordered_json product;
    product["versions"] = {kModelCode};
    product["upgrade_flag"] = 1;
    product["brands"] = {{{"name", kBrandName}, {"id", kBrandId}, {"models", models}}};
    product["updates"] = updates;
    nlohmann::ordered_json document;
    document["products"][kProductId] = product;

    const fs::path path = catalog / "catalog.json";
    std::ofstream out(path, std::ios::binary);
    out << document.dump(2) << "\n";
    // Closing before the check makes a failed final flush show in the stream state.
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

bool WriteDemoUpdate(const DemoOptions& options, DemoResult& result, std::string& error) {
    if (options.updateBytes < kSmallestUpdateBytes) {
        error = "the update must have at least " + std::to_string(kSmallestUpdateBytes) + " bytes";
        return false;
    }
    std::error_code code;
    // Normalised to an absolute path so every path in DemoResult is absolute.
    const fs::path out = fs::absolute(options.outFolder, code).lexically_normal();
    if (code || !PrepareOutFolder(out, error)) {
        // PrepareOutFolder sets its own message; this fallback covers a failure of fs::absolute
        // alone.
        if (error.empty()) {
            error = "cannot use " + options.outFolder;
        }
        return false;
    }
    result.card = (out / "card").string();
    result.image = (out / "image").string();
    result.catalog = (out / "catalog").string();
    fs::create_directories(result.catalog, code);
    if (code) {
        error = "cannot create " + result.catalog;
        return false;
    }
    // The order matters: WriteArchives reads the image back from disk, so the image is written
    // first; || stops at the first step that fails, with error set by that step.
    if (!WritePlannedFiles(result.card, CardFiles(options.updateBytes), error) ||
        !WritePlannedFiles(result.image, ImageFiles(options.updateBytes), error) ||
        !WriteArchives(result.image, result.catalog, options.badCrc, error) ||
        !WriteCatalog(result.catalog, error)) {
        return false;
    }
    result.archiveBytes = 0;
    // Sums the files the catalog lists: the three volumes and the single archive.
    for (const std::string& name : UpdateFileNames()) {
        result.archiveBytes += fs::file_size(fs::path(result.catalog) / name, code);
    }
    return true;
}

bool ParseUpdateSize(const std::string& text, uint64_t& bytes) {
    if (text == "small") {
        bytes = kSmallUpdateBytes;
        return true;
    }
    if (text == "large") {
        bytes = kLargeUpdateBytes;
        return true;
    }
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    // At most 11 digits keeps stoull far from overflow; text with no leading digit, such as " 5",
    // fails here.
    if (digits == 0 || digits > 11) {
        return false;
    }
    const uint64_t value = std::stoull(text.substr(0, digits));
    const std::string suffix = text.substr(digits);
    int shift = 0;
    // The suffix must be exactly one letter, so "12KB" is refused.
    if (suffix == "K" || suffix == "k") {
        shift = 10;
    } else if (suffix == "M" || suffix == "m") {
        shift = 20;
    } else if (suffix == "G" || suffix == "g") {
        shift = 30;
    } else if (!suffix.empty()) {
        return false;
    }
    // Beyond this the generator would only fill the disk.
    constexpr uint64_t kLargestUpdateBytes = uint64_t{64} << 30;
    // Comparing with the limit shifted down avoids overflowing value << shift: "64G" passes, "65G"
    // fails, and 68719476736 with no suffix passes.
    if (value > (kLargestUpdateBytes >> shift)) {
        return false;
    }
    bytes = value << shift;
    return true;
}

}  // namespace demo
