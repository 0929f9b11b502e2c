#include "platform/removable_drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/drive_map.h"

namespace platform {
namespace {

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

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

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

bool IsRemovableBlockDevice(const std::string& device) {
    const std::string name = device.substr(device.find_last_of('/') + 1);
    if (name.empty()) {
        return false;
    }
    const std::string classPath = "/sys/class/block/" + name;
    char resolved[4096];
    const ssize_t length = readlink(classPath.c_str(), resolved, sizeof resolved - 1);
    std::string devicePath = length > 0 ? std::string(resolved, static_cast<size_t>(length)) : "";
    // A partition's removable flag lives on its disk, the folder above it.
    std::string diskFolder = classPath;
    struct stat info {};
    if (stat((classPath + "/partition").c_str(), &info) == 0) {
        diskFolder = classPath + "/..";
    }
    if (ReadFirstLine(diskFolder + "/removable") == "1") {
        return true;
    }
    // Card readers on USB or MMC often report a fixed disk.
    return devicePath.find("/usb") != std::string::npos ||
           devicePath.find("/mmc") != std::string::npos;
}

void MapRemovableDrives() {
    std::ifstream in("/proc/self/mounts");
    std::stringstream table;
    table << in.rdbuf();
    char letter = 'D';
    for (const RemovableMount& mount : ParseRemovableMounts(table.str(), IsRemovableBlockDevice)) {
        while (letter < 'Z' && FindDrive(letter)) {
            ++letter;
        }
        if (letter >= 'Z') {
            break;
        }
        SetDrive(letter, mount.mountPoint, DriveKind::Removable);
        ++letter;
    }
}

uint32_t GetDriveType(std::string_view root) {
    if (root.empty()) {
        return kDriveNoRootDir;
    }
    const auto drive = FindDrive(root.front());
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
    if (buffer != nullptr && needed + 1 <= bufferLength) {
        std::memcpy(buffer, strings.data(), strings.size());
        buffer[strings.size()] = '\0';
    }
    return needed;
}

}  // namespace platform
