/*
 * Works out whether the image fits on the card once the update's deletions and replacements are
 * counted. SurveyCard reads the card's free space and walks the delete folder with SurveyWalk. For
 * each file, the walk decides whether the delete walk removes it, whether the image overwrites it,
 * and whether a user's file must be put back afterwards. It adds the cluster-rounded sizes into
 * CardSpace and lists the files it removes. AvailableBytes and CardHoldsImage then weigh free,
 * removable and replaced room against the image and put-back room, with every sum capped at the
 * largest uint64_t.
 */
#include "install/card_space_check.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "app/strings.h"
#include "install/card_file_system.h"
#include "install/copy_script.h"
#include "install/text_fill.h"
#include "install/walk_rules.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    // The sum is capped at the largest value instead of wrapping, so a free space set to the
    // maximum because it was unreadable keeps every comparison on the side of fitting.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

uint64_t RoomBeforeTheCopy(const CardSpace& space) {
    // The room the image can use: the free space now, plus what the delete walk frees, plus the
    // room already taken by files the image overwrites.
    return SaturatingAdd(SaturatingAdd(space.freeBytes, space.removableBytes), space.replacedBytes);
}

// The size of the image file at `path`; false when there is none.
bool ImageFileSize(const std::string& path, uint64_t& size) {
    const uint32_t attributes = platform::GetFileAttributes(path);
    if (attributes == platform::kInvalidFileAttributes ||
        (attributes & platform::kAttributeDirectory) != 0) {
        return false;
    }
    return platform::GetFileSize(path, size) == platform::kErrorSuccess;
}

struct SurveyWalk {
    // These references bind to SurveyCard's arguments and to its local survey, and the walk lives
    // only within that call.
    const CXCopyUtility& engine;
    const std::string& naviFolder;
    const std::set<std::string>& putBackFiles;
    CardSurvey& survey;
    uint64_t clusterBytes;

    // Walks the card as the delete line would, and on into the folders it
    // spares, to find the files the image replaces. `deleting` is false
    // below a folder the delete walk does not enter.
    void Folder(const std::string& cardFolder, const std::string& nativeFolder,
                const std::string& relativeFolder, const std::string& imageFolder, bool deleting) {
        std::vector<platform::FindData> entries;
        ListWalkEntries(cardFolder, entries);
        CardSpace& space = survey.space;
        for (const platform::FindData& entry : entries) {
            if (entry.name == "." || entry.name == "..") {
                continue;
            }
            const std::string path = JoinWalkPath(cardFolder, entry.name);
            const std::string nativePath = nativeFolder + "/" + entry.name;
            const std::string relative =
                relativeFolder.empty() ? entry.name : relativeFolder + "\\" + entry.name;
            const std::string imagePath = JoinWalkPath(imageFolder, entry.name);
            if (entry.IsDirectory()) {
                // Linked folders are not followed, so no part of the card is counted twice and the
                // walk cannot loop.
                if (IsLinkEntry(entry)) {
                    continue;
                }
                // A folder the delete walk skips is still walked, with deleting false, so files
                // the image overwrites there still count as replaced.
                const bool entered = deleting && WalkEntersFolder(engine, entry.name, true);
                Folder(path, nativePath, relative, imagePath, entered);
                continue;
            }
            // A link takes no room of its own.
            const uint64_t size = IsLinkEntry(entry) ? 0 : RoomOnCard(entry.size, clusterBytes);
            const bool removed = deleting && WalkChoosesFile(engine, entry.name, false) &&
                                 DeleteWalkDeletesFile(path, naviFolder);
            const bool putBack = putBackFiles.count(nativePath) != 0;
            uint64_t imageSize = 0;
            // A removed file that is not put back is not looked up in the image. Its room already
            // counts as removable, and counting it as replaced too would count it twice.
            const bool inImage = (!removed || putBack) && ImageFileSize(imagePath, imageSize);
            if (removed) {
                space.removableBytes = SaturatingAdd(space.removableBytes, size);
                if (!IsLinkEntry(entry)) {
                    // A removed link adds no room and is not listed.
                    survey.removed.push_back({path, relative, nativePath, size});
                }
            } else if (inImage) {
                space.replacedBytes = SaturatingAdd(space.replacedBytes, size);
            }
            // A user's file goes back over whatever the copy left at its
            // place: it needs what it is larger than the image's file there.
            if (putBack && (removed || inImage)) {
                // With 4096-byte clusters, a 9000-byte user file takes 12288. If the image's file
                // there is 5000 bytes (8192), putting the user's file back needs 4096 more. With
                // no image file there, all 12288 are needed.
                const uint64_t replaced = inImage ? RoomOnCard(imageSize, clusterBytes) : 0;
                if (size > replaced) {
                    space.putBackBytes = SaturatingAdd(space.putBackBytes, size - replaced);
                }
            }
        }
    }
};

std::string WithThousands(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: 1234567
        // becomes "1,234,567".
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace

uint64_t AvailableBytes(const CardSpace& space) {
    const uint64_t room = RoomBeforeTheCopy(space);
    // With free 100, removable 50, replaced 30 and put-back 20, 160 bytes are available.
    return room > space.putBackBytes ? room - space.putBackBytes : 0;
}

bool CardHoldsImage(const CardSpace& space) {
    // With the numbers above, an image of 160 fits (180 ≥ 180) and one of 161 does not.
    return RoomBeforeTheCopy(space) >= SaturatingAdd(space.imageBytes, space.putBackBytes);
}

CardSurvey SurveyCard(const CXCopyUtility& engine, const std::string& deleteFolder,
                      const std::string& source, const std::string& naviFolder, uint64_t imageBytes,
                      const std::set<std::string>& putBackFiles, uint64_t clusterBytes) {
    CardSurvey survey;
    CardSpace& space = survey.space;
    space.imageBytes = imageBytes;
    platform::DiskSpace disk;
    if (platform::GetDiskFreeSpace(deleteFolder, disk) == platform::kErrorSuccess) {
        space.freeBytes = disk.freeBytesAvailable;
    } else {
        // A card whose free space cannot be read is not refused for it; the
        // copy itself reports a full card.
        space.freeBytes = std::numeric_limits<uint64_t>::max();
    }
    SurveyWalk walk{engine, naviFolder, putBackFiles, survey, clusterBytes};
    // The walk starts at the delete folder with an empty relative path, the image root as the
    // folder it mirrors, and deleting true.
    walk.Folder(deleteFolder, platform::ToNativePath(deleteFolder).path, std::string(), source,
                true);
    return survey;
}

CardSpace MeasureCardSpace(const CXCopyUtility& engine, const std::string& deleteFolder,
                           const std::string& source, const std::string& naviFolder,
                           uint64_t imageBytes) {
    // No put-back files are given, so putBackBytes stays 0.
    return SurveyCard(engine, deleteFolder, source, naviFolder, imageBytes, {}).space;
}

std::string ByteSizeText(uint64_t bytes) {
    char megabytes[32];
    // MB here means 1024×1024 bytes: 1572864 gives "1,572,864 位元組 (1.5 MB)".
    std::snprintf(megabytes, sizeof megabytes, "%.1f MB",
                  static_cast<double>(bytes) / (1024.0 * 1024.0));
    return WithThousands(bytes) + " 位元組 (" + megabytes + ")";
}

std::string CardTooSmallText(const CardSpace& space) {
    // The text's first field gets the image size and the second gets the room the card has for it.
    return FillTexts(LoadString(IDS_CARD_TOO_SMALL),
                     {ByteSizeText(space.imageBytes), ByteSizeText(AvailableBytes(space))});
}
