#pragma once

#include <memory>

#include "download/download_view.h"
#include "pages/KioskDialog.h"
#include "platform/worker_thread.h"

class QProgressBar;

// Page 7: downloads and verifies the update's files on the download worker,
// shows its status text (rate and percentage) and progress bar, and moves on
// to the extraction by itself. With nothing to download it offers Back and
// Leave.
class CDownLoadDlg : public CKioskDialog {
    Q_OBJECT
  public:
    static constexpr int kProgressBar = 1003;
    static constexpr int kVersionText = 1007;
    static constexpr int kStatusText = -1;

    CDownLoadDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

    // The worker this page started, null before the start or when nothing
    // was to be downloaded; for whoever must see it end.
    platform::WorkerThreadHandle Worker() const { return worker_; }

  protected:
    void OnCommand(int controlId) override;
    void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  private:
    void Start();
    // Shows what the worker reported last.
    void ShowStatus();

    // Written by the worker, read here; shared because the worker may
    // outlive the page.
    std::shared_ptr<DownloadStatus> status_ = std::make_shared<DownloadStatus>();
    platform::WorkerThreadHandle worker_;
};
