#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/events.h"

class DecompressSession;

// The error codes of the extraction log; 10 belongs to the volume-size check.
enum ArchiveErrorCode : int {
    kArchiveOk = 0,
    kArchiveWarning = 1,
    kArchiveFatal = 2,
    kArchiveCrc = 3,
    kArchiveLock = 4,
    kArchiveWrite = 5,
    kArchiveOpen = 6,
    kArchiveUser = 7,
    kArchiveMemory = 8,
    kArchiveCreate = 9,
    kArchiveVolumeCheck = 10,
    kArchiveUserBreak = 255,
};

// "3L - CRC_ERROR" and so on; empty for a code outside the table.
std::string ArchiveCodeText(int code);

// How a path is shown in the log: without the card image's folder
// (ExtractRoot + SDCardFolder, counted in UTF-16 units).
std::string ShownPath(const DecompressSession& session, std::string_view path);

enum class EntryReport { Continue, Cancelled };

// One log line per extracted file (isExtraction, oldPath absent) or per moved
// file (the new path, then the old path). Adds to ExtractedFileCount, posts
// the refresh notice at most about once a second, and, when `cancel` is
// given, answers Cancelled once the page has asked the worker to stop; the
// page's own thread passes no event.
EntryReport ReportArchiveEntry(DecompressSession& session, std::string_view path, bool isExtraction,
                               std::optional<std::string_view> oldPath,
                               const platform::EventHandle& cancel);

// The error line of a failed extraction; code 0 writes nothing.
void ReportArchiveError(DecompressSession& session, int code, std::string_view reason);
