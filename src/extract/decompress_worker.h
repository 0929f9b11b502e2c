#pragma once

#include <cstdint>
#include <memory>
#include <string>

class DecompressSession;

// Notices the extraction worker posts to the decompress page.
enum DecompressNotice : uint32_t {
    kMsgNoValidArchive = 1025,
    kMsgNewStatus = 1026,
    kMsgAllExtracted = 1027,
    kMsgDecompressFailed = 1041,
};
// The control id the worker "presses" at the end of every run that was not
// cancelled (posted as a command with this id as wParam).
inline constexpr uintptr_t kNextButtonId = 1;

// DecompressStatus values.
inline constexpr int kStatusUnsupportedPackage = 256;
inline constexpr int kStatusExtractionFailed = 257;

// UPD.exe gives UPD: the characters before the one that precedes the first
// "exe". A name without "exe" in that place stays as it is.
std::string ShortenUpdateExeName(const std::string& name);

// One run of the extraction worker on the calling thread: chooses the package
// by UpdateType, finds and extracts its archives into the card image, and
// reports through the page's notices. A run the page cancels returns at its
// next file without any further step.
void RunDecompressWorker(DecompressSession& session);

// The page's opening steps: status string 316, an empty log, the file count
// at 0; then the run starts as the wizard's worker (fresh CancelEvent and
// WorkerDoneEvent, WorkerThread set until it ends).
void StartDecompressWorker(const std::shared_ptr<DecompressSession>& session);

// The page's handling of the completion notice: appends the summary line
// (files and total size of the card image) and writes the log file unless the
// log read by the last extraction was today's.
void HandleDecompressCompletion(DecompressSession& session);

// The summary line for a file count and a total size in bytes, without line end.
std::string ExtractSummaryLine(int fileCount, uint64_t totalBytes);
