/*
 * Keeps a process-wide table from drive letters to Linux folders, built on first use by Table()
 * and locked by its mutex for every read and write. The letter is folded to upper case before each
 * look-up or change, so 'e' and 'E' are one entry. ParseDriveList only turns text into mappings.
 * LoadDrivesFromEnvironment stores them through SetDrive, so a later entry for a letter replaces
 * an earlier one.
 */
#include "platform/drive_map.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {
namespace {

struct DriveTable {
    std::mutex lock;
    // Z: starts with an empty folder, which is the form "/" takes once trailing slashes are
    // trimmed; ResetDrives rebuilds exactly this entry.
    std::map<char, DriveMapping> drives{{'Z', DriveMapping{'Z', "", DriveKind::Fixed}}};
};

DriveTable& Table() {
    static DriveTable table;
    return table;
}

// Strips every trailing '/': "/mnt/card//" becomes "/mnt/card" and "/" becomes "".
std::string TrimTrailingSlashes(std::string folder) {
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Spaces around an entry ("E:=/a; F:=/b") are not part of it.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

void SetDrive(char letter, const std::string& linuxFolder, DriveKind kind, bool fromMountTable) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // A letter outside A–Z is dropped without any report.
    if (upper < 'A' || upper > 'Z') {
        return;
    }
    DriveTable& table = Table();
    std::lock_guard guard(table.lock);
    table.drives[upper] =
        DriveMapping{upper, TrimTrailingSlashes(linuxFolder), kind, fromMountTable};
}

void RemoveDrive(char letter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    DriveTable& table = Table();
    std::lock_guard guard(table.lock);
    table.drives.erase(upper);
}

void ResetDrives() {
    DriveTable& table = Table();
    std::lock_guard guard(table.lock);
    table.drives.clear();
    table.drives['Z'] = DriveMapping{'Z', "", DriveKind::Fixed};
}

std::optional<DriveMapping> FindDrive(char letter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    DriveTable& table = Table();
    std::lock_guard guard(table.lock);
    auto it = table.drives.find(upper);
    if (it == table.drives.end()) {
        return std::nullopt;
    }
    // A copy is returned, so the caller keeps nothing that points into the locked table.
    return it->second;
}

std::vector<DriveMapping> MappedDrives() {
    DriveTable& table = Table();
    std::lock_guard guard(table.lock);
    std::vector<DriveMapping> result;
    for (const auto& [letter, mapping] : table.drives) {
        result.push_back(mapping);
    }
    return result;
}

std::vector<DriveMapping> ParseDriveList(std::string_view text) {
    std::vector<DriveMapping> result;
    size_t start = 0;
    // Using <= also visits the empty piece after a final ';', or the empty text itself, and the
    // form check then skips it; start finally reaches size()+1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view entry = TrimBlanks(text.substr(start, end - start));
        // A relative folder would move with the current folder; only absolute ones are drives.
        if (entry.size() >= 4 && IsAsciiLetter(entry[0]) && entry[1] == ':' && entry[2] == '=' &&
            entry[3] == '/') {
            const char letter =
                static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
            // substr(3) keeps the leading '/', so "E:=/" maps E: to the root, stored as an empty
            // folder.
            result.push_back(DriveMapping{letter, TrimTrailingSlashes(std::string(entry.substr(3))),
                                          DriveKind::Removable});
        }
        start = end + 1;
    }
    return result;
}

void LoadDrivesFromEnvironment() {
    const char* value = std::getenv("QUORVA_DRIVES");
    if (value == nullptr) {
        return;
    }
    for (const DriveMapping& mapping : ParseDriveList(value)) {
        SetDrive(mapping.letter, mapping.folder, mapping.kind);
    }
}

}  // namespace platform
