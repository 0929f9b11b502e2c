#pragma once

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

// A new backup folder "<base>\<backupId>\" below the first of the local, the
// all-users and the roaming application-data folders in which it can be
// created. Empty when none can hold it.
std::string CreateBackupFolder(const std::string& backupId);

// Copies each card file into the backup; failures (a file the card does not
// have) are ignored.
void BackupUserFiles(const std::vector<UserFileRow>& rows);

// Copies each backed-up file back onto the card, replacing what the update
// put there; failures are ignored. Answers how many files were put back.
int RestoreUserFiles(const std::vector<UserFileRow>& rows);
