#pragma once

#include <atomic>
#include <mutex>
#include <string>

// What the download worker changes on its page besides posted messages: the
// status text, the progress bar and the Next button. Called on the worker
// thread; an implementation must not wait for the user-interface thread.
class DownloadView {
  public:
    virtual ~DownloadView() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void EnableNext() = 0;
};

// The page's copy of what the worker reported: the worker writes, the page
// reads when it repaints (message 1041) or handles the worker's last command.
class DownloadStatus final : public DownloadView {
  public:
    void SetStatusText(const std::string& text) override;
    void SetProgress(int percent) override { progress_.store(percent); }
    void EnableNext() override { nextEnabled_.store(true); }

    std::string StatusText() const;
    int Progress() const { return progress_.load(); }
    bool NextEnabled() const { return nextEnabled_.load(); }

  private:
    mutable std::mutex lock_;
    std::string statusText_;
    std::atomic<int> progress_{0};
    std::atomic<bool> nextEnabled_{false};
};
