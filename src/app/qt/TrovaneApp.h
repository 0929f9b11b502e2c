#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/page_loop.h"
#include "app/qt/QtMessageBoxService.h"
#include "app/qt/SingleInstance.h"
#include "app/wizard_state.h"

class CKioskDialog;

// The application: start-up in the wizard's order, the page loop over real
// pages, and the shut-down.
class CTrovaneApp : public PageFactory {
  public:
    explicit CTrovaneApp(WizardState& state);
    ~CTrovaneApp() override;

    // False when the process must end now; ExitCode tells with what.
    bool InitInstance();
    int ExitCode() const { return exitCode_; }
    // The page loop, then the work folder's removal.
    void RunWizard();
    // Stops a worker that still runs, releases the lists and the network.
    int ExitInstance();

    uint32_t RunPage(int id, SharedRect& rect) override;

  private:
    void RaiseCurrentPage();

    WizardState& state_;
    QtMessageBoxService boxes_;
    std::unique_ptr<SingleInstance> instance_;
    CKioskLoop loop_;
    QPointer<CKioskDialog> currentPage_;
    bool networkReady_ = false;
    int exitCode_ = 0;
};
