#include "install/card_space_check.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "app/strings.h"
#include "install/copy_script.h"
#include "install/text_fill.h"
#include "install/walk_rules.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

bool IsImageFile(const std::string& path) {
    const uint32_t attributes = platform::GetFileAttributes(path);
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kAttributeDirectory) == 0;
}

// Walks the card as the delete line would, and on into the folders it
// spares, to find the files the image replaces. `deleting` is false below a
// folder the delete walk does not enter.
void MeasureFolder(const CXCopyUtility& engine, const std::string& cardFolder,
                   const std::string& imageFolder, const std::string& naviFolder, bool deleting,
                   CardSpace& space) {
    std::vector<platform::FindData> entries;
    platform::FindFiles(JoinWalkPath(cardFolder, "*.*"), entries);
    for (const platform::FindData& entry : entries) {
        const std::string path = JoinWalkPath(cardFolder, entry.name);
        const std::string imagePath = JoinWalkPath(imageFolder, entry.name);
        if (entry.IsDirectory()) {
            if (entry.name == "." || entry.name == ".." ||
                (entry.attributes & platform::kAttributeReparsePoint) != 0) {
                continue;
            }
            const bool entered = deleting && WalkEntersFolder(engine, entry.name, true);
            MeasureFolder(engine, path, imagePath, naviFolder, entered, space);
            continue;
        }
        if (deleting && WalkChoosesFile(engine, entry.name, false) &&
            DeleteWalkDeletesFile(path, naviFolder)) {
            space.removableBytes = SaturatingAdd(space.removableBytes, entry.size);
        } else if (IsImageFile(imagePath)) {
            space.replacedBytes = SaturatingAdd(space.replacedBytes, entry.size);
        }
    }
}

std::string WithThousands(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace

uint64_t AvailableBytes(const CardSpace& space) {
    return SaturatingAdd(SaturatingAdd(space.freeBytes, space.removableBytes), space.replacedBytes);
}

bool CardHoldsImage(const CardSpace& space) {
    return AvailableBytes(space) >= space.imageBytes;
}

CardSpace MeasureCardSpace(const CXCopyUtility& engine, const std::string& deleteFolder,
                           const std::string& source, const std::string& naviFolder,
                           uint64_t imageBytes) {
    CardSpace space;
    space.imageBytes = imageBytes;
    platform::DiskSpace disk;
    if (platform::GetDiskFreeSpace(deleteFolder, disk) == platform::kErrorSuccess) {
        space.freeBytes = disk.freeBytesAvailable;
    } else {
        // A card whose free space cannot be read is not refused for it; the
        // copy itself reports a full card.
        space.freeBytes = std::numeric_limits<uint64_t>::max();
    }
    MeasureFolder(engine, deleteFolder, source, naviFolder, true, space);
    return space;
}

std::string ByteSizeText(uint64_t bytes) {
    char megabytes[32];
    std::snprintf(megabytes, sizeof megabytes, "%.1f MB",
                  static_cast<double>(bytes) / (1024.0 * 1024.0));
    return WithThousands(bytes) + " 位元組 (" + megabytes + ")";
}

std::string CardTooSmallText(const CardSpace& space) {
    return FillTexts(LoadString(IDS_CARD_TOO_SMALL),
                     {ByteSizeText(space.imageBytes), ByteSizeText(AvailableBytes(space))});
}
