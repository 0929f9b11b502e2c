#include "download/transfer_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "download/download_paths.h"
#include "download/download_texts.h"
#include "download/format_text.h"
#include "download/transfer_arithmetic.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

constexpr size_t kBlockBytes = 512;
// Blocks are collected before they go to disk, so that a large file does not
// cost a system call per block.
constexpr size_t kWriteBatchBytes = 256 * 1024;
constexpr const char* kRarSignature = "Rar!";
constexpr long kOkStatus = 200;
constexpr long kPartialContentStatus = 206;
constexpr long kFirstHttpErrorStatus = 400;
constexpr long kRangeNotSatisfiableStatus = 416;
// The status text follows the copy at least this often, and on every new
// percentage and repaint.
constexpr uint64_t kTextRefreshMs = 50;

TransferResult Ended(TransferResult result, TransferOutcome outcome, std::string errorText = {}) {
    result.outcome = outcome;
    result.errorText = std::move(errorText);
    return result;
}

// The first four body bytes compared, as a zero-terminated text, with "Rar!".
bool StartsLikeRar(std::string_view body) {
    char head[8] = {};
    std::memcpy(head, body.data(), std::min<size_t>(4, body.size()));
    return std::strcmp(head, kRarSignature) == 0;
}

std::optional<uint64_t> LocalFileSize(const std::string& path) {
    const uint32_t attributes = platform::GetFileAttributes(path);
    uint64_t size = 0;
    if (attributes == platform::kInvalidFileAttributes ||
        (attributes & platform::kAttributeDirectory) != 0 ||
        platform::GetFileSize(path, size) != platform::kErrorSuccess) {
        return std::nullopt;
    }
    return size;
}

// The size of a part an earlier transfer left that a range request can
// continue: a file with bytes in it that, where the signature is tested,
// starts like an update file. A part that does not is removed, since its
// bytes are not the body's; an empty one is simply written anew.
std::optional<uint64_t> ContinuablePartSize(const std::string& path, bool signatureTested) {
    const std::optional<uint64_t> size = LocalFileSize(path);
    if (!size || *size == 0) {
        return std::nullopt;
    }
    if (!signatureTested) {
        return size;
    }
    platform::File file;
    char head[4] = {};
    size_t done = 0;
    if (file.Open(path, platform::File::Mode::Read) == platform::kErrorSuccess &&
        file.Read(head, sizeof head, done) == platform::kErrorSuccess &&
        StartsLikeRar(std::string_view(head, done))) {
        return size;
    }
    file.Close();
    platform::DeleteFile(path);
    return std::nullopt;
}

uint64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace

const char* TransferOutcomeName(TransferOutcome outcome) {
    switch (outcome) {
        case TransferOutcome::Completed:
            return "Completed";
        case TransferOutcome::ConnectionLost:
            return "ConnectionLost";
        case TransferOutcome::NotRar:
            return "NotRar";
        case TransferOutcome::SessionError:
            return "SessionError";
        case TransferOutcome::FolderError:
            return "FolderError";
        case TransferOutcome::WriteError:
            return "WriteError";
        case TransferOutcome::Cancelled:
            return "Cancelled";
        case TransferOutcome::SizeMismatch:
            return "SizeMismatch";
    }
    return "?";
}

std::string TruncateCharacters(const std::string& text, size_t maxCharacters) {
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (characters == maxCharacters) {
                return text.substr(0, at);
            }
            ++characters;
        }
    }
    return text;
}

TransferResult TransferFile(TransferContext& context, const std::string& uri, int index,
                            uint64_t expectedSize) {
    TransferResult result;
    const std::string name = FileNameOfUri(uri);
    if (!IsUsableLocalFileName(name)) {
        return Ended(result, TransferOutcome::SessionError,
                     TruncateCharacters(FormatText(kBadFileNameCauseFormat, uri.c_str()),
                                        kMaxErrorTextCharacters));
    }
    result.localPath = context.downloadFolder + name;
    result.partialPath = context.downloadFolder + PartialFileNameOf(name);
    const bool signatureTested = context.modelCode != "TR27";
    std::optional<uint64_t> part = ContinuablePartSize(result.partialPath, signatureTested);
    // A part already longer than the file can be is not the file's.
    if (part && expectedSize != 0 && *part > expectedSize) {
        platform::DeleteFile(result.partialPath);
        part.reset();
    }
    const auto wrongSize = [&result] {
        platform::DeleteFile(result.partialPath);
        return Ended(result, TransferOutcome::SizeMismatch);
    };

    // Asking for the rest of a part: how the server answered decides whether
    // the part is continued, already whole, written anew or given up.
    std::optional<HttpBodyStream> body;
    uint64_t resumedFrom = 0;
    std::optional<uint64_t> bodySize;
    bool partIsWhole = false;
    if (part) {
        body.emplace(context.session, context.stopRequested);
        const StreamResult opened = body->Open(uri, std::strlen(kRarSignature), *part);
        if (opened == StreamResult::Stopped) {
            return Ended(result, TransferOutcome::Cancelled);
        }
        const long status = body->StatusCode();
        if (opened == StreamResult::Failed) {
            // The server took up the continuation and the connection broke.
            if (status == kPartialContentStatus) {
                return Ended(result, TransferOutcome::ConnectionLost);
            }
            return Ended(result, TransferOutcome::SessionError,
                         TruncateCharacters(body->ErrorText(), kMaxErrorTextCharacters));
        }
        const std::optional<ContentRange>& range = body->Range();
        if (status == kPartialContentStatus && range && range->satisfied && range->first == *part &&
            range->size && range->last + 1 == *range->size) {
            resumedFrom = *part;
            bodySize = range->size;
        } else if (status == kRangeNotSatisfiableStatus && range && !range->satisfied &&
                   range->size == part) {
            // An earlier transfer received the whole body and ended before
            // the file was put in place.
            resumedFrom = *part;
            bodySize = part;
            partIsWhole = true;
        } else if (status == kOkStatus) {
            // The server sends the whole body; the part is written anew.
        } else if (status >= kFirstHttpErrorStatus && status != kRangeNotSatisfiableStatus) {
            // An error page: the part is kept for the next attempt.
            return Ended(result, TransferOutcome::NotRar);
        } else {
            // An answer that does not continue the part: start over.
            platform::DeleteFile(result.partialPath);
            body.reset();
        }
    }
    // A copy already here is checked against the body's first bytes and size
    // alone, so that no whole body is sent for a file that will be kept.
    bool presentCopyMatches = false;
    const std::optional<uint64_t> present = part ? std::nullopt : LocalFileSize(result.localPath);
    if (present) {
        body.emplace(context.session, context.stopRequested);
        const size_t headBytes = std::strlen(kRarSignature);
        const StreamResult opened = body->Open(uri, headBytes, 0, headBytes - 1);
        if (opened == StreamResult::Stopped) {
            return Ended(result, TransferOutcome::Cancelled);
        }
        if (opened == StreamResult::Failed) {
            return Ended(result, TransferOutcome::SessionError,
                         TruncateCharacters(body->ErrorText(), kMaxErrorTextCharacters));
        }
        const long status = body->StatusCode();
        const std::optional<ContentRange>& range = body->Range();
        if (status == kPartialContentStatus && range && range->satisfied && range->first == 0 &&
            range->size) {
            if (signatureTested && !StartsLikeRar(body->Pending())) {
                return Ended(result, TransferOutcome::NotRar);
            }
            if (KeepsPresentCopy(present, range->size)) {
                bodySize = range->size;
                presentCopyMatches = true;
            } else {
                body.reset();
            }
        } else if (status == kOkStatus) {
            // A server without ranges sends the whole body: it serves as the transfer.
        } else if (status >= kFirstHttpErrorStatus && status != kRangeNotSatisfiableStatus) {
            return Ended(result, TransferOutcome::NotRar);
        } else {
            body.reset();
        }
    }
    if (!body) {
        body.emplace(context.session, context.stopRequested);
        switch (body->Open(uri, std::strlen(kRarSignature))) {
            case StreamResult::Ok:
                break;
            case StreamResult::Stopped:
                return Ended(result, TransferOutcome::Cancelled);
            case StreamResult::Failed:
                return Ended(result, TransferOutcome::SessionError,
                             TruncateCharacters(body->ErrorText(), kMaxErrorTextCharacters));
        }
    }
    if (resumedFrom == 0 && !presentCopyMatches) {
        if (signatureTested && !StartsLikeRar(body->Pending())) {
            return Ended(result, TransferOutcome::NotRar);
        }
        // An error page is never the file, even where the signature is not tested.
        if (body->StatusCode() >= kFirstHttpErrorStatus) {
            return Ended(result, TransferOutcome::NotRar);
        }
        bodySize = body->BodySize();
    }

    // A server that announces another size than the signed list is refused
    // before a byte is written.
    if (expectedSize != 0 && bodySize && *bodySize != expectedSize) {
        return wrongSize();
    }
    const uint32_t folderError = platform::CreateFolder(context.downloadFolder);
    if (folderError != platform::kErrorSuccess && folderError != platform::kErrorAlreadyExists) {
        return Ended(result, TransferOutcome::FolderError,
                     FormatText(kFolderFailedCauseFormat, context.downloadFolder.c_str(),
                                platform::FormatMessageText(folderError).c_str()));
    }
    if (KeepsPresentCopy(LocalFileSize(result.localPath), bodySize)) {
        // The copy that is there stands for the body; a part beside it is of
        // no more use.
        if (part) {
            platform::DeleteFile(result.partialPath);
        }
        return Ended(result, TransferOutcome::Completed);
    }
    result.fetched = true;
    result.resumedFrom = resumedFrom;
    if (partIsWhole) {
        return Ended(result, TransferOutcome::Completed);
    }

    const auto writeFailed = [&](uint32_t error) {
        return Ended(result, TransferOutcome::WriteError,
                     FormatText(kWriteFailedCauseFormat, result.partialPath.c_str(),
                                platform::FormatMessageText(error).c_str()));
    };
    platform::File local;
    if (resumedFrom > 0) {
        if (const uint32_t error =
                local.Open(result.partialPath, platform::File::Mode::OpenExisting);
            error != platform::kErrorSuccess) {
            return writeFailed(error);
        }
        if (const uint32_t error = local.Seek(resumedFrom); error != platform::kErrorSuccess) {
            return writeFailed(error);
        }
    } else if (const uint32_t error =
                   local.Open(result.partialPath, platform::File::Mode::CreateAlways);
               error != platform::kErrorSuccess) {
        return writeFailed(error);
    }

    const auto start = std::chrono::steady_clock::now();
    RepaintPacer repaint;
    // Bytes of this transfer; the bar counts the resumed part too, the rate
    // only what came now.
    uint64_t received = 0;
    int shownPercent = -1;
    std::string shownText;
    int textPercent = -1;
    uint64_t textMs = 0;
    const auto showText = [&](uint64_t elapsedMs, int percent) {
        std::string text = DownloadingStatusText(TransferRate(received, elapsedMs), percent);
        if (text != shownText) {
            context.view.SetStatusText(text);
            shownText = std::move(text);
        }
        textPercent = percent;
        textMs = elapsedMs;
    };
    std::vector<char> batch;
    batch.reserve(kWriteBatchBytes);
    // What arrived stays in the part for the next attempt, however the copy ends.
    const auto endWith = [&](TransferOutcome outcome) {
        if (const uint32_t error = local.Write(batch.data(), batch.size());
            error != platform::kErrorSuccess) {
            return writeFailed(error);
        }
        if (const uint32_t error = local.Close(); error != platform::kErrorSuccess) {
            return writeFailed(error);
        }
        return Ended(result, outcome);
    };
    char block[kBlockBytes];
    for (;;) {
        if (context.stopRequested && context.stopRequested()) {
            return endWith(TransferOutcome::Cancelled);
        }
        size_t got = 0;
        const StreamResult read = body->Read(block, sizeof block, got);
        if (read == StreamResult::Stopped) {
            return endWith(TransferOutcome::Cancelled);
        }
        if (read == StreamResult::Failed) {
            return endWith(TransferOutcome::ConnectionLost);
        }
        if (got == 0) {
            break;
        }
        if (expectedSize != 0 && resumedFrom + received + got > expectedSize) {
            local.Close();
            return wrongSize();
        }
        received += got;
        const int percent = TransferPercent(resumedFrom + received, bodySize, index, context.share);
        if (percent != shownPercent) {
            context.view.SetProgress(percent);
            shownPercent = percent;
        }
        batch.insert(batch.end(), block, block + got);
        if (batch.size() >= kWriteBatchBytes) {
            if (const uint32_t error = local.Write(batch.data(), batch.size());
                error != platform::kErrorSuccess) {
                return writeFailed(error);
            }
            batch.clear();
        }
        const uint64_t elapsedMs = MillisecondsSince(start);
        const bool repaintDue = repaint.Due(elapsedMs);
        // Formatting the text for every block would cost more than the copy
        // itself; the page cannot show changes faster than this anyway.
        if (repaintDue || percent != textPercent || elapsedMs >= textMs + kTextRefreshMs) {
            showText(elapsedMs, percent);
        }
        if (repaintDue) {
            context.poster.Post(kMsgRepaint, 0, 0);
        }
    }
    // The file's last block is always reflected in the text.
    if (received > 0) {
        showText(MillisecondsSince(start), shownPercent);
    }
    // A body shorter than announced is never taken for the whole file.
    if ((bodySize && resumedFrom + received != *bodySize) ||
        (expectedSize != 0 && resumedFrom + received != expectedSize)) {
        return endWith(TransferOutcome::ConnectionLost);
    }
    return endWith(TransferOutcome::Completed);
}

uint32_t ReplaceFileWithPart(const TransferResult& result) {
    const uint32_t deleted = platform::DeleteFile(result.localPath);
    if (deleted != platform::kErrorSuccess && deleted != platform::kErrorFileNotFound &&
        deleted != platform::kErrorPathNotFound) {
        return deleted;
    }
    // Should the move not happen, the whole part is still found by the next
    // run and put in place after its check.
    return platform::MoveFile(result.partialPath, result.localPath);
}
