#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Windows error codes, the vocabulary in which every platform operation
// reports failure. Zero means success.
enum WinErrorCode : uint32_t {
    kErrorSuccess = 0,
    kErrorInvalidFunction = 1,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorInvalidDrive = 15,
    kErrorNotSameDevice = 17,
    kErrorWriteProtect = 19,
    kErrorNotReady = 21,
    kErrorSharingViolation = 32,
    kErrorHandleEof = 38,
    kErrorHandleDiskFull = 39,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorDiskFull = 112,
    kErrorInvalidName = 123,
    kErrorDirNotEmpty = 145,
    kErrorBusy = 170,
    kErrorAlreadyExists = 183,
    kErrorFilenameTooLong = 206,
    kErrorDirectory = 267,
    kErrorOperationAborted = 995,
    kErrorMediaChanged = 1110,
    kErrorIoDevice = 1117,
    kErrorCantAccessFile = 1920,
    kErrorCantResolveFilename = 1921,
};

// Maps an errno value onto the Windows code that the same failure gives there.
// ENOENT maps to kErrorFileNotFound; callers that know the parent folder is
// missing report kErrorPathNotFound instead.
uint32_t ErrorFromErrno(int err);

// Whether every following file written to the same volume would meet this
// error too: a full or write-protected volume, one that is gone or not ready,
// a device error, another medium in the drive. A copy stops at the first.
bool ErrorHitsEveryFollowingFile(uint32_t code);

// The text Windows shows for an error code, in Traditional Chinese for the
// common codes, without a trailing line end.
std::string FormatMessageText(uint32_t code);

}  // namespace platform
