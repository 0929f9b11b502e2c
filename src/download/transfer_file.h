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
    Completed,       // the body is complete in the part file, or the local file was kept
    ConnectionLost,  // a transfer error while the body was copied; the part keeps what came
    NotRar,          // the body is not an update file (no "Rar!", or an HTTP error status)
    SessionError,    // the URI could not be opened; errorText says why
    FolderError,     // the download folder could not be created; errorText says why
    WriteError,      // the local file could not be created or written; errorText says why
    Cancelled,       // the stop check asked to give up; the part keeps what came
    SizeMismatch,    // the body is not the size the signed list gives; the part is gone
};

const char* TransferOutcomeName(TransferOutcome outcome);

struct TransferResult {
    TransferOutcome outcome = TransferOutcome::SessionError;
    std::string errorText;
    std::string localPath;    // Windows form; set once the name is known
    std::string partialPath;  // where the body is received, beside localPath
    // True once the body goes to partialPath (Completed: the whole body is
    // there); false when a present copy of localPath was kept.
    bool fetched = false;
    uint64_t resumedFrom = 0;  // bytes of an earlier part that this transfer continued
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
//
// The body is received under the part name beside the file (PartialFileNameOf)
// and the file itself is never touched here, so that a failed transfer cannot
// spoil a good copy; ReplaceFileWithPart puts a complete, checked part in its
// place. A part left by an earlier transfer is continued with a range request;
// a server that sends the whole body instead has it written anew. A file
// already there is compared with the body's first four bytes and size, asked
// for as a range, so that a copy that is kept costs no body.
//
// With `expectedSize` (the size the signed list gives) the transfer ends at
// that size: a server that announces another size, or sends more, ends it
// with SizeMismatch and the part never grows past the size.
TransferResult TransferFile(TransferContext& context, const std::string& uri, int index,
                            uint64_t expectedSize = 0);

// Replaces the local file (if any) with the complete part of `result`.
// Answers a Windows error code; on failure the part stays where it is.
uint32_t ReplaceFileWithPart(const TransferResult& result);

// The first `maxCharacters` characters of a UTF-8 text.
std::string TruncateCharacters(const std::string& text, size_t maxCharacters);
