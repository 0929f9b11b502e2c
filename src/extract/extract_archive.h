#pragma once

#include <string_view>

class DecompressSession;

enum class ExtractOutcome {
    Succeeded,
    Failed,     // the log holds the error line, unless the archive could not be opened at all
    Cancelled,  // the page asked the worker to stop; nothing more may happen in this run
};

// Extracts one archive, or the volume set whose first volume it is, into
// `destination` (Windows form) with the stored paths, overwriting without
// asking. The volumes are found in the archive's folder by the numbering rule
// its main header declares and size-checked before anything is written.
// Every file's data is checked against the CRC-32 of its header, and entries
// that would land outside the destination are refused. Each file gets its
// log line before it is written; a failure ends the call with one error line.
ExtractOutcome ExtractArchiveTo(DecompressSession& session, std::string_view destination,
                                std::string_view archivePath);
