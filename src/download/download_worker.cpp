#include "download/download_worker.h"

#include <optional>

#include "download/download_paths.h"
#include "download/download_texts.h"
#include "download/file_verification.h"
#include "download/format_text.h"
#include "download/http_body_stream.h"
#include "download/transfer_arithmetic.h"
#include "download/transfer_file.h"
#include "platform/file_system.h"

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

// A file this run created and did not finish is removed; a file that was
// already there is left alone.
void DeletePartialFile(const TransferResult& result) {
    if (result.fetched && !result.localPath.empty()) {
        platform::DeleteFile(result.localPath);
    }
}

}  // namespace

DownloadJob DownloadJobFrom(const WizardState& state) {
    DownloadJob job;
    job.uris = state.UpdateFileUris;
    job.hashes = state.UpdateFileHashes;
    job.modelCode = state.ModelCode;
    job.downloadFolder = DownloadFolderOf(state.ExeFolder);
    return job;
}

DownloadStart StartDownload(WizardState& state, const DownloadPageLink& page) {
    if (state.UpdateFileUris.empty()) {
        page.boxes->Show(kNothingToDownloadText, "", BoxIcon::Exclamation, BoxButtons::Ok);
        return {};
    }
    // The worker waits until its handle has been read here: a run that ends
    // at once would otherwise clear WorkerThread before anyone saw it.
    const platform::EventHandle handleRead =
        platform::CreateEvent(platform::Event::ResetMode::Manual);
    StartWorker(state, [&state, job = DownloadJobFrom(state), page, handleRead] {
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
        HttpSession session;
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
            const TransferResult result = TransferFile(context, job.uris[i], static_cast<int>(i));
            switch (result.outcome) {
                case TransferOutcome::Completed: {
                    if (job.modelCode == "TR27") {
                        ++i;
                        break;
                    }
                    const std::optional<std::string> expected =
                        i < job.hashes.size() ? std::optional(job.hashes[i]) : std::nullopt;
                    const VerifyResult verified =
                        VerifyDownloadedFile(result.localPath, expected, stopRequested);
                    if (verified == VerifyResult::Stopped) {
                        return;
                    }
                    if (verified == VerifyResult::Passed) {
                        ++i;
                    } else {
                        countFailure();
                    }
                    break;
                }
                case TransferOutcome::ConnectionLost:
                    DeletePartialFile(result);
                    countFailure();
                    break;
                case TransferOutcome::NotRar:
                    countFailure();
                    break;
                case TransferOutcome::SessionError:
                case TransferOutcome::FolderError:
                case TransferOutcome::WriteError:
                    // None of these mends itself by trying again.
                    DeletePartialFile(result);
                    giveUp(FormatText(kDownloadFailedFormat, result.errorText.c_str()),
                           BoxIcon::Stop);
                    continue;
                case TransferOutcome::Cancelled:
                    DeletePartialFile(result);
                    return;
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
