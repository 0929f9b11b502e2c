#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/wizard_state.h"
#include "service/service_outcome.h"

// One listed drive of the card page.
struct tagDrvInfo {
    std::string Label;
    int32_t Tag = 0;  // position of the drive's name in the raw drive list
};

// "E:\ [卸除式存放裝置]    儲存卡容量: 7.46Gb": the total capacity in whole
// MiB divided by 1024, two decimals. A volume label goes inside the
// brackets: "E:\ [卸除式存放裝置：NAVI]    …".
std::string FormatDriveLabel(const std::string& driveName, uint64_t totalBytes,
                             const std::string& volumeLabel = std::string());

// The removable drives whose size can be read, in the platform's drive order.
// A drive list that needs more than 256 characters counts as no drive at all.
std::vector<tagDrvInfo> SurveyDrives();

// The drive a label names: the text before its first backslash ("E:").
std::string DriveRootFromLabel(const std::string& label);

// What the card page empties when it is built and again on Next.
void ResetCardItems(WizardState& state);

// Removes a leftover ".qvaTestDir" (folder or file), then creates and removes
// the folder. False when the card cannot be written.
bool CardIsWritable(const std::string& driveRoot);
// The same test, answering the error of the folder's creation (0 when the
// card can be written).
uint32_t CardWriteError(const std::string& driveRoot);

// FailReason of page 5 for a card that cannot be written: 1 ("卡片唯讀…",
// the lock switch) unless the system denied this user access (a card mounted
// for another user), which gets its own reason, as the lock switch would not
// help.
inline constexpr int kFailReasonReadOnly = 1;
inline constexpr int kFailReasonNoPermission = 6;
int CardWriteFailReason(uint32_t writeError);

// The card page's Next: the chosen line, the write test, the version query
// and the page that follows. No value: the page stays open.
// An UpgradeFlag other than 1, 2 or 3 leads to page 5 with FailReason 5
// (no usable update path), like an empty model list.
std::optional<uint32_t> CardPageNext(WizardState& state, const std::vector<tagDrvInfo>& drives,
                                     int checkedIndex,
                                     const std::function<QueryOutcome(int& upgradeFlag)>& query);
