#include "card/map_identification.h"

#include <vector>

#include "card/map_file_names.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace {

// FailReason values for page 5.
constexpr int kFailReasonNoEntries = 3;
constexpr int kFailReasonMapsFound = 4;

// The program's path buffers hold 260 UTF-16 characters with the final zero,
// as Windows' MAX_PATH; a longer folder path could not be used anyway.
constexpr size_t kMaxPath = 260;

constexpr std::string_view kExtraPoiMarker = "QVAEXTRAPOI";

size_t Utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            ++units;  // ASCII or the lead byte of a character
        }
        if (byte >= 0xF0) {
            ++units;  // four-byte characters take a surrogate pair
        }
    }
    return units;
}

bool IsDots(const std::string& name) {
    return name == "." || name == "..";
}

bool IsLink(const platform::FindData& entry) {
    return (entry.attributes & platform::kAttributeReparsePoint) != 0;
}

// Model code and map date from the files of a Maps folder; each kind that is
// present overrides the one before it.
void ReadMapFiles(WizardState& state, const std::string& folder, const std::string& mapsName) {
    for (const MapFileKind& kind : MapFileKinds()) {
        std::vector<platform::FindData> matches;
        platform::FindFiles(folder + "\\" + mapsName + "\\" + kind.pattern, matches);
        if (matches.empty()) {
            continue;
        }
        state.ModelCode = kind.modelCode;
        state.CardMapDate = MapDateFromName(matches.front().name, kind.firstDatePiece);
    }
}

// Notes an extra POI file in a Save folder; the last one listed wins.
void ReadSaveFolder(WizardState& state, const std::string& folder, const std::string& saveName,
                    MapDataResult& result) {
    std::vector<platform::FindData> matches;
    platform::FindFiles(folder + "\\" + saveName + "\\*.dat", matches);
    for (const platform::FindData& match : matches) {
        std::string upper = ToUpperAscii(match.name);
        if (upper.find(kExtraPoiMarker) != std::string::npos) {
            result.ExtraPoiName = std::move(upper);
            state.ExtraPoiPresent = 1;
        }
    }
}

// Examines every entry of one folder. True when it holds a Maps folder;
// otherwise `subFolders` receives the folders to search next, in order.
bool ScanFolder(WizardState& state, const std::string& folder, MapDataResult& result,
                std::vector<std::string>& subFolders) {
    std::vector<platform::FindData> entries;
    platform::FindFiles(folder + "\\*.*", entries);
    if (entries.empty()) {
        state.FailReason = kFailReasonNoEntries;
        return false;
    }
    bool found = false;
    for (const platform::FindData& entry : entries) {
        if (!entry.IsDirectory()) {
            if (IsNavigationExecutableName(entry.name)) {
                state.NaviExeName = entry.name;
            }
            continue;
        }
        if (IsDots(entry.name)) {
            continue;
        }
        if (platform::EqualsIgnoreCase(entry.name, "Maps")) {
            ReadMapFiles(state, folder, entry.name);
            found = true;
            state.FailReason = kFailReasonMapsFound;
        } else if (platform::EqualsIgnoreCase(entry.name, "Save")) {
            ReadSaveFolder(state, folder, entry.name, result);
        }
        // A linked folder may lead back up the tree; only real folders are walked.
        if (!IsLink(entry)) {
            subFolders.push_back(entry.name);
        }
    }
    return found;
}

// Descriptor defaults and user-data path formats for the identified card.
void ApplyCardDefaults(WizardState& state, const MapDataResult& result) {
    state.UpdateType = "OBU";
    state.DestDir.clear();
    state.NaviSubFolder.clear();
    if (!result.RelativeFolder.empty()) {
        state.DestDir.push_back(result.RelativeFolder + "\\Maps\\");
        state.DestDir.push_back("\\");
        state.NaviSubFolder = result.RelativeFolder;
    } else {
        state.DestDir.push_back("\\Maps\\");
        state.DestDir.push_back("\\");
    }
    // Set for every card, so that a TR8 card seen earlier in the run does not
    // leave the flag on for another model.
    state.MoveTSTtabToUpLevel = (platform::EqualsIgnoreCase(state.ModelCode, "TR8") ||
                                 platform::EqualsIgnoreCase(state.ModelCode, "TR27"))
                                    ? 1
                                    : 0;
    state.MyPoiPathFormat = "%sSave\\QVAPOI17.dat";
    state.RecentPathFormat = "%sSave\\Recent17.dat";
    // Built from this search only, so nothing of an earlier card's file remains.
    state.ExtraPoiPathFormat = "%sSave\\" + result.ExtraPoiName;
}

}  // namespace

std::optional<UpdateJournalRecord> IdentifyInterruptedUpdate(WizardState& state,
                                                             MapDataResult& result) {
    std::optional<UpdateJournalRecord> record = ReadUpdateMarker(state.DriveRoot + "\\");
    if (!record) {
        return std::nullopt;
    }
    result.Found = true;
    result.RelativeFolder = record->naviFolder;
    ApplyCardDefaults(state, result);
    if (!record->modelCode.empty()) {
        state.ModelCode = record->modelCode;
    }
    if (record->cardMapDate != 0) {
        state.CardMapDate = record->cardMapDate;
    }
    state.NaviFolder = record->naviFolder;
    state.FailReason = kFailReasonMapsFound;
    return record;
}

MapDataResult IdentifyMapData(WizardState& state, std::string_view folderPath) {
    MapDataResult result;
    if (folderPath.empty()) {
        // No drive: searching "\*.*" would walk the whole system drive.
        state.FailReason = kFailReasonNoEntries;
        return result;
    }
    // Folders still to examine, the next one at the back. Taking from the back
    // and pushing sub-folders in reverse gives the pre-order of a recursive
    // search without letting a deep tree exhaust the call stack.
    std::vector<std::string> pending{std::string(folderPath)};
    std::string foundFolder;
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        std::vector<std::string> subFolders;
        if (ScanFolder(state, folder, result, subFolders)) {
            foundFolder = std::move(folder);
            result.Found = true;
            break;
        }
        for (auto it = subFolders.rbegin(); it != subFolders.rend(); ++it) {
            std::string child = folder + "\\" + *it;
            if (Utf16Length(child) < kMaxPath) {
                pending.push_back(std::move(child));
            }
        }
    }
    if (!result.Found) {
        return result;
    }
    const size_t colon = foundFolder.find(':');
    result.RelativeFolder =
        colon == std::string::npos ? foundFolder : foundFolder.substr(colon + 1);
    ApplyCardDefaults(state, result);
    return result;
}
