#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/message_box.h"
#include "app/page_poster.h"
#include "app/wizard_state.h"

// A page's message queue without a window, for the command-line tool and the
// tests: workers post, the thread that made the loop takes the messages in
// order and handles them as a page would. Like a window's queue it may hand
// over messages a few milliseconds late, several at a time.
class PageMessageLoop : public PagePoster {
  public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };

    // The constructing thread is the loop's thread.
    PageMessageLoop();

    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // Runs `task` on the loop's thread, in order with the messages posted
    // before, and answers its result; a worker waits here meanwhile. Called
    // on the loop's thread it runs at once.
    int Invoke(const std::function<int()>& task);

    // The next message, running invoked tasks on the way; nullopt when none
    // came within the time-out.
    std::optional<Message> Next(uint32_t timeoutMs);

    bool OnLoopThread() const { return std::this_thread::get_id() == loopThread_; }

  private:
    struct Task {
        const std::function<int()>* run;
        int result = 0;
        bool done = false;
    };
    struct Item {
        Message message;
        Task* task;  // null for a plain message
    };

    // Messages that arrive while the loop's thread is idle are handled
    // together once this many have gathered or this long has passed.
    static constexpr size_t kGatherCount = 256;
    static constexpr uint32_t kGatherMs = 2;

    std::thread::id loopThread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    std::deque<Item> taken_;  // taken from items_ by the loop's thread, in order
    bool idle_ = false;       // the loop's thread waits for a first message
    int waitingTasks_ = 0;    // queued tasks whose workers wait for them
};

// Shows the boxes of any thread on the loop's thread, so that a worker's box
// comes after the messages it posted before, as with a window.
class LoopMessageBoxes : public MessageBoxService {
  public:
    LoopMessageBoxes(PageMessageLoop& loop, MessageBoxService& boxes);
    int Show(const std::string& text, const std::string& caption, BoxIcon icon,
             BoxButtons buttons) override;

  private:
    PageMessageLoop& loop_;
    MessageBoxService& boxes_;
};

// Handles messages until the page is idle: nothing queued and no worker that
// could post more. `handle` answers false to stop at once (the page ended).
// False when a running worker went quiet for longer than `quietLimitMs`.
bool PumpUntilIdle(PageMessageLoop& loop, const WizardState& state,
                   const std::function<bool(const PageMessageLoop::Message&)>& handle,
                   uint32_t quietLimitMs);
