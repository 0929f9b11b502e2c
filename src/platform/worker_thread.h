#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// A background worker. The thread is detached the moment it starts, so no
// joinable std::thread can ever be destroyed (which would end the process);
// whoever needs the end waits for it with Wait, with a time-out.
class WorkerThread {
  public:
    static std::shared_ptr<WorkerThread> Start(std::function<void()> body);

    // True when the body has returned within `milliseconds`.
    bool Wait(uint32_t milliseconds);
    bool Finished() const;

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    struct PrivateTag {};
    explicit WorkerThread(PrivateTag) {}

  private:
    void MarkFinished();

    mutable std::mutex lock_;
    std::condition_variable finishedChanged_;
    bool finished_ = false;
};

using WorkerThreadHandle = std::shared_ptr<WorkerThread>;

}  // namespace platform
