#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a drive letter behaves for the drive survey.
enum class DriveKind { Fixed, Removable };

struct DriveMapping {
    char letter = 'Z';   // upper case
    std::string folder;  // Linux folder the drive stands for, without a trailing '/'
    DriveKind kind = DriveKind::Fixed;
    // Given by the survey of mounted cards: dropped again when the card is
    // no longer mounted (other letters stay until they are removed).
    bool fromMountTable = false;
};

// The drive table stands in for the operating system's drive letters. Z: is
// always the Linux root unless a test maps it elsewhere. The table is process
// wide like the drives it imitates; every access is locked.
void SetDrive(char letter, const std::string& linuxFolder, DriveKind kind = DriveKind::Removable,
              bool fromMountTable = false);
void RemoveDrive(char letter);
// Forgets every drive except Z: = "/".
void ResetDrives();
std::optional<DriveMapping> FindDrive(char letter);
// All mapped drives in letter order.
std::vector<DriveMapping> MappedDrives();

// Reads "E:=/path/to/card;F:=/other" (the QUORVA_DRIVES format). Blanks
// around an entry are ignored; entries that do not have the form, or whose
// folder is not absolute, are skipped.
std::vector<DriveMapping> ParseDriveList(std::string_view text);
// Adds the drives named by QUORVA_DRIVES as removable drives.
void LoadDrivesFromEnvironment();

}  // namespace platform
