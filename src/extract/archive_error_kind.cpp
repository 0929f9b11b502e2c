/*
 * Maps failures of the two archive readers onto the extraction log's error codes. libarchive
 * errors are sorted first by errno and then by their message; header reader statuses map one to
 * one.
 */
#include "extract/archive_error_kind.h"

#include <cerrno>

#include "extract/archive_report.h"
#include "extract/ascii_text.h"

int ArchiveCodeForLibarchiveError(int archiveErrno, std::string_view message) {
    switch (archiveErrno) {
        case ENOMEM:
            return kArchiveMemory;
        case ECANCELED:
            return kArchiveUserBreak;
        case ENOENT:
        case EACCES:
        case EPERM:
        case EISDIR:
        case ENOTDIR:
        case EMFILE:
        case ENFILE:
            return kArchiveOpen;
        default:
            break;
    }
    // The message is matched without regard to case, so "Checksum error" under an unlisted errno
    // gives kArchiveCrc.
    const std::string lower = LowerAscii(message);
    if (lower.find("crc") != std::string::npos || lower.find("checksum") != std::string::npos) {
        return kArchiveCrc;
    }
    return kArchiveFatal;
}

int ArchiveCodeForHeaderStatus(RarHeaderStatus status) {
    switch (status) {
        case RarHeaderStatus::Ok:
            return kArchiveOk;
        case RarHeaderStatus::OpenFailed:
            return kArchiveOpen;
        case RarHeaderStatus::NotRar:
        case RarHeaderStatus::Truncated:
        case RarHeaderStatus::Corrupt:
        case RarHeaderStatus::Encrypted:
        case RarHeaderStatus::BrokenSet:
        case RarHeaderStatus::MissingVolume:
            return kArchiveFatal;
    }
    // A value outside the listed enumerators is also fatal.
    return kArchiveFatal;
}
