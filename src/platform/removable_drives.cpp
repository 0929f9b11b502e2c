/*
 * Finds mounted file systems that live on SD cards, card readers or USB sticks and gives them
 * drive letters. SurveyRemovableMounts reads the mount table and swap list held in a
 * BlockDeviceSources. It marks as system disks the base disks behind /, /home, /usr, /boot and
 * swap, then keeps each /dev mount whose file system type and every base disk pass the card tests,
 * with its udev label. BlockDevices answers those tests from sysfs and the dev folder in the
 * sources. The remaining functions turn the survey into drive-map entries and answer Windows drive
 * queries from the map.
 */
#include "platform/removable_drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/drive_map.h"

namespace platform {
namespace {

// Mount tables write some bytes of a path as a backslash and three digits read in base 8; "\134"
// becomes 1*64 + 3*8 + 4 = 92. Other backslashes are copied unchanged.
std::string DecodeMountField(std::string_view field) {
    std::string result;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
            result += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                        (field[i + 3] - '0'));
            i += 3;
        } else {
            result += field[i];
        }
    }
    return result;
}

// An unreadable file gives an empty line, which equals none of the values it is compared against.
std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

// Only the first two fields of each line are read, and only /dev devices count. The first line for
// a mount point wins, and sorting by mount point gives callers a stable order.
std::vector<RemovableMount> ParseRemovableMounts(
    std::string_view mountTable, bool (*isRemovableDisk)(const std::string& device)) {
    std::vector<RemovableMount> mounts;
    std::istringstream lines{std::string(mountTable)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        if (!(fields >> device >> mountPoint)) {
            continue;
        }
        if (device.rfind("/dev/", 0) != 0) {
            continue;
        }
        mountPoint = DecodeMountField(mountPoint);
        const bool seen = std::any_of(mounts.begin(), mounts.end(), [&](const RemovableMount& m) {
            return m.mountPoint == mountPoint;
        });
        if (!seen && isRemovableDisk(device)) {
            mounts.push_back(RemovableMount{device, mountPoint});
        }
    }
    std::sort(mounts.begin(), mounts.end(), [](const RemovableMount& a, const RemovableMount& b) {
        return a.mountPoint < b.mountPoint;
    });
    return mounts;
}

namespace {

namespace fs = std::filesystem;

// With no '/', npos + 1 wraps to 0 and the whole text is returned.
std::string FileName(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The machine's block devices as sysfs shows them.
class BlockDevices {
  public:
    // Keeps a reference, so the sources must outlive the object, as they do in
    // SurveyRemovableMounts.
    explicit BlockDevices(const BlockDeviceSources& sources) : sources_(sources) {}

    // The kernel's name of a mounted device ("/dev/mapper/x" gives "dm-0");
    // empty when the device is gone.
    std::string NameOf(const std::string& device) const {
        std::string name = FileName(device);
        std::error_code error;
        // substr(4) drops "/dev", so the device is looked up under sources_.dev; canonical follows
        // links such as mapper names to the kernel name. If that fails, the plain file name is
        // tried.
        const fs::path resolved = fs::canonical(sources_.dev + device.substr(4), error);
        if (!error) {
            name = resolved.filename().string();
        }
        return fs::exists(Folder(name), error) ? name : std::string();
    }

    // The disk a device belongs to: itself, or the disk of a partition.
    std::string DiskOf(const std::string& name) const {
        std::error_code error;
        const fs::path folder = fs::canonical(Folder(name), error);
        if (error) {
            return name;
        }
        // A partition's sysfs folder lies inside its disk's folder, so sda1 gives sda.
        if (fs::exists(folder / "partition", error)) {
            return folder.parent_path().filename().string();
        }
        return name;
    }

    // The plain disks under a device: device-mapper devices are followed
    // through their slaves down to the disks they are built on.
    void BaseDisks(const std::string& name, std::set<std::string>& disks, int depth = 0) const {
        const std::string disk = DiskOf(name);
        // A dm device is followed through its slaves; past the depth limit the dm name itself is
        // recorded as a disk. An unreadable slaves folder adds nothing.
        if (!StartsWith(disk, "dm-") || depth > 8) {
            disks.insert(disk);
            return;
        }
        std::error_code error;
        for (const fs::directory_entry& slave :
             fs::directory_iterator(Folder(disk) + "/slaves", error)) {
            BaseDisks(slave.path().filename().string(), disks, depth + 1);
        }
    }

    // Whether a plain disk is a card, a card reader or a stick.
    bool IsCardDisk(const std::string& disk) const {
        // Loop, optical, RAM, network-block and RAID devices and floppies are refused by name
        // prefix before any sysfs file is read.
        for (const char* never : {"loop", "sr", "ram", "zram", "nbd", "md", "fd"}) {
            if (StartsWith(disk, never)) {
                return false;
            }
        }
        if (StartsWith(disk, "mmcblk")) {
            // An SD card in a slot; eMMC ("MMC") is the machine's own storage.
            return ReadFirstLine(Folder(disk) + "/device/type") == "SD";
        }
        // Otherwise the kernel's removable flag decides, and failing that a sysfs path that passes
        // through a USB bus.
        if (ReadFirstLine(Folder(disk) + "/removable") == "1") {
            return true;
        }
        // Card readers on USB often report a fixed disk.
        std::error_code error;
        return fs::canonical(Folder(disk), error).string().find("/usb") != std::string::npos;
    }

    // The label udev gives the device in /dev/disk/by-label, or empty.
    std::string LabelOf(const std::string& name) const {
        std::error_code error;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(sources_.dev + "/disk/by-label", error)) {
            // The first link whose target has the device's kernel name gives the label.
            const fs::path target = fs::canonical(entry.path(), error);
            if (!error && target.filename() == name) {
                return DecodeLabel(entry.path().filename().string());
            }
        }
        return std::string();
    }

  private:
    std::string Folder(const std::string& name) const {
        return sources_.sysClassBlock + "/" + name;
    }

    // udev writes unsafe bytes of a label as \xHH.
    static std::string DecodeLabel(const std::string& text) {
        std::string label;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
                std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
                // Example: "\x20" becomes stoi("20", 16) = 32.
                label += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                label += text[i];
            }
        }
        return label;
    }

    const BlockDeviceSources& sources_;
};

struct MountLine {
    std::string device;
    std::string mountPoint;
    std::string type;
};

std::vector<MountLine> ReadMountLines(const std::string& table) {
    std::vector<MountLine> lines;
    std::istringstream input(table);
    std::string line;
    while (std::getline(input, line)) {
        std::istringstream fields(line);
        MountLine mount;
        // Lines with fewer than three fields are dropped.
        if (fields >> mount.device >> mount.mountPoint >> mount.type) {
            mount.mountPoint = DecodeMountField(mount.mountPoint);
            lines.push_back(mount);
        }
    }
    return lines;
}

bool IsSystemMountPoint(const std::string& mountPoint) {
    // The prefix test also takes "/boot/efi" and other folders below /boot.
    return mountPoint == "/" || mountPoint == "/home" || mountPoint == "/usr" ||
           StartsWith(mountPoint, "/boot");
}

// FUSE file systems (sshfs and the like) and network ones are never cards;
// "fuseblk" is a block device mounted through FUSE (exFAT, NTFS) and counts.
bool IsCardFileSystem(const std::string& type) {
    if (type == "fuse" || StartsWith(type, "fuse.")) {
        return false;
    }
    for (const char* never : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "squashfs", "iso9660",
                              "udf", "overlay", "tmpfs"}) {
        if (type == never) {
            return false;
        }
    }
    return true;
}

}  // namespace

BlockDeviceSources CurrentBlockDeviceSources() {
    BlockDeviceSources sources;
    const auto read = [](const char* path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // A file that cannot be read leaves its text empty.
    sources.mounts = read("/proc/self/mounts");
    sources.swaps = read("/proc/swaps");
    return sources;
}

std::vector<RemovableMount> SurveyRemovableMounts(const BlockDeviceSources& sources) {
    const BlockDevices devices(sources);
    const std::vector<MountLine> lines = ReadMountLines(sources.mounts);
    // The disks of the system itself: whatever holds its folders or swap.
    std::set<std::string> systemDisks;
    // System disks are gathered from every line first, so a card is refused even when its mount
    // line comes before the system's.
    for (const MountLine& line : lines) {
        if (IsSystemMountPoint(line.mountPoint) && StartsWith(line.device, "/dev/")) {
            if (const std::string name = devices.NameOf(line.device); !name.empty()) {
                devices.BaseDisks(name, systemDisks);
            }
        }
    }
    std::istringstream swaps(sources.swaps);
    std::string swapLine;
    while (std::getline(swaps, swapLine)) {
        // The device is the first field up to a blank; the header line of /proc/swaps does not
        // start with /dev/ and is skipped.
        const std::string device = swapLine.substr(0, swapLine.find_first_of(" \t"));
        if (StartsWith(device, "/dev/")) {
            if (const std::string name = devices.NameOf(device); !name.empty()) {
                devices.BaseDisks(name, systemDisks);
            }
        }
    }
    std::vector<RemovableMount> mounts;
    for (const MountLine& line : lines) {
        if (!StartsWith(line.device, "/dev/") || !IsCardFileSystem(line.type) ||
            IsSystemMountPoint(line.mountPoint)) {
            continue;
        }
        const std::string name = devices.NameOf(line.device);
        if (name.empty()) {
            continue;  // the device is gone; its folder may have stayed behind
        }
        std::set<std::string> disks;
        devices.BaseDisks(name, disks);
        // Every base disk must be a card and none a system disk, so a mapped device spread over a
        // card and the system disk is refused; a device with no base disks is refused too.
        const bool card =
            !disks.empty() && std::all_of(disks.begin(), disks.end(), [&](const std::string& disk) {
                return systemDisks.count(disk) == 0 && devices.IsCardDisk(disk);
            });
        // A mount point listed twice keeps its first card entry.
        const bool seen = std::any_of(mounts.begin(), mounts.end(), [&](const RemovableMount& m) {
            return m.mountPoint == line.mountPoint;
        });
        if (card && !seen) {
            // The label is looked up by kernel name, because the by-label links resolve to it.
            mounts.push_back(RemovableMount{line.device, line.mountPoint, devices.LabelOf(name)});
        }
    }
    std::sort(mounts.begin(), mounts.end(), [](const RemovableMount& a, const RemovableMount& b) {
        return a.mountPoint < b.mountPoint;
    });
    return mounts;
}

// Letters are handed out from D upward in mount-point order, skipping any already mapped; Z is
// never given, so Y is the last letter, and mounts beyond it stay unmapped.
void MapRemovableDrives() {
    char letter = 'D';
    for (const RemovableMount& mount : SurveyRemovableMounts(CurrentBlockDeviceSources())) {
        while (letter < 'Z' && FindDrive(letter)) {
            ++letter;
        }
        if (letter >= 'Z') {
            break;
        }
        SetDrive(letter, mount.mountPoint, DriveKind::Removable, true);
        ++letter;
    }
}

void RefreshRemovableDrives() {
    const std::vector<RemovableMount> mounts = SurveyRemovableMounts(CurrentBlockDeviceSources());
    // Drives mapped from the mount table but no longer listed lose their letter; drives mapped
    // another way are left alone.
    for (const DriveMapping& drive : MappedDrives()) {
        if (!drive.fromMountTable) {
            continue;
        }
        const bool mounted =
            std::any_of(mounts.begin(), mounts.end(),
                        [&](const RemovableMount& m) { return m.mountPoint == drive.folder; });
        if (!mounted) {
            RemoveDrive(drive.letter);
        }
    }
    for (const RemovableMount& mount : mounts) {
        bool known = false;
        // A mount whose folder a drive already has keeps that drive and its letter.
        for (const DriveMapping& drive : MappedDrives()) {
            known = known || drive.folder == mount.mountPoint;
        }
        if (known) {
            continue;
        }
        char letter = 'D';
        while (letter < 'Z' && FindDrive(letter)) {
            ++letter;
        }
        // With no free letter left, the remaining mounts are skipped.
        if (letter >= 'Z') {
            return;
        }
        SetDrive(letter, mount.mountPoint, DriveKind::Removable, true);
    }
}

// Runs a full survey on each call; empty when no card mount has this folder or its device has no
// label.
std::string RemovableDriveLabel(const std::string& linuxFolder) {
    for (const RemovableMount& mount : SurveyRemovableMounts(CurrentBlockDeviceSources())) {
        if (mount.mountPoint == linuxFolder) {
            return mount.label;
        }
    }
    return std::string();
}

uint32_t GetDriveType(std::string_view root) {
    if (root.empty()) {
        return kDriveNoRootDir;
    }
    const auto drive = FindDrive(root.front());
    // The root must start with a mapped letter followed by ':'; anything else, an unmapped letter
    // included, answers kDriveNoRootDir.
    if (!drive || root.size() < 2 || root[1] != ':') {
        return kDriveNoRootDir;
    }
    return drive->kind == DriveKind::Removable ? kDriveRemovable : kDriveFixed;
}

uint32_t GetLogicalDriveStrings(uint32_t bufferLength, char* buffer) {
    std::string strings;
    for (const DriveMapping& mapping : MappedDrives()) {
        strings += mapping.letter;
        strings += ":\\";
        strings += '\0';
    }
    const auto needed = static_cast<uint32_t>(strings.size());
    // Each drive adds four characters (letter, colon, backslash, NUL), and one final NUL ends the
    // list. With two drives, 8 is returned and the buffer must hold 9. The size is returned even
    // when the buffer is null or too small, so callers can ask for it first.
    if (buffer != nullptr && needed + 1 <= bufferLength) {
        std::memcpy(buffer, strings.data(), strings.size());
        buffer[strings.size()] = '\0';
    }
    return needed;
}

}  // namespace platform
