/*
 * Locates the archives of an update package on disk before extraction. FindDownloadedPackage looks
 * in the download folder for volumes 1 to 3 of the set named by DownloadedSetBaseName and for the
 * single archive. BuildWorkList tries each user package folder in turn through BuildWorkListIn
 * until one holds an item for every SrcFileNames entry. Both compare names as upper-case ASCII
 * substrings, and both rename a volume whose name has characters in front of the base name; a
 * failed rename shows a box and ends the search with RenameFailed.
 */
#include "extract/archive_discovery.h"

#include <array>

#include "app/message_box.h"
#include "app/strings.h"
#include "app/wizard_state.h"
#include "extract/ascii_text.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

// Files (not folders) of `pattern`, as the platform enumerates them.
std::vector<std::string> ArchiveFiles(const std::string& pattern) {
    std::vector<platform::FindData> entries;
    std::vector<std::string> names;
    // A folder that cannot be enumerated counts as holding no archives.
    if (platform::FindFiles(pattern, entries) != platform::kErrorSuccess) {
        return names;
    }
    for (const platform::FindData& entry : entries) {
        if (!entry.IsDirectory()) {
            names.push_back(entry.name);
        }
    }
    return names;
}

// Drops the `prefixLength` characters in front of the base name from a file
// in `folder`. On failure the user sees the system's reason and the path.
bool RenameWithoutPrefix(const std::string& folder, const std::string& name, size_t prefixLength,
                         MessageBoxService& boxes) {
    const std::string oldPath = folder + name;
    // UpperAscii keeps the byte length, so a position found in the upper-cased name cuts the real
    // name at the same byte: "x_MAP.part2.rar" with prefixLength 2 becomes "MAP.part2.rar".
    const std::string newPath = folder + name.substr(prefixLength);
    const uint32_t error = platform::MoveFile(oldPath, newPath);
    if (error == platform::kErrorSuccess) {
        return true;
    }
    boxes.Show(FillTemplate("%s\nFile:\"%s\"", {platform::FormatMessageText(error), oldPath}),
               kProductTitle, BoxIcon::Information, BoxButtons::Ok);
    return false;
}

}  // namespace

std::string DownloadedSetBaseName(const WizardState& state) {
    if (state.SrcFileNames.size() != 2) {
        return std::string();
    }
    std::string setEntry;
    for (const std::string& entry : state.SrcFileNames) {
        // This test matches only a lower-case ".part1.rar", while the base is cut from the
        // upper-cased copy: "Map.part1.rar" gives "MAP". With no matching entry, setEntry stays
        // empty and so does the result.
        if (entry.find(".part1.rar") != std::string::npos) {
            setEntry = entry;
        }
    }
    const std::string upper = UpperAscii(setEntry);
    const size_t marker = upper.find(".PART1.RAR");
    return marker == std::string::npos ? std::string() : upper.substr(0, marker);
}

DiscoveryResult FindDownloadedPackage(const WizardState& state, MessageBoxService& boxes,
                                      DownloadedPackage& package) {
    package = DownloadedPackage{};
    const std::string base = DownloadedSetBaseName(state);
    if (base.empty()) {
        return DiscoveryResult::NoValidArchive;
    }
    // TR27: the package executable has already been extracted here, and its
    // shortened name is what the single archive's name holds.
    const bool tr27 = state.ModelCode == "TR27";
    const std::string folder = DownloadFolder(state);
    bool singleFound = false;
    std::array<bool, 4> seen{};
    for (const std::string& name : ArchiveFiles(folder + "*.rar")) {
        const std::string upperName = UpperAscii(name);
        const bool isVolume = upperName.find(".PART") != std::string::npos;
        // upperName is not updated after a rename, so the second SrcFileNames entry would find the
        // same prefix again; this flag keeps the move of the old name to once per file.
        bool renamed = false;
        for (const std::string& entry : state.SrcFileNames) {
            // An entry holding ".part1.rar" cannot match a name without ".PART", so outside TR27
            // only the single archive's entry can match here.
            if (!isVolume) {
                const std::string wanted = UpperAscii(tr27 ? state.UpdateExeName : entry);
                if (upperName.find(wanted) != std::string::npos) {
                    package.singleArchive = name;
                    singleFound = true;
                    break;
                }
                continue;
            }
            const size_t position = upperName.find(base);
            if (position == std::string::npos) {
                continue;
            }
            if (!renamed && position > 0) {
                if (!RenameWithoutPrefix(folder, name, position, boxes)) {
                    return DiscoveryResult::RenameFailed;
                }
                renamed = true;
            }
            const std::string tail = upperName.substr(position);
            // Marks the lowest volume number not yet seen whose ".PARTk" the name holds:
            // "MAP.PART2.RAR" fails k = 1 and sets seen[2]. Volume 1 also gives the display name,
            // so "MAP.PART1.RAR" gives "MAP.rar".
            for (int k = 1; k <= 3; ++k) {
                if (seen[k] || tail.find(".PART" + std::to_string(k)) == std::string::npos) {
                    continue;
                }
                seen[k] = true;
                if (k == 1) {
                    package.firstVolume = tail;
                    package.setDisplayName = tail.substr(0, tail.find(".PART1")) + ".rar";
                }
                break;
            }
        }
        if (singleFound && seen[1] && seen[2] && seen[3]) {
            break;
        }
    }
    if (!singleFound || !seen[1] || !seen[2] || !seen[3] || package.singleArchive.empty() ||
        package.firstVolume.empty()) {
        package = DownloadedPackage{};
        return DiscoveryResult::NoValidArchive;
    }
    return DiscoveryResult::Found;
}

namespace {

DiscoveryResult BuildWorkListIn(const WizardState& state, const std::string& folder,
                                MessageBoxService& boxes, WorkList& list) {
    // Each entry rescans the folder, so a volume renamed for one entry is seen under its new name
    // by the next.
    list.clear();
    for (const std::string& entry : state.SrcFileNames) {
        const std::string upperEntry = UpperAscii(entry);
        const size_t marker = upperEntry.find(".PART1.RAR");
        const std::string base =
            marker == std::string::npos ? std::string() : upperEntry.substr(0, marker);
        for (const std::string& name : ArchiveFiles(folder + "*.rar")) {
            const std::string upperName = UpperAscii(name);
            if (upperName.find(".PART") == std::string::npos) {
                if (upperName.find(upperEntry) != std::string::npos) {
                    list.push_back({0, name, name});
                }
                continue;
            }
            if (base.empty()) {
                continue;
            }
            const size_t position = upperName.find(base);
            if (position == std::string::npos) {
                continue;
            }
            if (position > 0 && !RenameWithoutPrefix(folder, name, position, boxes)) {
                return DiscoveryResult::RenameFailed;
            }
            bool listed = false;
            // One kind-1 item stands for the whole volume set, and any volume of the base adds it
            // once: base "MAP" gives archive "MAP.part1.RAR", shown as "MAP.RAR".
            for (const tagWorkListItem& item : list) {
                listed = listed || (item.kind == 1 && item.displayName.rfind(base, 0) == 0);
            }
            if (!listed) {
                list.push_back({1, base + ".part1.RAR", base + ".RAR"});
            }
        }
    }
    // Every matching single archive adds its own item, so two matching files for one entry also
    // make the counts differ.
    return list.size() == state.SrcFileNames.size() ? DiscoveryResult::Found
                                                    : DiscoveryResult::NoValidArchive;
}

}  // namespace

DiscoveryResult BuildWorkList(const WizardState& state, MessageBoxService& boxes, WorkList& list,
                              std::string& folder) {
    // folder stays empty unless a candidate gives Found; on failure, list keeps the last
    // candidate's items.
    folder.clear();
    for (const std::string& candidate : UserPackageFolders(state)) {
        const DiscoveryResult result = BuildWorkListIn(state, candidate, boxes, list);
        if (result == DiscoveryResult::Found) {
            folder = candidate;
        }
        // RenameFailed ends the search at once; only NoValidArchive moves on to the next
        // candidate.
        if (result != DiscoveryResult::NoValidArchive) {
            return result;
        }
    }
    return DiscoveryResult::NoValidArchive;
}
