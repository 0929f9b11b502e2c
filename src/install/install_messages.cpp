/*
 * Builds the texts of the boxes the install page shows when the backup, the keeping of card files,
 * the lock or the put-back fails, and when an update ends stopped, interrupted or complete. Each
 * text is fixed wording filled by FillTexts, whose "%s" slots take the listed values in order.
 * Folders always pass through ShownFolder, and error numbers through platform::FormatMessageText.
 * The reason functions at the end fill the reason slot of the failure texts, and the notes are
 * appended to the final texts.
 */
#include "install/install_messages.h"

#include "install/card_space_check.h"
#include "install/text_fill.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

// Appended only after BackupFailedText and KeptFailedText, whose texts report that nothing on the
// card changed, so pressing the update button again is a real retry.
constexpr const char* kRetryHint =
    "請清出電腦硬碟的空間，或確認這個資料夾可以寫入後，再按「更新」重試一次。";

// A content mismatch wins over a size mismatch, and either wins over the platform error, which is
// formatted only when neither flag is set.
std::string FailureText(const FileFailure& failure) {
    if (failure.contentDiffers) {
        return "複製後讀回的檔案內容與原檔不同。";
    }
    return failure.sizeDiffers ? std::string("複製後的檔案大小不符。")
                               : platform::FormatMessageText(failure.error);
}

}  // namespace

// An empty folder gets a fixed placeholder text instead of an empty line; any other folder is
// shown in the form ToNativePath gives.
std::string ShownFolder(const std::string& folder) {
    return folder.empty() ? std::string("(無)") : platform::ToNativePath(folder).path;
}

std::string BackupFailedText(const std::string& backupFolder, const std::string& reason) {
    return FillTexts(
               "無法備份您的個人資料，更新沒有開始，儲存卡上的資料都沒有變動。\n"
               "備份資料夾:\n%s\n原因: %s\n",
               {ShownFolder(backupFolder), reason}) +
           kRetryHint;
}

std::string KeptFailedText(const std::string& keptFolder, const std::string& reason) {
    return FillTexts(
               "無法把儲存卡上與導航資料無關的檔案保存到電腦上，更新沒有開始，"
               "儲存卡上的資料都沒有變動。\n保存資料夾:\n%s\n原因: %s\n",
               {ShownFolder(keptFolder), reason}) +
           kRetryHint;
}

std::string PutBackFailedText(const std::string& reason, const std::string& backupFolder) {
    return FillTexts(
        "更新未完成!新的導航資料已複製到儲存卡，但您的個人資料無法全部放回儲存卡。\n"
        "原因: %s\n您的個人資料備份保留在:\n%s\n"
        "請確認儲存卡有足夠的空間並且可以寫入後，重新執行更新精靈。",
        {reason, ShownFolder(backupFolder)});
}

std::string CardGoneText(const std::string& backupFolder) {
    std::string text = "更新未完成!儲存卡已被移除或更換，更新已停止。\n";
    // The backup line is added only for a non-empty folder; the install page passes ShownBackup(),
    // which is empty once the backup folder no longer exists.
    if (!backupFolder.empty()) {
        text += FillTexts("您的個人資料備份保留在:\n%s\n", {ShownFolder(backupFolder)});
    }
    return text + "請把儲存卡插回後，重新執行更新精靈。";
}

std::string StoppedText(const std::string& backupFolder) {
    std::string text =
        "更新已中止!您在複製更新資料時關閉了更新精靈，儲存卡上的導航資料可能不完整。\n";
    if (!backupFolder.empty()) {
        text += FillTexts("您的個人資料已盡可能放回儲存卡，備份仍保留在:\n%s\n",
                          {ShownFolder(backupFolder)});
    }
    return text + "請重新執行更新精靈。";
}

std::string CardBusyText() {
    return "另一個更新程式正在更新這張記憶卡，這次更新沒有開始，記憶卡上的資料都沒有變動。\n"
           "請等另一個更新結束後，再按「更新」重試一次。";
}

std::string MarkFailedText(uint32_t error) {
    return FillTexts(
        "無法在記憶卡及電腦上記錄這次更新，更新沒有開始，記憶卡上的資料都沒有變動。\n"
        "原因：%s",
        {platform::FormatMessageText(error)});
}

std::string InterruptedUpdateText(const std::string& backupFolder) {
    std::string text = "上次更新這張記憶卡時，更新沒有完成，記憶卡上的導航資料可能不完整。\n";
    // The journal may name a folder deleted since, so the folder's existence is checked now;
    // without it the text says no backup was left.
    if (!backupFolder.empty() &&
        platform::GetFileAttributes(backupFolder) != platform::kInvalidFileAttributes) {
        text += FillTexts(
            "上次備份的個人資料保留在：\n%s\n"
            "更新精靈現在會重新完成這次更新，再把這些個人資料放回記憶卡。",
            {ShownFolder(backupFolder)});
    } else {
        text += "上次沒有留下個人資料的備份。更新精靈現在會重新完成這次更新。";
    }
    return text;
}

std::string CompletedText() {
    return "更新完成";
}

// An empty result lets callers append the note unconditionally, as the completion and incomplete
// boxes do.
std::string KeptNote(const std::string& keptFolder) {
    if (keptFolder.empty()) {
        return std::string();
    }
    return FillTexts("\n儲存卡上與導航資料無關的檔案(例如相片、音樂)已移到電腦上的這個資料夾:\n%s",
                     {ShownFolder(keptFolder)});
}

// Empty without a folder, so it can always be appended to the completion text.
std::string OthersLeftNote(const std::string& folder) {
    if (folder.empty()) {
        return std::string();
    }
    return FillTexts(
        "\n導航資料夾內您自己的其他檔案(例如行程記錄、音樂)，有些因記憶卡空間不足"
        "或無法寫入而沒有放回記憶卡，保留在電腦上的這個資料夾(路徑與記憶卡上相同):\n%s",
        {ShownFolder(folder)});
}

// Both sizes are shown through ByteSizeText, the needed bytes first.
std::string NoRoomReason(uint64_t needed, uint64_t free) {
    return FillTexts("電腦硬碟的空間不足，需要 %s，只有 %s。",
                     {ByteSizeText(needed), ByteSizeText(free)});
}

std::string FolderFailureReason(uint32_t error) {
    return FillTexts("無法建立資料夾。%s", {platform::FormatMessageText(error)});
}

std::string SaveFailureReason(const FileFailure& failure) {
    return FillTexts("無法儲存 %s。%s", {failure.file, FailureText(failure)});
}

std::string PutBackFailureReason(const FileFailure& failure) {
    return FillTexts("無法放回 %s。%s", {failure.file, FailureText(failure)});
}

std::string NoApplicationDataReason() {
    return "找不到可以存放檔案的應用程式資料資料夾。";
}
