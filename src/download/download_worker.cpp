#include "download/download_worker.h"

#include <optional>

#include "app/app_folders.h"
#include "download/download_paths.h"
#include "download/download_texts.h"
#include "download/file_verification.h"
#include "download/format_text.h"
#include "download/http_body_stream.h"
#include "download/transfer_arithmetic.h"
#include "download/transfer_file.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

// Ends the worker's hold on the wizard before its last message box or
// command: WorkerThread is null and WorkerDoneEvent set, so the page neither
// asks about a running worker nor waits for it.
void ReleaseWorkerSlot(WizardState& state, const platform::EventHandle& done) {
    {
        std::lock_guard guard(state.workerLock);
        state.WorkerThread.reset();
    }
    if (done) {
        done->Set();
    }
}

// A part that could not be written is removed; a file that was already
// there is left alone.
void DeletePart(const TransferResult& result) {
    if (result.fetched && !result.partialPath.empty()) {
        platform::DeleteFile(result.partialPath);
    }
}

std::string MegabytesText(uint64_t bytes) {
    const uint64_t tenths = (bytes * 10 + (1 << 20) - 1) / (1 << 20);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

}  // namespace

std::optional<std::string> NoRoomForDownload(const WizardState& state) {
    uint64_t needed = 0;
    for (const uint64_t size : state.UpdateFileSizes) {
        needed += size;
    }
    if (needed == 0) {
        return std::nullopt;
    }
    // The folder may not exist yet; the program's folder lies on the same disk.
    const std::string folder = DownloadFolderOf(state.ExeFolder);
    platform::DiskSpace space;
    if (platform::GetDiskFreeSpace(folder, space) != platform::kErrorSuccess &&
        platform::GetDiskFreeSpace(state.ExeFolder, space) != platform::kErrorSuccess) {
        return std::nullopt;  // unknown: the writes report a full disk themselves
    }
    if (space.freeBytesAvailable >= needed) {
        return std::nullopt;
    }
    return FormatText(kNoRoomForDownloadFormat, MegabytesText(needed).c_str(), folder.c_str(),
                      MegabytesText(space.freeBytesAvailable).c_str());
}

DownloadJob DownloadJobFrom(const WizardState& state) {
    DownloadJob job;
    job.uris = state.UpdateFileUris;
    job.hashes = state.UpdateFileHashes;
    job.sizes = state.UpdateFileSizes;
    job.modelCode = state.ModelCode;
    job.downloadFolder = DownloadFolder(state);
    return job;
}

DownloadStart StartDownload(WizardState& state, const DownloadPageLink& page,
                            const TransferLimits& limits) {
    if (state.UpdateFileUris.empty()) {
        page.boxes->Show(kNothingToDownloadText, "", BoxIcon::Exclamation, BoxButtons::Ok);
        return {};
    }
    // Two files of one name would land on each other, and the run would
    // still end as if both were there.
    if (const std::optional<std::string> repeated = RepeatedLocalName(state.UpdateFileUris)) {
        page.boxes->Show(FormatText(kDuplicateFileNameFormat, repeated->c_str()), "", BoxIcon::Stop,
                         BoxButtons::Ok);
        return {};
    }
    // The files must fit before the first byte is fetched, so that a full
    // disk does not end the run half-way (and a lying server cannot fill it).
    if (const std::optional<std::string> noRoom = NoRoomForDownload(state)) {
        page.boxes->Show(*noRoom, "", BoxIcon::Stop, BoxButtons::Ok);
        return {};
    }
    // The worker waits until its handle has been read here: a run that ends
    // at once would otherwise clear WorkerThread before anyone saw it.
    const platform::EventHandle handleRead =
        platform::CreateEvent(platform::Event::ResetMode::Manual);
    DownloadJob job = DownloadJobFrom(state);
    job.limits = limits;
    StartWorker(state, [&state, job = std::move(job), page, handleRead] {
        handleRead->Wait(platform::kInfinite);
        RunDownloadWorker(state, job, page);
    });
    DownloadStart start{true, CurrentWorker(state)};
    handleRead->Set();
    return start;
}

void RunDownloadWorker(WizardState& state, const DownloadJob& job, const DownloadPageLink& page) {
    const platform::EventHandle cancel = CurrentCancelEvent(state);
    const platform::EventHandle done = CurrentWorkerDoneEvent(state);
    const auto stopRequested = [cancel] { return cancel && cancel->IsSet(); };
    DownloadView& view = *page.view;
    PagePoster& poster = *page.poster;

    bool running = true;
    const auto giveUp = [&](const std::string& text, BoxIcon icon) {
        ReleaseWorkerSlot(state, done);
        page.boxes->Show(text, "", icon, BoxButtons::Ok);
        poster.Post(kMsgCommand, kCancelCommandId, 0);
        running = false;
    };
    {
        HttpSession session(job.limits);
        view.SetProgress(0);
        const int share = ProgressShare(job.uris.size());
        TransferContext context{session, job.modelCode, job.downloadFolder, share,
                                view,    poster,        stopRequested};
        int failures = 0;
        const auto countFailure = [&] {
            if (++failures > kRetriedFailures) {
                giveUp(kHeavyTrafficText, BoxIcon::Exclamation);
            }
        };
        size_t i = 0;
        while (running && i < job.uris.size()) {
            if (stopRequested()) {
                return;
            }
            const uint64_t expectedSize = i < job.sizes.size() ? job.sizes[i] : 0;
            const TransferResult result =
                TransferFile(context, job.uris[i], static_cast<int>(i), expectedSize);
            switch (result.outcome) {
                case TransferOutcome::Completed: {
                    // A received body is checked where it lies, so that a body
                    // that fails never replaces the file that was there.
                    const std::string& received =
                        result.fetched ? result.partialPath : result.localPath;
                    const std::optional<std::string> expected =
                        i < job.hashes.size() ? std::optional(job.hashes[i]) : std::nullopt;
                    // TR27 files are checked too wherever the list gives a digest.
                    if (job.modelCode != "TR27" || (expected && !expected->empty())) {
                        const VerifyResult verified =
                            VerifyDownloadedFile(received, expected, stopRequested);
                        if (verified == VerifyResult::Stopped) {
                            return;
                        }
                        if (verified == VerifyResult::Failed) {
                            // The failed body is gone; the next attempt fetches it whole.
                            countFailure();
                            break;
                        }
                    }
                    if (result.fetched) {
                        if (const uint32_t error = ReplaceFileWithPart(result);
                            error != platform::kErrorSuccess) {
                            const std::string cause =
                                FormatText(kWriteFailedCauseFormat, result.localPath.c_str(),
                                           platform::FormatMessageText(error).c_str());
                            giveUp(FormatText(kDownloadFailedFormat, cause.c_str()), BoxIcon::Stop);
                            continue;
                        }
                    }
                    ++i;
                    break;
                }
                case TransferOutcome::ConnectionLost:
                    // The part keeps what came; the next attempt continues it.
                    countFailure();
                    break;
                case TransferOutcome::NotRar:
                    countFailure();
                    break;
                case TransferOutcome::SessionError:
                case TransferOutcome::FolderError:
                case TransferOutcome::WriteError:
                    // None of these mends itself by trying again.
                    DeletePart(result);
                    giveUp(FormatText(kDownloadFailedFormat, result.errorText.c_str()),
                           BoxIcon::Stop);
                    continue;
                case TransferOutcome::Cancelled:
                    // A later run continues the part.
                    return;
                case TransferOutcome::SizeMismatch: {
                    // Not a network failure a retry would mend: the file is not
                    // the one the signed list names.
                    const std::string cause =
                        FormatText(kSizeMismatchCauseFormat, FileNameOfUri(job.uris[i]).c_str());
                    giveUp(FormatText(kDownloadFailedFormat, cause.c_str()), BoxIcon::Stop);
                    continue;
                }
            }
            view.SetProgress(static_cast<int>(i) * share);
            poster.Post(kMsgRepaint, 0, 0);
        }
    }
    if (!running) {
        return;
    }
    view.SetStatusText(kDownloadFinishedText);
    view.EnableNext();
    view.SetProgress(100);
    poster.Post(kMsgRepaint, 0, 0);
    ReleaseWorkerSlot(state, done);
    poster.Post(kMsgCommand, kNextCommandId, 0);
}
