#include "install/page_message_loop.h"

#include <chrono>

PageMessageLoop::PageMessageLoop() : loopThread_(std::this_thread::get_id()) {}

void PageMessageLoop::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    bool wake = false;
    {
        std::lock_guard guard(lock_);
        items_.push_back(Item{Message{message, wParam, lParam}, nullptr});
        wake = idle_ || items_.size() == kGatherCount;
    }
    if (wake) {
        changed_.notify_all();
    }
}

int PageMessageLoop::Invoke(const std::function<int()>& task) {
    if (OnLoopThread()) {
        return task();
    }
    Task pending{&task};
    std::unique_lock guard(lock_);
    items_.push_back(Item{Message{0, 0, 0}, &pending});
    ++waitingTasks_;
    changed_.notify_all();
    changed_.wait(guard, [&] { return pending.done; });
    return pending.result;
}

std::optional<PageMessageLoop::Message> PageMessageLoop::Next(uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (taken_.empty()) {
            std::unique_lock guard(lock_);
            if (items_.empty()) {
                if (timeoutMs == 0) {
                    return std::nullopt;  // a look, not a wait
                }
                idle_ = true;
                const bool arrived =
                    changed_.wait_until(guard, deadline, [&] { return !items_.empty(); });
                idle_ = false;
                if (!arrived) {
                    return std::nullopt;
                }
                // A worker that posts for every file would otherwise wake this
                // thread for each message: let the next ones gather a moment,
                // unless a worker waits for an answer.
                const auto gathered = std::min(deadline, std::chrono::steady_clock::now() +
                                                             std::chrono::milliseconds(kGatherMs));
                changed_.wait_until(guard, gathered, [&] {
                    return items_.size() >= kGatherCount || waitingTasks_ > 0;
                });
            }
            // Everything queued is taken at once, so the posting worker does
            // not meet this thread at the lock for every message.
            taken_.swap(items_);
        }
        Item item = taken_.front();
        taken_.pop_front();
        if (item.task == nullptr) {
            return item.message;
        }
        const int result = (*item.task->run)();
        std::lock_guard guard(lock_);
        --waitingTasks_;
        item.task->result = result;
        item.task->done = true;
        changed_.notify_all();
    }
}

LoopMessageBoxes::LoopMessageBoxes(PageMessageLoop& loop, MessageBoxService& boxes)
    : loop_(loop), boxes_(boxes) {}

int LoopMessageBoxes::Show(const std::string& text, const std::string& caption, BoxIcon icon,
                           BoxButtons buttons) {
    return loop_.Invoke([&] { return boxes_.Show(text, caption, icon, buttons); });
}

bool PumpUntilIdle(PageMessageLoop& loop, const WizardState& state,
                   const std::function<bool(const PageMessageLoop::Message&)>& handle,
                   uint32_t quietLimitMs) {
    for (;;) {
        std::optional<PageMessageLoop::Message> message = loop.Next(0);
        if (!message) {
            // A worker posts its last message before it ends, so with no
            // worker left an empty queue stays empty.
            if (!CurrentWorker(state)) {
                message = loop.Next(0);
                if (!message) {
                    return true;
                }
            } else {
                message = loop.Next(quietLimitMs);
                if (!message) {
                    return false;
                }
            }
        }
        if (!handle(*message)) {
            return true;
        }
    }
}
