#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/message_box.h"
#include "app/page_poster.h"

struct WizardState;

// What the decompress page shares with its extraction worker and the entry
// handlers. The worker writes the status line and appends log lines while the
// page's thread reads them, so both texts sit behind one lock. The page owns
// the session through a shared pointer that the worker also holds, so a page
// that closes before the worker returns leaves nothing dangling.
class DecompressSession {
  public:
    using TickSource = std::function<uint32_t()>;

    // `ticks` is the millisecond counter that paces the refresh notice.
    DecompressSession(WizardState& state, std::shared_ptr<PagePoster> page,
                      MessageBoxService& boxes, TickSource ticks = TickSource());

    DecompressSession(const DecompressSession&) = delete;
    DecompressSession& operator=(const DecompressSession&) = delete;

    WizardState& state() const { return state_; }
    MessageBoxService& boxes() const { return boxes_; }
    void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) const;

    void SetStatusText(std::string text);
    std::string StatusText() const;

    void AppendLog(std::string_view text);
    std::string LogText() const;
    void ClearLog();

    // The box a failed extraction shows instead of the usual one, when the
    // failure has a cause the driver can act on (a full disk); taking it
    // clears it.
    void SetFailureBox(std::string text);
    std::string TakeFailureBox();

    // Set by every extraction call from the log file's date.
    int LogIsToday() const { return logIsToday_.load(); }
    void SetLogIsToday(int value) { logIsToday_.store(value); }

    // Posts the refresh notice when more than a second has passed since the
    // last one, so a run of small files does not flood the page.
    void PostRefreshWhenDue();
    // Posts it now (after an error line) and restarts the second.
    void PostRefresh();

    // The navigation folder found in the card image; only the page's thread
    // uses these, after the worker has ended.
    std::string FoundNaviExe;
    std::string FoundNaviDir;
    std::string FoundNaviDirBase;

  private:
    WizardState& state_;
    std::shared_ptr<PagePoster> page_;
    MessageBoxService& boxes_;
    TickSource ticks_;

    mutable std::mutex textLock_;
    std::string statusText_;
    std::string logText_;
    std::string failureBox_;

    std::atomic<int> logIsToday_{0};
    std::mutex refreshLock_;
    uint32_t lastRefreshTick_ = 0;
};

// The page's refresh notice: put the log text into the log box.
inline constexpr uint32_t kMsgLogRefresh = kMsgNotice4;
