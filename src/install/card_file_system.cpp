/*
 * Finds the file system that holds the card and how much room files and folders take on it, and
 * finds image names that a FAT or exFAT card would refuse or merge. ExamineCardFileSystem resolves
 * the card path and looks up its mount in /proc/self/mountinfo. It maps the mount type to a Kind
 * and takes the cluster size from statvfs, or, for FUSE mounts, measures it with a one-byte probe
 * file. RoomOnCard rounds one file up to whole clusters. ImageRoomOnCard and CheckImageNames both
 * walk the image tree through Entries, which leaves links out, so both see the same files.
 */
#include "install/card_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "install/text_fill.h"
#include "platform/paths.h"

namespace {

constexpr const char* kProbeName = ".qvaCluster.tmp";
// 4 GiB minus one byte, the largest FAT32 file, so a file of exactly 4 GiB counts as too large.
constexpr uint64_t kFat32MaxFile = 0xFFFFFFFFull;
// A cluster size above 32 MiB is treated as a wrong measurement and ignored, as is one under 512
// bytes.
constexpr uint64_t kMaxCluster = 32ull << 20;

// "\040" and the like in mount-table fields.
std::string Unescaped(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash needs three more characters after it: "My\040Card" becomes "My Card". A
        // backslash not followed by three octal digits is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string octal = field.substr(i + 1, 3);
            if (octal.size() == 3 && octal.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::stoi(octal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// The file-system type of the mount that holds `path` (the longest mount
// point that is a prefix of it).
std::string MountType(const std::string& path) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    std::string best;
    std::string type;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        // Each mountinfo line starts with the ID, parent ID, major:minor, root and mount point.
        // Options and optional fields follow up to a lone "-", and the file-system type comes
        // after that.
        fields >> id >> parent >> device >> root >> mountPoint;
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string fsType;
        fields >> fsType;
        mountPoint = Unescaped(mountPoint);
        // A mount point holds the path only at a component boundary, so "/media/card" does not
        // hold "/media/card2". "/" holds every absolute path.
        const bool holds = path == mountPoint ||
                           (path.rfind(mountPoint, 0) == 0 &&
                            (mountPoint == "/" ||
                             (path.size() > mountPoint.size() && path[mountPoint.size()] == '/')));
        // The >= lets a later line for the same mount point win, since a later mount over the same
        // place hides the earlier one. An unreadable table or no match leaves the type empty,
        // which KindOf maps to Other.
        if (holds && mountPoint.size() >= best.size()) {
            best = mountPoint;
            type = fsType;
        }
    }
    return type;
}

CardFileSystem::Kind KindOf(const std::string& type) {
    if (type == "vfat" || type == "msdos" || type == "fuse.fusefat" || type == "fuse.fatfs") {
        return CardFileSystem::Kind::Fat;
    }
    if (type == "exfat" || type == "fuse.exfat" || type == "fuseblk.exfat") {
        return CardFileSystem::Kind::ExFat;
    }
    return CardFileSystem::Kind::Other;
}

// What a one-byte file costs the card's free space.
uint64_t MeasuredCluster(const std::string& root) {
    struct statvfs before {};
    if (statvfs(root.c_str(), &before) != 0) {
        return 0;
    }
    const std::string probe = root + "/" + kProbeName;
    // With O_NOFOLLOW, a link already at the probe name makes the open fail instead of writing
    // through it.
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 0;
    }
    // fsync makes the file system allocate the cluster before the second statvfs reads the free
    // count.
    const bool written = write(fd, "q", 1) == 1 && fsync(fd) == 0;
    close(fd);
    struct statvfs after {};
    const bool measured = written && statvfs(root.c_str(), &after) == 0;
    unlink(probe.c_str());
    // A failed step, or no drop in free blocks, gives 0. When the free count drops by 32 blocks of
    // 4096 bytes, the result is 131072.
    if (!measured || after.f_bfree >= before.f_bfree) {
        return 0;
    }
    return (before.f_bfree - after.f_bfree) * before.f_frsize;
}

bool FatCannotHold(const std::string& name) {
    for (const unsigned char c : name) {
        if (c < 0x20 ||
            std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos) {
            return true;
        }
    }
    return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

std::string Folded(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) {
        // Only ASCII letters are folded, so two names that differ only in the case of non-ASCII
        // letters are not seen as the same.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

struct ImageEntry {
    std::string name;
    bool folder = false;
    uint64_t size = 0;
};

// Every entry of a folder as it is, links left out (the copy never takes them).
std::vector<ImageEntry> Entries(const std::string& folder) {
    std::vector<ImageEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return entries;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        // Entries that lstat fails on are left out along with links, so neither the room nor the
        // name check counts them.
        if (lstat((folder + "/" + name).c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
            continue;
        }
        entries.push_back({name, S_ISDIR(info.st_mode), static_cast<uint64_t>(info.st_size)});
    }
    closedir(dir);
    return entries;
}

uint64_t Room(const std::string& folder, uint64_t cluster) {
    uint64_t total = 0;
    for (const ImageEntry& entry : Entries(folder)) {
        // A folder costs one cluster for itself plus the room of its contents. With 4096-byte
        // clusters, a folder holding one 5000-byte file takes 4096 + 8192 = 12288.
        total += entry.folder ? cluster + Room(folder + "/" + entry.name, cluster)
                              : RoomOnCard(entry.size, cluster);
    }
    return total;
}

std::optional<ImageNameProblem> Check(const std::string& folder, const std::string& relative,
                                      bool fat32) {
    // Names are compared within one folder only. The key is the folded name, and the value is the
    // first spelling seen, so both names can be reported.
    std::map<std::string, std::string> seen;
    for (const ImageEntry& entry : Entries(folder)) {
        const std::string path = relative.empty() ? entry.name : relative + "\\" + entry.name;
        // The checks run in this order for each entry, and folders are checked depth-first. The
        // first problem in readdir order is returned, and the rest of the tree is not examined.
        if (FatCannotHold(entry.name)) {
            return ImageNameProblem{ImageNameProblem::Kind::CannotHold, path, ""};
        }
        const auto [at, added] = seen.emplace(Folded(entry.name), entry.name);
        if (!added) {
            const std::string other = relative.empty() ? at->second : relative + "\\" + at->second;
            return ImageNameProblem{ImageNameProblem::Kind::SameIgnoringCase, path, other};
        }
        if (!entry.folder && fat32 && entry.size > kFat32MaxFile) {
            return ImageNameProblem{ImageNameProblem::Kind::TooLarge, path, ""};
        }
        if (entry.folder) {
            if (auto problem = Check(folder + "/" + entry.name, path, fat32)) {
                return problem;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

CardFileSystem ExamineCardFileSystem(const std::string& cardRoot) {
    CardFileSystem card;
    const platform::NativePath root = platform::ToNativePath(cardRoot);
    if (root.error != 0) {
        return card;
    }
    char resolved[PATH_MAX];
    // realpath resolves links so the path can match the mount points in the table. If realpath
    // fails, the converted path is used as it is.
    const std::string path =
        realpath(root.path.c_str(), resolved) != nullptr ? resolved : root.path;
    card.type = MountType(path);
    card.kind = KindOf(card.type);
    if (card.kind == CardFileSystem::Kind::Other) {
        return card;
    }
    struct statvfs info {};
    // For a mount driven by the kernel, the f_bsize from statvfs is taken as the cluster size.
    uint64_t cluster = statvfs(path.c_str(), &info) == 0 ? info.f_bsize : 0;
    // A FUSE driver reports a block size of its own, not the card's clusters.
    if (card.type.rfind("fuse", 0) == 0) {
        cluster = MeasuredCluster(path);
    }
    // Outside 512 bytes to 32 MiB, which includes the 0 of a failed measurement, clusterBytes
    // stays 1 and each file counts as its byte size.
    if (cluster >= 512 && cluster <= kMaxCluster) {
        card.clusterBytes = cluster;
    }
    return card;
}

uint64_t RoomOnCard(uint64_t size, uint64_t clusterBytes) {
    // A zero-byte file takes no cluster. A 5000-byte file with 4096-byte clusters is one full
    // cluster plus a remainder, so 2 clusters, or 8192 bytes.
    if (clusterBytes <= 1 || size == 0) {
        return size;
    }
    const uint64_t clusters = size / clusterBytes + (size % clusterBytes != 0 ? 1 : 0);
    return clusters * clusterBytes;
}

uint64_t ImageRoomOnCard(const std::string& source, uint64_t clusterBytes) {
    const platform::NativePath native = platform::ToNativePath(source);
    // A source path that cannot be converted gives 0.
    return native.error != 0 ? 0 : Room(native.path, clusterBytes);
}

std::optional<ImageNameProblem> CheckImageNames(const std::string& source,
                                                const CardFileSystem& card) {
    if (card.kind == CardFileSystem::Kind::Other) {
        return std::nullopt;
    }
    const platform::NativePath native = platform::ToNativePath(source);
    if (native.error != 0) {
        return std::nullopt;
    }
    // Only a FAT card gets the 4 GiB size check; an exFAT card gets the name checks alone.
    return Check(native.path, std::string(), card.kind == CardFileSystem::Kind::Fat);
}

std::string ImageNameProblemText(const ImageNameProblem& problem) {
    std::string reason;
    switch (problem.kind) {
        case ImageNameProblem::Kind::CannotHold:
            reason = FillTexts("記憶卡的檔案系統無法存放這個檔名：\n%s", {problem.path});
            break;
        case ImageNameProblem::Kind::SameIgnoringCase:
            // The name seen first is listed before the name that collides with it.
            reason = FillTexts("記憶卡不分大小寫，這兩個檔名會被當成同一個檔案：\n%s\n%s",
                               {problem.other, problem.path});
            break;
        case ImageNameProblem::Kind::TooLarge:
            reason =
                FillTexts("這個檔案有 4 GB 以上，FAT32 格式的記憶卡無法存放：\n%s", {problem.path});
            break;
    }
    // The common refusal line comes first, and the reason for this problem follows it.
    return "更新資料無法完整放到這張記憶卡上，更新沒有開始，記憶卡上的資料都沒有變動。\n" + reason;
}
