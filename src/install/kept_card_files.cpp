/*
 * Decides which files an update removes from the card should be kept on the PC, and copies them
 * there. DriversOtherFiles and FilesToKeep compare each removed file with the entries of the new
 * image at `source`, skipping files listed in `putBackFiles`. Names are compared after ASCII case
 * folding. NewKeptFolder picks a time-stamped folder for the kept files, and SaveKeptFiles copies
 * into it, stopping at the first failure.
 */
#include "install/kept_card_files.h"

#include <cstdio>

#include "install/walk_rules.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/paths.h"

namespace {

constexpr const char* kKeptFolderName = "QUORVA保留的儲存卡檔案";
constexpr int kMaxSameSecond = 100;

// Only 'A' to 'Z' are lowered. Every other byte, including multi-byte characters, passes
// unchanged, so comparisons ignore case for ASCII letters only.
std::string FoldedAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Every file and folder below `folder` (Windows form), relative and folded,
// '\'-separated.
void CollectImagePaths(const std::string& folder, const std::string& prefix,
                       std::set<std::string>& files, std::set<std::string>& folders) {
    std::vector<platform::FindData> entries;
    ListWalkEntries(folder, entries);
    for (const platform::FindData& entry : entries) {
        if (entry.name == "." || entry.name == "..") {
            continue;
        }
        const std::string relative = prefix + FoldedAscii(entry.name);
        if (entry.IsDirectory()) {
            // Link folders are recorded but not walked into. Walking only when the insert is new
            // means a folder path already seen is never walked twice.
            if (!IsLinkEntry(entry) && folders.insert(relative).second) {
                CollectImagePaths(JoinWalkPath(folder, entry.name), relative + "\\", files,
                                  folders);
            }
        } else {
            files.insert(relative);
        }
    }
}

}  // namespace

std::vector<RemovedFile> DriversOtherFiles(const std::vector<RemovedFile>& removed,
                                           const std::string& source,
                                           const std::set<std::string>& putBackFiles,
                                           const DriverTablePlaces& table) {
    std::set<std::string> imageFiles;
    std::set<std::string> imageFolders;
    CollectImagePaths(source, std::string(), imageFiles, imageFolders);
    std::set<std::string> ownFolders;
    for (const std::string& folder : table.folders) {
        ownFolders.insert(FoldedAscii(folder));
    }
    std::set<std::string> tableFiles;
    for (const std::string& file : table.files) {
        tableFiles.insert(FoldedAscii(file));
    }
    std::vector<RemovedFile> others;
    for (const RemovedFile& file : removed) {
        const std::string relative = FoldedAscii(file.relative);
        const size_t slash = relative.rfind('\\');
        // Files at the card's root have no '\' and are never counted as the driver's other files.
        // Files that the image or the driver table will provide again are skipped too.
        if (slash == std::string::npos || putBackFiles.count(file.nativePath) != 0 ||
            imageFiles.count(relative) != 0 || tableFiles.count(relative) != 0) {
            continue;
        }
        const std::string top = relative.substr(0, relative.find('\\'));
        const std::string parent = relative.substr(0, slash);
        // A file is kept when its top folder is in the image and either its own folder is not, or
        // it is one of the table's folders. For example, "nav\maps\x.dat" is kept when "nav" is in
        // the image but "nav\maps" is not.
        if (imageFolders.count(top) != 0 &&
            (imageFolders.count(parent) == 0 || ownFolders.count(parent) != 0)) {
            others.push_back(file);
        }
    }
    return others;
}

std::vector<RemovedFile> FilesToKeep(const std::vector<RemovedFile>& removed,
                                     const std::string& source,
                                     const std::set<std::string>& putBackFiles) {
    std::vector<platform::FindData> entries;
    ListWalkEntries(source, entries);
    std::set<std::string> imageNames;
    for (const platform::FindData& entry : entries) {
        imageNames.insert(FoldedAscii(entry.name));
    }
    std::vector<RemovedFile> kept;
    for (const RemovedFile& file : removed) {
        // When the path has no '\', find gives npos and substr takes the whole name, so a file at
        // the root is matched by its own name. Only the image's top-level entries were listed, so
        // any file under a top name the image lacks is kept.
        const std::string top = file.relative.substr(0, file.relative.find('\\'));
        if (imageNames.count(FoldedAscii(top)) == 0 && putBackFiles.count(file.nativePath) == 0) {
            kept.push_back(file);
        }
    }
    return kept;
}

std::string NewKeptFolder(const std::string& base) {
    const platform::SystemTime now = platform::GetLocalTime();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u%02u%02u",
                  static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wMonth),
                  static_cast<unsigned>(now.wDay), static_cast<unsigned>(now.wHour),
                  static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
    const std::string parent = base + "\\" + kKeptFolderName + "\\" + stamp;
    std::string folder = parent;
    // Tries " (2)" up to " (100)" while the name exists. After the hundredth try the last name is
    // returned even if it already exists.
    for (int n = 2; n <= kMaxSameSecond &&
                    platform::GetFileAttributes(folder) != platform::kInvalidFileAttributes;
         ++n) {
        folder = parent + " (" + std::to_string(n) + ")";
    }
    // The trailing '\' lets callers append `file.relative` directly.
    return folder + "\\";
}

std::optional<FileFailure> SaveKeptFiles(const std::vector<RemovedFile>& files,
                                         const std::string& folder) {
    for (const RemovedFile& file : files) {
        if (std::optional<FileFailure> failure =
                CopyChecked(file.path, folder + file.relative, true)) {
            // The failure names the card-side source file, whatever file the copy reported.
            failure->file = file.path;
            return failure;
        }
    }
    return std::nullopt;
}
