/*
 * Records posted messages under a mutex and wakes waiters; WaitFor rescans the whole record, so a
 * message posted before the wait began is found as well.
 */
#include "support/recording_poster.h"

#include <chrono>

void RecordingPoster::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard guard(lock_);
        messages_.push_back(Message{message, wParam, lParam});
    }
    // Notified after the lock is released, so a woken waiter can take it at once.
    arrived_.notify_all();
}

std::optional<RecordingPoster::Message> RecordingPoster::WaitFor(uint32_t message,
                                                                 uint32_t timeoutMs) {
    std::unique_lock guard(lock_);
    std::optional<Message> found;
    // Yields the earliest recorded match, or nothing when the time-out passes without one.
    arrived_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        for (const Message& candidate : messages_) {
            if (candidate.message == message) {
                found = candidate;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<RecordingPoster::Message> RecordingPoster::messages() const {
    std::lock_guard guard(lock_);
    return messages_;
}
