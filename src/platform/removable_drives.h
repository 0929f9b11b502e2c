#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One mounted block device that the kernel calls removable, or that hangs off
// a USB or MMC bus (card readers).
struct RemovableMount {
    std::string device;      // "/dev/sdb1"
    std::string mountPoint;  // "/media/user/CARD"
};

// Reads a mount table (the format of /proc/self/mounts) and keeps the
// mounts whose disk `isRemovableDisk` accepts, in mount-point order.
// Escaped characters in mount points ("\040" for a blank) are decoded.
std::vector<RemovableMount> ParseRemovableMounts(
    std::string_view mountTable, bool (*isRemovableDisk)(const std::string& device));

// Whether the block device (or the disk it is a partition of) is removable,
// according to /sys/class/block.
bool IsRemovableBlockDevice(const std::string& device);

// Gives the removable mounts of this machine drive letters from D: on (letters
// already mapped, such as those from QUORVA_DRIVES, are skipped).
void MapRemovableDrives();

// DRIVE_REMOVABLE (2), DRIVE_FIXED (3), or DRIVE_NO_ROOT_DIR (1) for a letter
// that is not mapped.
constexpr uint32_t kDriveNoRootDir = 1;
constexpr uint32_t kDriveRemovable = 2;
constexpr uint32_t kDriveFixed = 3;
uint32_t GetDriveType(std::string_view root);

// GetLogicalDriveStrings: "D:\", "E:\", … each followed by a zero character,
// with a final zero. Answers the length needed (without the final zero) and
// fills `buffer` only when it is large enough (bufferLength characters).
uint32_t GetLogicalDriveStrings(uint32_t bufferLength, char* buffer);

}  // namespace platform
