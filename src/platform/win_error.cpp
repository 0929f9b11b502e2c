/*
 * Converts errno values into the Windows error codes the platform layer reports, decides which
 * codes mean the whole volume is unusable so that a copy can stop early, and turns a code into its
 * Traditional Chinese message text. The three functions are independent switch lookups that share
 * no state.
 */
#include "platform/win_error.h"

#include <cerrno>

namespace platform {

// Several errno values collapse onto one code, e.g. EACCES, EPERM and EISDIR all give
// kErrorAccessDenied (5). Only 0 gives kErrorSuccess; any errno not listed, such as EAGAIN, falls
// to kErrorInvalidFunction (1), so an unmapped failure is still reported as a failure.
uint32_t ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        // Writing to or opening a folder as if it were a file is reported as a plain access
        // denial.
        case EISDIR:
            return kErrorAccessDenied;
        case EROFS:
            return kErrorWriteProtect;
        case EEXIST:
            return kErrorAlreadyExists;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case ENOSPC:
        // An exceeded quota and a file too large for the volume are both reported as a full disk,
        // which ErrorHitsEveryFollowingFile treats as stopping the copy.
        case EDQUOT:
        case EFBIG:
            return kErrorDiskFull;
        case EBUSY:
        case ETXTBSY:
            return kErrorSharingViolation;
        case EXDEV:
            return kErrorNotSameDevice;
        case ENAMETOOLONG:
            return kErrorFilenameTooLong;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case EBADF:
            return kErrorInvalidHandle;
        case EINVAL:
            return kErrorInvalidParameter;
        case EIO:
            return kErrorIoDevice;
        // A device that has vanished and a slot with no medium both become "not ready", which also
        // stops every following file.
        case ENODEV:
        case ENXIO:
        case ENOMEDIUM:
            return kErrorNotReady;
        case ELOOP:
            return kErrorCantResolveFilename;
        case ECANCELED:
            // Any other errno reaching here, including one added later to a caller, is reported as
            // an invalid function.
            return kErrorOperationAborted;
        default:
            return kErrorInvalidFunction;
    }
}

// Answers true only for the seven codes listed. Access denial, a missing file or a sharing
// violation stays a per-file error, so the copy goes on with the next file.
bool ErrorHitsEveryFollowingFile(uint32_t code) {
    switch (code) {
        case kErrorDiskFull:
        case kErrorHandleDiskFull:
        case kErrorWriteProtect:
        case kErrorNotReady:
        case kErrorInvalidDrive:
        case kErrorIoDevice:
        case kErrorMediaChanged:
            return true;
        default:
            return false;
    }
}

// The text carries no trailing line end, so callers can join it into their own sentences.
std::string FormatMessageText(uint32_t code) {
    switch (code) {
        case kErrorSuccess:
            return "操作順利完成。";
        case kErrorInvalidFunction:
            return "不正確的函數。";
        case kErrorFileNotFound:
            return "系統找不到指定的檔案。";
        case kErrorPathNotFound:
            return "系統找不到指定的路徑。";
        case kErrorTooManyOpenFiles:
            return "系統無法開啟檔案。";
        case kErrorAccessDenied:
            return "存取被拒。";
        case kErrorInvalidHandle:
            return "無效的代碼。";
        case kErrorNotEnoughMemory:
            return "沒有足夠的儲存體可以處理這個命令。";
        case kErrorInvalidDrive:
            return "系統找不到指定的磁碟機。";
        case kErrorNotSameDevice:
            return "系統無法將檔案移到不同的磁碟機。";
        case kErrorWriteProtect:
            return "媒體是防寫的。";
        case kErrorNotReady:
            return "裝置未就緒。";
        case kErrorSharingViolation:
            return "程序無法存取檔案，因為檔案正由另一個程序使用。";
        case kErrorHandleEof:
            return "已到檔案結尾。";
        case kErrorHandleDiskFull:
            return "磁碟已滿。";
        case kErrorFileExists:
            return "檔案存在。";
        case kErrorInvalidParameter:
            return "參數錯誤。";
        case kErrorDiskFull:
            return "磁碟空間不足。";
        case kErrorDirNotEmpty:
            return "目錄不是空的。";
        case kErrorBusy:
            return "要求的資源正在使用中。";
        case kErrorAlreadyExists:
            return "當檔案已存在時，無法建立該檔案。";
        case kErrorInvalidName:
            return "檔案名稱、目錄名稱或磁碟區標籤語法錯誤。";
        case kErrorFilenameTooLong:
            return "檔案名稱或副檔名太長。";
        case kErrorDirectory:
            return "目錄名稱無效。";
        case kErrorOperationAborted:
            return "由於執行緒結束或應用程式要求，已中止 I/O 操作。";
        case kErrorMediaChanged:
            return "磁碟機中的媒體可能已變更。";
        case kErrorIoDevice:
            return "由於 I/O 裝置錯誤，無法執行此要求。";
        case kErrorCantAccessFile:
            return "系統無法存取此檔案。";
        case kErrorCantResolveFilename:
            return "無法解析檔案名稱。";
        // A code outside the table gets a generic text with the decimal code in parentheses, so
        // the number is never lost.
        default:
            return "未知的錯誤 (" + std::to_string(code) + ")。";
    }
}

}  // namespace platform
