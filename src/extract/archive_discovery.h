#pragma once

#include <string>
#include <vector>

#include "app/app_folders.h"

class MessageBoxService;
struct WizardState;

// One archive of a user package, extracted to the DestDir entry of the same index.
struct tagWorkListItem {
    int kind = 0;  // 0 = single archive, 1 = volume set
    std::string
        archiveName;  // relative to the package's folder: the file found, or base + ".part1.RAR"
    std::string displayName;  // the file found, or base + ".RAR"
};

using WorkList = std::vector<tagWorkListItem>;

enum class DiscoveryResult { Found, NoValidArchive, RenameFailed };

// The downloaded package: the volume set's first volume (upper case, as
// derived from the set entry) and display name, and the single archive's name
// as found on disk; all three relative to DownloadFolder.
struct DownloadedPackage {
    std::string firstVolume;
    std::string setDisplayName;
    std::string singleArchive;
};

// The upper-cased base name of the downloaded set (the text before
// ".PART1.RAR" of the last SrcFileNames entry holding ".part1.rar"); empty
// when SrcFileNames does not name exactly two archives with such an entry.
std::string DownloadedSetBaseName(const WizardState& state);

// Finds the downloaded volume set (volumes 1 to 3 present) and the single
// archive in DownloadFolder, renaming files whose names carry characters in
// front of the base name. A failed rename shows its box and ends the search.
DiscoveryResult FindDownloadedPackage(const WizardState& state, MessageBoxService& boxes,
                                      DownloadedPackage& package);

// The user package's work list, one item per SrcFileNames entry, from the
// first of UserPackageFolders that holds the whole package; `folder`
// receives that folder (Windows form, trailing backslash).
DiscoveryResult BuildWorkList(const WizardState& state, MessageBoxService& boxes, WorkList& list,
                              std::string& folder);
