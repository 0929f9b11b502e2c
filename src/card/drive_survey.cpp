/*
 * Lists the removable drives, turns a chosen line back into its drive root and runs the card
 * page's Next. SurveyDrives walks the platform's drive list and keeps the removable drives whose
 * size can be read, each labelled by FormatDriveLabel; DriveRootFromLabel recovers the "E:" part
 * from such a label. CardPageNext clears the card items, tests the card by creating and removing a
 * folder, then runs the version query and turns its outcome and upgrade flag into the next page.
 */
#include "card/drive_survey.h"

#include <cstdio>

#include "app/page_table.h"
#include "app/strings.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/removable_drives.h"
#include "platform/win_error.h"

namespace {
constexpr uint32_t kDriveStringsBuffer = 256;
}

std::string FormatDriveLabel(const std::string& driveName, uint64_t totalBytes,
                             const std::string& volumeLabel) {
    // Whole MiB first, then times 1/1024: 8,010,072,064 bytes is 7639 MiB, which prints as 7.46.
    const auto mebibytes = static_cast<uint32_t>(totalBytes >> 20);
    const double gigabytes = mebibytes * 0.0009765625;
    char number[32];
    std::snprintf(number, sizeof number, "%.02f", gigabytes);
    // The volume label tells apart two cards of one size.
    const std::string kind =
        volumeLabel.empty() ? std::string(LoadString(IDS_REMOVABLE_STORAGE))
                            : std::string(LoadString(IDS_REMOVABLE_STORAGE)) + "：" + volumeLabel;
    return driveName + "\\ [" + kind + "]    " + LoadString(IDS_CARD_CAPACITY) + " " + number +
           "Gb";
}

std::vector<tagDrvInfo> SurveyDrives() {
    std::vector<tagDrvInfo> drives;
    char buffer[kDriveStringsBuffer] = {};
    const uint32_t needed = platform::GetLogicalDriveStrings(kDriveStringsBuffer, buffer);
    // A count larger than the buffer means the list did not fit, so no drive is read.
    if (needed > kDriveStringsBuffer) {
        return drives;
    }
    size_t position = 0;
    // The buffer holds names such as "C:\" each ended by a zero, with one more zero ending the
    // list.
    while (position < needed && buffer[position] != '\0') {
        const std::string rest(buffer + position);
        const size_t colon = rest.find(':');
        if (colon == std::string::npos) {
            break;
        }
        const std::string name = rest.substr(0, colon + 1);
        if (platform::GetDriveType(name + "\\") == platform::kDriveRemovable) {
            platform::DiskSpace space;
            if (platform::GetDiskFreeSpace(name + "\\", space) == platform::kErrorSuccess) {
                const std::optional<platform::DriveMapping> drive = platform::FindDrive(name[0]);
                const std::string label =
                    drive ? platform::RemovableDriveLabel(drive->folder) : std::string();
                // Tag keeps the name's offset in the buffer, such as 4 for the second drive.
                drives.push_back(tagDrvInfo{FormatDriveLabel(name, space.totalBytes, label),
                                            static_cast<int32_t>(position)});
            }
        }
        // Skips the ':', the backslash and the zero: for "C:\" the colon is at 1, so the next name
        // starts 4 further on.
        position += colon + 3;
    }
    return drives;
}

std::string DriveRootFromLabel(const std::string& label) {
    return label.substr(0, label.find('\\'));
}

void ResetCardItems(WizardState& state) {
    state.DriveRoot.clear();
    state.ModelCode.clear();
    state.SelectedDriveText.clear();
    state.ProductId.clear();
    state.NaviFolder.clear();
    state.NaviExeName.clear();
    state.ToolVersion.clear();
    state.CardMapDate = 0;
}

uint32_t CardWriteError(const std::string& driveRoot) {
    // A leftover of that name is removed first, whether folder or file, so that a remnant of an
    // earlier test does not make the creation fail.
    const std::string path = driveRoot + "\\.qvaTestDir";
    if (platform::RemoveFolder(path) != platform::kErrorSuccess) {
        platform::DeleteFile(path);
    }
    // Only the creation's error is answered; the result of the final removal is ignored.
    if (const uint32_t error = platform::CreateFolder(path); error != platform::kErrorSuccess) {
        return error;
    }
    platform::RemoveFolder(path);
    return platform::kErrorSuccess;
}

bool CardIsWritable(const std::string& driveRoot) {
    return CardWriteError(driveRoot) == platform::kErrorSuccess;
}

int CardWriteFailReason(uint32_t writeError) {
    return writeError == platform::kErrorAccessDenied ? kFailReasonNoPermission
                                                      : kFailReasonReadOnly;
}

std::optional<uint32_t> CardPageNext(WizardState& state, const std::vector<tagDrvInfo>& drives,
                                     int checkedIndex,
                                     const std::function<QueryOutcome(int& upgradeFlag)>& query) {
    // Items are reset and ToolVersion reloaded before the index is checked, so an out-of-range
    // index keeps the page open with the card items empty.
    ResetCardItems(state);
    state.ToolVersion = LoadString(IDS_TOOL_VERSION);
    if (checkedIndex < 0 || static_cast<size_t>(checkedIndex) >= drives.size()) {
        return std::nullopt;
    }
    const tagDrvInfo& chosen = drives[static_cast<size_t>(checkedIndex)];
    state.DriveRoot = DriveRootFromLabel(chosen.Label);
    state.SelectedDriveText = chosen.Label;
    // A label with nothing before its first backslash gives an empty root, and the page stays
    // open.
    if (state.DriveRoot.empty()) {
        return std::nullopt;
    }
    // A card that cannot be written goes to page 5 before any query is made.
    if (const uint32_t error = CardWriteError(state.DriveRoot); error != platform::kErrorSuccess) {
        state.FailReason = CardWriteFailReason(error);
        return MakeResult(5, kControlOk);
    }
    int upgradeFlag = 0;
    // RequestFailed keeps the page open; Failed goes to page 5 without FailReason being set here.
    switch (query(upgradeFlag)) {
        case QueryOutcome::RequestFailed:
            return std::nullopt;
        case QueryOutcome::Failed:
            return MakeResult(5, kControlOk);
        case QueryOutcome::Succeeded:
            break;
    }
    if (upgradeFlag == 1 || upgradeFlag == 3) {
        return MakeResult(6, kControlOk);
    }
    if (upgradeFlag == 2) {
        return MakeResult(14, kControlOk);
    }
    // Reached for any flag but 1, 2 and 3, such as a flag of 0 left as it was before the query.
    state.FailReason = 5;
    return MakeResult(5, kControlOk);
}
