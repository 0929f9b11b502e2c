#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "app/page_poster.h"

// A page stand-in for worker tests: keeps every posted message and lets the
// test wait (with a time-out) for one of a given number.
class RecordingPoster : public PagePoster {
  public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };

    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // The first message numbered `message` that arrives within the time-out.
    std::optional<Message> WaitFor(uint32_t message, uint32_t timeoutMs);
    std::vector<Message> messages() const;

  private:
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Message> messages_;
};
