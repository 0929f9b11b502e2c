#pragma once

#include <memory>
#include <string>

#include "extract/decompress_session.h"
#include "pages/KioskDialog.h"
#include "platform/worker_thread.h"

// Page 8: extracts the downloaded update into the card image on the
// extraction worker, shows its status line and the log of every file
// written, and goes on by itself: the worker's Next checks the card image and
// leads to the option page, or ends the wizard.
class CDecompressDlg : public CKioskDialog {
    Q_OBJECT
  public:
    static constexpr int kLogBox = 1001;
    static constexpr int kStatusLine = 1002;

    CDecompressDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

    platform::WorkerThreadHandle Worker() const { return worker_; }
    const DecompressSession& Session() const { return *session_; }

  protected:
    void OnCommand(int controlId) override;
    void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void OnCancel() override;

  private:
    void ShowStatusLine();
    // Puts what the log gained since the last time into the log box and
    // scrolls to its end.
    void ShowLog();
    void ShowBox(const std::string& text, BoxIcon icon);
    void Next();

    std::shared_ptr<DecompressSession> session_;
    platform::WorkerThreadHandle worker_;
    size_t shownLogBytes_ = 0;
    // A box of this page is open; the worker's Next waits until it is closed.
    bool boxOpen_ = false;
    bool nextWaiting_ = false;
};
