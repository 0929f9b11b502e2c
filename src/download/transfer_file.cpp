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
constexpr long kFirstHttpErrorStatus = 400;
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

TransferResult TransferFile(TransferContext& context, const std::string& uri, int index) {
    TransferResult result;
    const std::string name = FileNameOfUri(uri);
    if (!IsUsableLocalFileName(name)) {
        return Ended(result, TransferOutcome::SessionError,
                     TruncateCharacters(FormatText(kBadFileNameCauseFormat, uri.c_str()),
                                        kMaxErrorTextCharacters));
    }
    result.localPath = context.downloadFolder + name;

    HttpBodyStream body(context.session, context.stopRequested);
    switch (body.Open(uri, std::strlen(kRarSignature))) {
        case StreamResult::Ok:
            break;
        case StreamResult::Stopped:
            return Ended(result, TransferOutcome::Cancelled);
        case StreamResult::Failed:
            return Ended(result, TransferOutcome::SessionError,
                         TruncateCharacters(body.ErrorText(), kMaxErrorTextCharacters));
    }
    if (context.modelCode != "TR27" && !StartsLikeRar(body.Pending())) {
        return Ended(result, TransferOutcome::NotRar);
    }
    // An error page is never the file, even where the signature is not tested.
    if (body.StatusCode() >= kFirstHttpErrorStatus) {
        return Ended(result, TransferOutcome::NotRar);
    }
    const std::optional<uint64_t> bodySize = body.BodySize();

    const uint32_t folderError = platform::CreateFolder(context.downloadFolder);
    if (folderError != platform::kErrorSuccess && folderError != platform::kErrorAlreadyExists) {
        return Ended(result, TransferOutcome::FolderError,
                     FormatText(kFolderFailedCauseFormat, context.downloadFolder.c_str(),
                                platform::FormatMessageText(folderError).c_str()));
    }
    if (KeepsPresentCopy(LocalFileSize(result.localPath), bodySize)) {
        return Ended(result, TransferOutcome::Completed);
    }

    const auto writeFailed = [&](uint32_t error) {
        return Ended(result, TransferOutcome::WriteError,
                     FormatText(kWriteFailedCauseFormat, result.localPath.c_str(),
                                platform::FormatMessageText(error).c_str()));
    };
    platform::File local;
    if (const uint32_t error = local.Open(result.localPath, platform::File::Mode::CreateAlways);
        error != platform::kErrorSuccess) {
        return writeFailed(error);
    }
    result.fetched = true;

    const auto start = std::chrono::steady_clock::now();
    RepaintPacer repaint;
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
    char block[kBlockBytes];
    for (;;) {
        if (context.stopRequested && context.stopRequested()) {
            return Ended(result, TransferOutcome::Cancelled);
        }
        size_t got = 0;
        const StreamResult read = body.Read(block, sizeof block, got);
        if (read == StreamResult::Stopped) {
            return Ended(result, TransferOutcome::Cancelled);
        }
        if (read == StreamResult::Failed) {
            return Ended(result, TransferOutcome::ConnectionLost);
        }
        if (got == 0) {
            break;
        }
        received += got;
        const int percent = TransferPercent(received, bodySize, index, context.share);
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
    if (const uint32_t error = local.Write(batch.data(), batch.size());
        error != platform::kErrorSuccess) {
        return writeFailed(error);
    }
    if (const uint32_t error = local.Close(); error != platform::kErrorSuccess) {
        return writeFailed(error);
    }
    return Ended(result, TransferOutcome::Completed);
}
