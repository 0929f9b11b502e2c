#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One mounted card: a block device of a card reader, a USB stick or an SD
// slot, or encrypted media on one of them.
struct RemovableMount {
    std::string device;      // "/dev/sdb1"
    std::string mountPoint;  // "/media/user/CARD"
    std::string label{};     // the volume label, or empty
};

// Where the card survey reads the machine's state; tests point the folders at
// a fake tree.
struct BlockDeviceSources {
    std::string sysClassBlock = "/sys/class/block";
    std::string dev = "/dev";  // for /dev/mapper names and disk/by-label
    std::string mounts{};      // the text of /proc/self/mounts
    std::string swaps{};       // the text of /proc/swaps
};
BlockDeviceSources CurrentBlockDeviceSources();

// The cards among the mounts, in mount-point order. Listed: a disk the kernel
// calls removable, a disk on a USB bus, an SD card in an MMC slot
// (device/type "SD"), and device-mapper devices (encrypted media) built only
// on such disks. Never listed: any disk that holds /, /boot…, /home or /usr or
// swap, eMMC (type "MMC"), optical drives, loop, RAM and network block
// devices, FUSE and network mounts, and a mount whose device is gone.
std::vector<RemovableMount> SurveyRemovableMounts(const BlockDeviceSources& sources);

// Reads a mount table (the format of /proc/self/mounts) and keeps the
// mounts whose disk `isRemovableDisk` accepts, in mount-point order.
// Escaped characters in mount points ("\040" for a blank) are decoded.
std::vector<RemovableMount> ParseRemovableMounts(
    std::string_view mountTable, bool (*isRemovableDisk)(const std::string& device));

// Gives the removable mounts of this machine drive letters from D: on (letters
// already mapped, such as those from QUORVA_DRIVES, are skipped).
void MapRemovableDrives();

// Brings the drive letters up to date with the mounts: a new card gets the
// next free letter, and a letter whose card is no longer mounted is dropped
// (so an unmounted card's empty folder does not pass for a card with the size
// of the disk below it). Letters not given by the survey (QUORVA_DRIVES) stay.
void RefreshRemovableDrives();

// The volume label of the card mounted at a drive's folder, or empty.
std::string RemovableDriveLabel(const std::string& linuxFolder);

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
