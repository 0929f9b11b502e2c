/*
 * The mutex lets the worker thread write the status text while the page reads it.
 */
#include "download/download_view.h"

void DownloadStatus::SetStatusText(const std::string& text) {
    std::lock_guard guard(lock_);
    statusText_ = text;
}

std::string DownloadStatus::StatusText() const {
    std::lock_guard guard(lock_);
    return statusText_;
}
