#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFF;

// A Windows event: auto-reset events release one waiter and fall back to
// not signalled; manual-reset events stay signalled until Reset.
class Event {
  public:
    enum class ResetMode { Auto, Manual };

    explicit Event(ResetMode mode, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was signalled within `milliseconds` (kInfinite waits forever).
    bool Wait(uint32_t milliseconds);
    // Looks at the state without consuming it.
    bool IsSet() const;

  private:
    const ResetMode mode_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool set_;
};

// An event handle; null stands for the invalid handle value.
using EventHandle = std::shared_ptr<Event>;

inline EventHandle CreateEvent(Event::ResetMode mode, bool initiallySet = false) {
    return std::make_shared<Event>(mode, initiallySet);
}

}  // namespace platform
