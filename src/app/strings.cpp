/*
 * Maps each string id to its user-visible text through one switch and hands back a pointer to a
 * string literal or to kProductTitle, so the text lasts for the whole run and must not be freed.
 * Any id without a case gets the empty text. Several texts are printf-style formats, and the
 * caller must supply arguments in the order and of the types their placeholders name.
 */
#include "app/strings.h"

// The parameter is a plain int so that a caller can pass IDS_ARCHIVE_CODE_BASE plus an extraction
// error code without a cast. For example, code 3 gives id 503 and the "3L - CRC_ERROR" text.
const char* LoadString(int id) {
    switch (id) {
        case IDS_OLE_INIT_FAILED:
            return "OLE 初始化失敗。請確認 OLE 程式庫的版本是否正確。";
        case IDS_SOCKETS_INIT_FAILED:
            return "Windows 通訊端安裝失敗。";
        // Returns the same constant that the message boxes use as their title, so this id and the
        // title always read alike.
        case IDS_PRODUCT_TITLE:
            return kProductTitle;
        case IDS_ABOUT_MENU:
            return "關於(&A)...";
        case IDS_CONFIRM_LEAVE:
            return "是否立即中止所有更新動作並離開更新程式?";
        case IDS_CONFIRM_STOP_WORKER:
            return "注意!更新精靈正在執行中\n您確定要中斷目前的動作並離開本更新安裝精靈?";
        case IDS_SOURCE_FOLDER_MISSING:
            return "找不到來源檔案目錄:";
        case IDS_FOLDER_CREATE_ERROR:
            return "建立資料夾發生錯誤!";
        case IDS_FILE_COPY_ERROR:
            return "複製檔案發生錯誤!";
        case IDS_CARD_NOT_WRITABLE:
            return "儲存卡無法寫入，請確定卡片是可寫入的狀態再重試一次";
        case IDS_CARD_TOO_SMALL:
            // Takes two %s in this order: the space the update needs, then the card's free space
            // counted with the old data that is about to be deleted.
            return "儲存卡空間不足，無法安裝更新資料。\n更新資料需要 %s，"
                   "儲存卡可用的空間(含即將刪除的舊導航資料)只有 %s。\n"
                   "請清出儲存卡的空間或改用容量較大的儲存卡後，再重試一次。";
        case IDS_UPDATE_INCOMPLETE:
            // The %s is the backup folder. The _NO_BACKUP text below has no placeholder, so the
            // caller picks between the two by whether a backup exists.
            return "更新未完成!複製更新資料時發生錯誤，儲存卡上的導航資料可能不完整。\n"
                   "您的個人資料已盡可能放回儲存卡，備份仍保留在:\n%s\n"
                   "請重新執行更新精靈。";
        case IDS_UPDATE_INCOMPLETE_NO_BACKUP:
            return "更新未完成!複製更新資料時發生錯誤，儲存卡上的導航資料可能不完整。\n"
                   "請重新執行更新精靈。";
        case IDS_REMOVABLE_STORAGE:
            return "卸除式存放裝置";
        case IDS_NO_REMOVABLE_DRIVE:
            return "找不到有效的卸除式存放裝置!";
        case IDS_CARD_CAPACITY:
            return "儲存卡容量:";
        case IDS_INTERNAL_APP_ERROR:
            return "內部應用程式錯誤。";
        case IDS_COMMAND_FAILED:
            return "命令失敗。";
        case IDS_NO_UPDATE_FOR_VERSION:
            return "此版本無更新程式可下載。";
        case IDS_NEWER_WIZARD_EXISTS:
            return "已有新版之更新精靈，請下載最新版本。";
        case IDS_NO_PRODUCT_ID:
            return "無法取得導航機的產品識別碼。";
        case IDS_MAP_ALREADY_LATEST:
            return "您的圖資已經是最新版本，目前無須更新，是否離開更新精靈?";
        case IDS_PREPARING_DATA:
            return "資料準備中，請稍候...";
        case IDS_EXTRACTING_FILE:
            // The %s is the archive's file name.
            return "%s 檔案解壓縮中，請稍候...";
        case IDS_ALL_FILES_EXTRACTED:
            return "所有檔案解壓縮完成.";
        case IDS_EXTRACT_LINE:
            return "解壓縮 %s";
        case IDS_MOVE_LINE:
            // Takes the source first and then the target.
            return "搬移 %s -> %s";
        case IDS_EXTRACT_SUMMARY:
            // %d expects an int and %.02f a double. Passing another type to the format is
            // undefined behaviour.
            return "總共解壓縮 %d 個檔案，總容量為 %.02fGb";
        case IDS_NO_VALID_ARCHIVE:
            return "找不到有效的壓縮檔案";
        case IDS_UNSUPPORTED_PACKAGE:
            return "!!!更新失敗!!!\n未支援的更新資料包";
        case IDS_EXTRACT_FAILED_BOX:
            return "很抱歉,更新精靈於解壓縮過程中發生錯誤!"
                   "\n請您確定所下載的資料包是完整的並且再重試一次，"
                   "如果持續遭遇此狀況建議您重新下載完整的更新資料包";
        case IDS_EXTRACT_FAILED_STATUS:
            return "解壓縮發生錯誤!!!";
        case IDS_ARCHIVE_ERROR_LINE:
            // The lines use \r\n because they go into the extraction log text. This one takes the
            // error-code text, and the next one takes the code text followed by a reason built
            // from an IDS_REASON_* format.
            return "\r\n!!!!!!!\r\n錯誤代碼:%s\r\n解壓縮中止\r\n";
        case IDS_ARCHIVE_ERROR_REASON_LINE:
            return "\r\n!!!!!!!\r\n錯誤代碼:%s\r\n錯誤原因:%s\r\n解壓縮中止\r\n";
        case IDS_VOLUME_SIZE_CHECK_FAILED:
            return "壓縮分割檔案大小檢驗錯誤";
        // Only codes 1 to 10 and 255 have a text. A code such as 11 gives id 511, which falls to
        // the empty default.
        case IDS_ARCHIVE_CODE_BASE + 1:
            return "1L - WARNING";
        case IDS_ARCHIVE_CODE_BASE + 2:
            return "2L - FATAL_ERROR";
        case IDS_ARCHIVE_CODE_BASE + 3:
            return "3L - CRC_ERROR";
        case IDS_ARCHIVE_CODE_BASE + 4:
            return "4L - LOCK_ERROR";
        case IDS_ARCHIVE_CODE_BASE + 5:
            return "5L - WRITE_ERROR";
        case IDS_ARCHIVE_CODE_BASE + 6:
            return "6L - OPEN_ERROR";
        case IDS_ARCHIVE_CODE_BASE + 7:
            return "7L - USER_ERROR";
        case IDS_ARCHIVE_CODE_BASE + 8:
            return "8L - MEMORY_ERROR";
        case IDS_ARCHIVE_CODE_BASE + 9:
            return "9L - CREATE_ERROR";
        case IDS_ARCHIVE_CODE_BASE + 10:
            return "10L - VOLUMECHK_ERROR";
        case IDS_ARCHIVE_CODE_BASE + 255:
            return "255L - USER_BREAK";
        case IDS_CANNOT_UPDATE_VERSION:
            return "此版本無法更新。";
        case IDS_REASON_CRC:
            return "%s 的資料未通過 CRC 檢查，檔案已刪除";
        case IDS_REASON_CREATE:
            // Takes the path first and then a second %s with the cause.
            return "無法建立 %s：%s";
        case IDS_REASON_WRITE:
            return "無法寫入 %s：%s";
        case IDS_REASON_UNSAFE_PATH:
            return "%s 的路徑會寫到解壓縮目錄之外，未解壓縮";
        case IDS_REASON_UNSAFE_LINK:
            return "%s 是指向解壓縮目錄之外的連結，未解壓縮";
        case IDS_REASON_PASSWORD:
            return "%s 有密碼保護，無法解壓縮";
        case IDS_REASON_DAMAGED:
            return "壓縮檔損毀或分割檔案不完整：%s";
        case IDS_EXTRACT_NO_ROOM:
            // Takes three %s: the space needed, the place being written, and the space left there.
            return "電腦的磁碟空間不足，未解壓縮任何檔案。\n解壓縮需要 %s，%s 只剩 %s。"
                   "\n請清出磁碟空間後再試一次。";
        case IDS_EXTRACT_DISK_FULL:
            return "電腦的磁碟已滿，解壓縮無法完成（寫入 %s 時）。"
                   "\n請清出磁碟空間後再試一次，所下載的資料包不必重新下載。";
        case IDS_REASON_NO_ROOM:
            // Takes the space needed and then the space left.
            return "磁碟空間不足：需要 %s，只剩 %s";
        case IDS_TOOL_VERSION:
            return "V2.0.0.34";
        case IDS_SERVICE_CERTIFICATE_FAILED:
            return "無法確認更新服務的安全憑證，連線已中止。請稍後再試或與QUORVA客服聯絡。";
        case IDS_UPDATE_LIST_INSECURE_ADDRESS:
            return "更新清單中有未加密(http)的下載位址，為了您的安全，更新已停止，未下載任何檔案。"
                   "請稍後再試或與QUORVA客服聯絡。";
        // Any id not listed above gets "" and never a null pointer, so callers may use the result
        // directly.
        default:
            return "";
    }
}
