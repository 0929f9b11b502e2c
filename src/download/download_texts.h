#pragma once

// Texts of the download page and its worker, fixed in the program.

inline constexpr const char* kNothingToDownloadText = "此版本無更新程式可下載。";
inline constexpr const char* kDownloadingStatusFormat =
    "更新檔案下載中…\n\n下載速率：%s\n下載進度：%s";
inline constexpr const char* kDownloadRateFormat = "%0.1f KB/Sec";
inline constexpr const char* kDownloadPercentFormat = "%d %%";
inline constexpr const char* kDownloadFinishedText = "更新檔案下載完成";
inline constexpr const char* kDownloadFailedFormat = "下載失敗，程式必須重新啟動。造成原因: %s";
inline constexpr const char* kHeavyTrafficText =
    "因流量過大造成資料下載緩慢與不穩定!!!!\n\n        建議選擇離峰時段進行更新\n\n"
    "            !!!!更新精靈結束!!!!!";
// Causes shown inside kDownloadFailedFormat.
inline constexpr const char* kCertificateFailedCause =
    "無法確認下載伺服器的安全憑證，連線已中止。請稍後再試或與QUORVA客服聯絡。";
inline constexpr const char* kFolderFailedCauseFormat = "無法建立資料夾 %s：%s";
inline constexpr const char* kWriteFailedCauseFormat = "無法寫入檔案 %s：%s";
inline constexpr const char* kBadFileNameCauseFormat = "下載位址沒有可用的檔案名稱：%s";
// A body that is not the size the signed list gives.
inline constexpr const char* kSizeMismatchCauseFormat =
    "檔案 %s 的大小與更新清單記載的不符，內容可能遭到竄改，已刪除。";
// The download folder cannot hold the files the list names.
inline constexpr const char* kNoRoomForDownloadFormat =
    "電腦的磁碟空間不足，無法下載更新檔案：共需 %s，%s 只剩 %s。\n\n"
    "請清出磁碟空間後再試。";
// An update list that names one local file twice cannot be downloaded.
inline constexpr const char* kDuplicateFileNameFormat =
    "更新清單中有兩個檔案使用相同的名稱「%s」，無法下載。\n\n請稍後再試，或與客服人員聯絡。";
