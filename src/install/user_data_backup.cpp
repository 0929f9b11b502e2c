/*
 * Builds the table of user files to keep across a card update, then copies them out and back with
 * VerifiedCopy. UserFileRows turns the wizard state's path formats into pairs of card and backup
 * paths. RowsWithCardFiles keeps only the files the card holds, and CardFileBytes sums their
 * sizes. BackupUserFiles saves them and stops at the first failure; RestoreUserFiles puts them
 * back and goes on past failures until the card is gone. The rows are plain values passed from
 * call to call; nothing is kept between the calls.
 */
#include "install/user_data_backup.h"

#include <optional>

#include "install/file_utils.h"
#include "install/text_fill.h"
#include "install/verified_copy.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

// Filled POI paths longer than this are cut to this many characters before the search for "SAVE\".
constexpr size_t kMaxUpperPath = 259;

// Changes only the ASCII letters A to Z; every other byte, including those of multi-byte
// characters, passes unchanged. The string is taken by value and returned changed.
std::string ToLowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Counterpart of ToLowerAscii for a to z; it makes the later search for "SAVE\" blind to case.
std::string ToUpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Adds a row only when its flag is set, its format is not empty and FillPathFormat yields a path
// for both the card root and the backup folder. The same format fills both, so the file keeps its
// relative place inside the backup.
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
    // The two GpsInfo files are always listed and make no folders, since they lie directly in the
    // backup folder. RowsWithCardFiles drops them later if the card lacks them.
    rows.push_back({dataRoot + "MGpsInfo.inf", backupFolder + "MGpsInfo.inf", false});
    rows.push_back({dataRoot + "PGpsInfo.inf", backupFolder + "PGpsInfo.inf", false});

    // Rows 6 to 9 hang off the POI path whether or not KeepMyPoi is set; they need only a
    // non-empty format that fills.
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
    // Each of these is kept under a fixed name directly in the backup folder; only the card side
    // follows the POI path.
    rows.push_back({root + "Psystem.inf", backupFolder + "sys0.cfg~", true});
    rows.push_back({root + "Sounds\\SpeedCamera1.wav", backupFolder + "sys.cfg~~", true});
    rows.push_back({root + "CalibrationData.txt", backupFolder + "sys2.cfg~~", true});
    rows.push_back({root + "Save\\.RouteAway", backupFolder + "sys3.cfg~", true});
    return rows;
}

// Rewrites the three formats in place, so every later UserFileRows call fills lower-case paths.
void LowerCaseUserPathFormats(WizardState& state) {
    state.MyPoiPathFormat = ToLowerAscii(state.MyPoiPathFormat);
    state.RecentPathFormat = ToLowerAscii(state.RecentPathFormat);
    state.ExtraPoiPathFormat = ToLowerAscii(state.ExtraPoiPathFormat);
}

// Keeps, in order, the rows whose card path exists and is not a folder; a missing file or a folder
// drops its row.
std::vector<UserFileRow> RowsWithCardFiles(const std::vector<UserFileRow>& rows) {
    std::vector<UserFileRow> present;
    for (const UserFileRow& row : rows) {
        const uint32_t attributes = platform::GetFileAttributes(row.cardFile);
        if (attributes != platform::kInvalidFileAttributes &&
            (attributes & platform::kAttributeDirectory) == 0) {
            present.push_back(row);
        }
    }
    return present;
}

// Each row's size starts at zero, so a row whose size the platform call does not fill adds nothing
// to the total.
uint64_t CardFileBytes(const std::vector<UserFileRow>& rows) {
    uint64_t total = 0;
    for (const UserFileRow& row : rows) {
        uint64_t size = 0;
        platform::GetFileSize(row.cardFile, size);
        total += size;
    }
    return total;
}

// No card is set on the copy, so no volume check is made.
std::optional<FileFailure> CopyChecked(const std::string& from, const std::string& to,
                                       bool makeFolders) {
    VerifiedCopy copy;
    copy.makeFolders = makeFolders;
    return copy(from, to);
}

// Copies from the card to the backup, so a failure leaves the card untouched; the rows after the
// failing one are not tried.
std::optional<FileFailure> BackupUserFiles(const std::vector<UserFileRow>& rows) {
    for (const UserFileRow& row : rows) {
        if (std::optional<FileFailure> failure =
                CopyChecked(row.cardFile, row.backupFile, row.createFolders)) {
            // The card's file is named: it is the one the user would miss.
            failure->file = row.cardFile;
            return failure;
        }
    }
    return std::nullopt;
}

// Copies from the backup to the card with the card set, so each copy first confirms that the card
// is still the same volume.
std::optional<FileFailure> RestoreUserFiles(const std::vector<UserFileRow>& rows,
                                            const CardVolume& card,
                                            const std::function<void(const std::string&)>& placed) {
    VerifiedCopy copy;
    copy.card = &card;
    // Every row's folders are made: a file that cannot go back is missed.
    copy.makeFolders = true;
    copy.placed = placed;
    // Only the first failure is answered; later ones are dropped, but their files are still tried.
    std::optional<FileFailure> first;
    for (const UserFileRow& row : rows) {
        std::optional<FileFailure> failure = copy(row.backupFile, row.cardFile);
        if (failure && !first) {
            first = failure;
        }
        if (failure && failure->error == platform::kErrorMediaChanged) {
            break;  // the card is gone: nothing more is written
        }
    }
    return first;
}
