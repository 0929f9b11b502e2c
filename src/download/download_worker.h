#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/message_box.h"
#include "app/page_poster.h"
#include "app/wizard_state.h"
#include "download/download_view.h"
#include "download/http_body_stream.h"

// The download worker of page 7: fetches every update file through the
// transfer engine, verifies each against its SHA-1 digest, retries within a
// failure budget and ends the page with Next (all files accepted) or Cancel.

// What the worker needs of its page. Held by shared pointers because a page
// closed while the worker runs goes away before the worker does.
struct DownloadPageLink {
    std::shared_ptr<PagePoster> poster;
    std::shared_ptr<MessageBoxService> boxes;
    std::shared_ptr<DownloadView> view;
};

// The files of one run, taken from the wizard state on the page's thread
// before the worker starts.
struct DownloadJob {
    TextList uris;
    TextList hashes;
    std::vector<uint64_t> sizes;  // 0 where the list gives none
    std::string modelCode;
    std::string
        downloadFolder;  // DownloadFolder(state): "更新精靈\\" beside the program or in the cache
    TransferLimits limits;
};

DownloadJob DownloadJobFrom(const WizardState& state);

// The message when the download folder's disk cannot hold the files the list
// gives sizes for; nothing when it can, or when the sizes or the space are
// unknown.
std::optional<std::string> NoRoomForDownload(const WizardState& state);

// Failed attempts a run retries, over all its files; the next failure ends it.
inline constexpr int kRetriedFailures = 5;

// Control ids the worker "presses" on its page when it ends.
inline constexpr uintptr_t kNextCommandId = 1;
inline constexpr uintptr_t kCancelCommandId = 2;

struct DownloadStart {
    bool started = false;                 // false: nothing to download
    platform::WorkerThreadHandle worker;  // the started worker, for whoever must wait for it
};

// The page's start: with an empty UpdateFileUris the user is told there is
// nothing to download, and a list that names one local file twice is refused
// with a message (the page then offers Back and Leave); otherwise the worker
// starts with fresh CancelEvent and WorkerDoneEvent. `limits` is the slowest
// transfer that counts as a working connection.
DownloadStart StartDownload(WizardState& state, const DownloadPageLink& page,
                            const TransferLimits& limits = {});

// The worker's body, on the worker thread.
void RunDownloadWorker(WizardState& state, const DownloadJob& job, const DownloadPageLink& page);
