#pragma once

#include <functional>
#include <string>

#include "app/page_poster.h"
#include "download/download_view.h"
#include "download/http_body_stream.h"

// How one transfer ended. The first five are the engine's classic outcomes;
// WriteError and Cancelled are failures of this side that must not be
// retried as if the network had failed.
enum class TransferOutcome {
    Completed,       // the local file is complete, or was already there with the right size
    ConnectionLost,  // a transfer error while the body was copied; a partial file may be left
    NotRar,          // the body is not an update file (no "Rar!", or an HTTP error status)
    SessionError,    // the URI could not be opened; errorText says why
    FolderError,     // the download folder could not be created; errorText says why
    WriteError,      // the local file could not be created or written; errorText says why
    Cancelled,       // the stop check asked to give up; a partial file may be left
};

const char* TransferOutcomeName(TransferOutcome outcome);

struct TransferResult {
    TransferOutcome outcome = TransferOutcome::SessionError;
    std::string errorText;
    std::string localPath;  // Windows form; set once the name is known
    bool fetched = false;   // false when a present copy was kept
};

// What the engine needs for the files of one download run.
struct TransferContext {
    HttpSession& session;
    std::string modelCode;       // "TR27" skips the signature test
    std::string downloadFolder;  // Windows form, ending with a backslash
    int share = 100;             // progress bar share of each file
    DownloadView& view;
    PagePoster& poster;
    std::function<bool()> stopRequested;
};

// Error texts of the transport keep at most this many characters.
inline constexpr size_t kMaxErrorTextCharacters = 255;

// Fetches file `index` of the run from `uri` into the download folder: the
// signature test, the body size, the folder, the reuse of a present copy of
// the same size and the copy in 512-byte blocks with the page's percentage,
// rate text and once-per-second repaint notice.
TransferResult TransferFile(TransferContext& context, const std::string& uri, int index);

// The first `maxCharacters` characters of a UTF-8 text.
std::string TruncateCharacters(const std::string& text, size_t maxCharacters);
