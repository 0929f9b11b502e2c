#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/wizard_state.h"

// The user's own files on the card (POI, recent destinations, calibration
// and settings) and where each is kept in the backup folder while the card's
// navigation data is replaced.
struct UserFileRow {
    std::string cardFile;
    std::string backupFile;
    // The row's folders are made before its copy; rows 4 and 5 lie directly
    // in the backup folder.
    bool createFolders = true;
};

// The rows whose conditions hold, in table order, for the navigation data
// root on the card and a backup folder ending with a backslash:
//   1 the POI file (KeepMyPoi), 2 the recent destinations (KeepRecent),
//   3 the extra POI file (ExtraPoiPresent), 4 MGpsInfo.inf, 5 PGpsInfo.inf,
//   6-9 Psystem.inf, Sounds\SpeedCamera1.wav, CalibrationData.txt and
//   Save\.RouteAway beside the POI file's "SAVE\" folder.
// A path format without exactly one "%s" gives no row.
std::vector<UserFileRow> UserFileRows(const WizardState& state, const std::string& dataRoot,
                                      const std::string& backupFolder);

// The unit "VLKRA002" keeps its user files under lower-case names; the
// wizard state keeps the lower-case formats from then on.
void LowerCaseUserPathFormats(WizardState& state);

// The rows whose file the card holds now: these are saved and put back.
std::vector<UserFileRow> RowsWithCardFiles(const std::vector<UserFileRow>& rows);
// The total size of the rows' card files.
uint64_t CardFileBytes(const std::vector<UserFileRow>& rows);

// Why a file could not be saved or put back.
struct FileFailure {
    std::string file;  // the file that was to be written
    uint32_t error = 0;
    bool sizeDiffers = false;     // written, but the copy's size is not the original's
    bool contentDiffers = false;  // written, but read back it is not the original's bytes
};

class CardVolume;

// Copies `from` onto `to`, replacing it, making the missing folders first
// when asked, flushed and compared by content with the original.
std::optional<FileFailure> CopyChecked(const std::string& from, const std::string& to,
                                       bool makeFolders);

// Saves each row's card file into the backup and checks it; stops at the
// first that fails and answers it.
std::optional<FileFailure> BackupUserFiles(const std::vector<UserFileRow>& rows);

// Puts each saved file back onto the card, replacing what the update put
// there, making its folders, and checks it; goes on past a failure and
// answers the first. The card is checked before each file: once it is gone
// (or another stands in its place) nothing more is written. `placed`, when
// given, hears of each file once it is in place, before it is read back.
std::optional<FileFailure> RestoreUserFiles(
    const std::vector<UserFileRow>& rows, const CardVolume& card,
    const std::function<void(const std::string&)>& placed = nullptr);
