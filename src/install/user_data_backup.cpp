#include "install/user_data_backup.h"

#include <optional>

#include "install/file_utils.h"
#include "install/text_fill.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"
#include "platform/win_error.h"

namespace {

constexpr size_t kMaxUpperPath = 259;

std::string ToLowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string ToUpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

void AddFormatRow(std::vector<UserFileRow>& rows, bool condition, const std::string& format,
                  const std::string& dataRoot, const std::string& backupFolder) {
    if (!condition || format.empty()) {
        return;
    }
    std::optional<std::string> cardFile = FillPathFormat(format, dataRoot);
    std::optional<std::string> backupFile = FillPathFormat(format, backupFolder);
    if (cardFile && backupFile) {
        rows.push_back({*cardFile, *backupFile, true});
    }
}

}  // namespace

std::vector<UserFileRow> UserFileRows(const WizardState& state, const std::string& dataRoot,
                                      const std::string& backupFolder) {
    std::vector<UserFileRow> rows;
    AddFormatRow(rows, state.KeepMyPoi != 0, state.MyPoiPathFormat, dataRoot, backupFolder);
    AddFormatRow(rows, state.KeepRecent != 0, state.RecentPathFormat, dataRoot, backupFolder);
    AddFormatRow(rows, state.ExtraPoiPresent != 0, state.ExtraPoiPathFormat, dataRoot,
                 backupFolder);
    rows.push_back({dataRoot + "MGpsInfo.inf", backupFolder + "MGpsInfo.inf", false});
    rows.push_back({dataRoot + "PGpsInfo.inf", backupFolder + "PGpsInfo.inf", false});

    if (state.MyPoiPathFormat.empty()) {
        return rows;
    }
    const std::optional<std::string> poiFile = FillPathFormat(state.MyPoiPathFormat, dataRoot);
    if (!poiFile) {
        return rows;
    }
    std::string upper = ToUpperAscii(*poiFile);
    if (upper.size() > kMaxUpperPath) {
        upper.resize(kMaxUpperPath);
    }
    const size_t save = upper.find("SAVE\\");
    if (save == std::string::npos) {
        return rows;
    }
    const std::string root = upper.substr(0, save);
    rows.push_back({root + "Psystem.inf", backupFolder + "sys0.cfg~", true});
    rows.push_back({root + "Sounds\\SpeedCamera1.wav", backupFolder + "sys.cfg~~", true});
    rows.push_back({root + "CalibrationData.txt", backupFolder + "sys2.cfg~~", true});
    rows.push_back({root + "Save\\.RouteAway", backupFolder + "sys3.cfg~", true});
    return rows;
}

void LowerCaseUserPathFormats(WizardState& state) {
    state.MyPoiPathFormat = ToLowerAscii(state.MyPoiPathFormat);
    state.RecentPathFormat = ToLowerAscii(state.RecentPathFormat);
    state.ExtraPoiPathFormat = ToLowerAscii(state.ExtraPoiPathFormat);
}

std::string CreateBackupFolder(const std::string& backupId) {
    using platform::KnownFolder;
    for (KnownFolder known :
         {KnownFolder::LocalAppData, KnownFolder::CommonAppData, KnownFolder::RoamingAppData}) {
        const std::string base = platform::KnownFolderPath(known);
        if (base.empty()) {
            continue;
        }
        // Made before any file is copied, so that every row finds it.
        const std::string folder = base + "\\" + backupId + "\\";
        if (CreateParentFolders(folder)) {
            return folder;
        }
    }
    return std::string();
}

void BackupUserFiles(const std::vector<UserFileRow>& rows) {
    for (const UserFileRow& row : rows) {
        if (row.createFolders) {
            CreateParentFolders(row.backupFile);
        }
        platform::CopyFile(row.cardFile, row.backupFile, false);
    }
}

int RestoreUserFiles(const std::vector<UserFileRow>& rows) {
    int restored = 0;
    for (const UserFileRow& row : rows) {
        if (row.createFolders) {
            CreateParentFolders(row.cardFile);
        }
        if (platform::CopyFile(row.backupFile, row.cardFile, false) == platform::kErrorSuccess) {
            ++restored;
        }
    }
    return restored;
}
