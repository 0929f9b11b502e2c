/*
 * Answers questions about removable drives. Each query refreshes the platform's drive list before
 * surveying, so the answers follow the current mounts.
 */
#include "pages/drive_watch.h"

#include "card/drive_survey.h"
#include "platform/removable_drives.h"

bool RemovableDriveAvailable() {
    platform::RefreshRemovableDrives();
    return !SurveyDrives().empty();
}

std::vector<tagDrvInfo> CurrentDrives() {
    platform::RefreshRemovableDrives();
    return SurveyDrives();
}

// Drives are compared pairwise in list order by label only, so the same drives in a different
// order count as different.
bool SameDriveLabels(const std::vector<tagDrvInfo>& a, const std::vector<tagDrvInfo>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Label != b[i].Label) {
            return false;
        }
    }
    return true;
}
