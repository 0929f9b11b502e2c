#include "extract/extract_placement.h"

#include <string>
#include <vector>

#include "app/app_folders.h"
#include "app/wizard_state.h"
#include "extract/archive_discovery.h"
#include "extract/decompress_log.h"
#include "extract/decompress_session.h"
#include "install/file_utils.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

// Whether a file can be created (and is then removed) at `path`.
bool CanCreateFile(const std::string& path) {
    platform::File probe;
    if (probe.Open(path, platform::File::Mode::OpenAlways) != platform::kErrorSuccess) {
        return false;
    }
    probe.Close();
    platform::DeleteFile(path);
    return true;
}

bool PrepareDownloadedRoot(WizardState& state) {
    // The downloads' folder: beside the program for a portable copy, the
    // user's cache folder for an installed one.
    const std::string parent = DownloadParentFolder(state);
    if (!parent.empty() && CanCreateFile(parent + "_ExeDirTest")) {
        const std::string downloads = DownloadFolder(state);
        const std::string image = downloads + state.SDCardFolder;
        // An image from an earlier run that can be written is cleared.
        if (CanCreateFile(image + "\\_DirTest")) {
            DeleteFolderTree(image);
        }
        state.WorkFolder = image;
        state.WorkFolderName.clear();
        state.ExtractRoot = downloads;
        return true;
    }
    state.WorkFolderName = kAwayWorkFolderName;
    const std::string appData = BackupBaseFolder(state);
    if (appData.empty()) {
        // No root: a root from an earlier run must not pass for this one's.
        state.ExtractRoot.clear();
        return false;
    }
    const std::string root = appData + "\\" + state.WorkFolderName + "\\";
    DeleteFolderTree(root);
    state.WorkFolder = root;
    state.ExtractRoot = root;
    return true;
}

void PrepareUserRoot(WizardState& state) {
    state.ExtractRoot = UserPackageImageParent(state);
    if (IsLogStale(state.ExtractRoot)) {
        DeleteFolderTree(state.ExtractRoot + state.SDCardFolder);
    }
}

}  // namespace

bool PrepareExtractRoot(WizardState& state, PackageKind kind) {
    if (kind == PackageKind::Downloaded) {
        return PrepareDownloadedRoot(state);
    }
    PrepareUserRoot(state);
    return true;
}

EntryReport MoveTSTtabUp(DecompressSession& session) {
    const WizardState& state = session.state();
    if (state.DestDir.empty()) {
        return EntryReport::Continue;
    }
    const std::string maps = state.ExtractRoot + state.SDCardFolder + state.DestDir[0];
    const std::string source = maps + "TSTtab";
    // The folder above: up to the last backslash before the final character.
    const size_t parentEnd =
        maps.size() >= 2 ? maps.find_last_of('\\', maps.size() - 2) : std::string::npos;
    if (parentEnd == std::string::npos) {
        return EntryReport::Continue;
    }
    const std::string target = maps.substr(0, parentEnd + 1) + "TSTtab";
    const uint32_t attributes = platform::GetFileAttributes(source);
    if (attributes == platform::kInvalidFileAttributes ||
        (attributes & platform::kAttributeDirectory) == 0) {
        return EntryReport::Continue;
    }
    const uint32_t created = platform::CreateFolder(target);
    if (created != platform::kErrorSuccess && created != platform::kErrorAlreadyExists) {
        return EntryReport::Continue;
    }
    std::vector<platform::FindData> entries;
    platform::FindFiles(source + "\\*.*", entries);
    const platform::EventHandle cancel = CurrentCancelEvent(state);
    for (const platform::FindData& entry : entries) {
        if (entry.IsDirectory()) {
            continue;
        }
        const std::string oldPath = source + "\\" + entry.name;
        const std::string newPath = target + "\\" + entry.name;
        // A failed move is still reported, as the move was attempted.
        platform::MoveFile(oldPath, newPath);
        if (ReportArchiveEntry(session, newPath, false, oldPath, cancel) ==
            EntryReport::Cancelled) {
            return EntryReport::Cancelled;
        }
    }
    ClearReadOnly(source);
    platform::RemoveFolder(source);
    return EntryReport::Continue;
}
