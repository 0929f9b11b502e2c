/*
 * Holds the state the decompress page shares with its worker. The text setters and getters take
 * textLock_, so either thread can call them. Refresh pacing keeps its last tick behind
 * refreshLock_. Notices reach the page only while a poster is present.
 */
#include "extract/decompress_session.h"

#include <utility>

#include "platform/local_time.h"

// An empty tick source falls back to platform::GetTickCount.
DecompressSession::DecompressSession(WizardState& state, std::shared_ptr<PagePoster> page,
                                     MessageBoxService& boxes, TickSource ticks)
    : state_(state),
      page_(std::move(page)),
      boxes_(boxes),
      ticks_(ticks ? std::move(ticks) : TickSource(platform::GetTickCount)) {}

void DecompressSession::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) const {
    if (page_) {
        page_->Post(message, wParam, lParam);
    }
}

void DecompressSession::SetStatusText(std::string text) {
    std::lock_guard guard(textLock_);
    statusText_ = std::move(text);
}

std::string DecompressSession::StatusText() const {
    std::lock_guard guard(textLock_);
    return statusText_;
}

void DecompressSession::AppendLog(std::string_view text) {
    std::lock_guard guard(textLock_);
    logText_.append(text);
}

std::string DecompressSession::LogText() const {
    std::lock_guard guard(textLock_);
    return logText_;
}

void DecompressSession::SetFailureBox(std::string text) {
    std::lock_guard guard(textLock_);
    failureBox_ = std::move(text);
}

std::string DecompressSession::TakeFailureBox() {
    std::lock_guard guard(textLock_);
    // Hands back the text and leaves an empty one behind, so a stored box is returned by one take
    // only.
    return std::exchange(failureBox_, std::string());
}

void DecompressSession::ClearLog() {
    std::lock_guard guard(textLock_);
    logText_.clear();
}

void DecompressSession::PostRefreshWhenDue() {
    const uint32_t now = ticks_();
    {
        std::lock_guard guard(refreshLock_);
        // Unsigned difference: correct across the counter's wrap.
        if (static_cast<uint32_t>(now - lastRefreshTick_) <= 1000) {
            return;
        }
        lastRefreshTick_ = now;
    }
    Post(kMsgLogRefresh);
}

void DecompressSession::PostRefresh() {
    {
        std::lock_guard guard(refreshLock_);
        lastRefreshTick_ = ticks_();
    }
    Post(kMsgLogRefresh);
}
