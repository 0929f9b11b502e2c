/*
 * Builds a Windows-style event from a mutex, a condition variable and a flag. Set raises the flag
 * and wakes one waiter for auto-reset or all waiters for manual reset. Wait sleeps until the flag
 * is up; for auto-reset it lowers the flag again under the lock, so each Set releases only one
 * waiter.
 */
#include "platform/events.h"

#include <chrono>

namespace platform {

Event::Event(ResetMode mode, bool initiallySet) : mode_(mode), set_(initiallySet) {}

void Event::Set() {
    {
        std::lock_guard guard(lock_);
        set_ = true;
    }
    if (mode_ == ResetMode::Auto) {
        changed_.notify_one();
    } else {
        changed_.notify_all();
    }
}

void Event::Reset() {
    std::lock_guard guard(lock_);
    set_ = false;
}

bool Event::Wait(uint32_t milliseconds) {
    std::unique_lock guard(lock_);
    if (milliseconds == kInfinite) {
        changed_.wait(guard, [this] { return set_; });
    } else if (!changed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                  [this] { return set_; })) {
        return false;
    }
    if (mode_ == ResetMode::Auto) {
        set_ = false;
    }
    return true;
}

bool Event::IsSet() const {
    std::lock_guard guard(lock_);
    return set_;
}

}  // namespace platform
