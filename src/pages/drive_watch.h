#pragma once

#include <vector>

#include "card/drive_survey.h"

// Whether the card page would list a removable drive now. The drive letters
// are brought up to date with the mounts first, so a card put in while the
// insert-card page is open is seen, and one taken out is gone.
bool RemovableDriveAvailable();

// The card page's list as it would be now, the drive letters brought up to
// date with the mounts first.
std::vector<tagDrvInfo> CurrentDrives();

// Whether two lists show the same drives with the same labels.
bool SameDriveLabels(const std::vector<tagDrvInfo>& a, const std::vector<tagDrvInfo>& b);
