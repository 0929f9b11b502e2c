#pragma once

#include <QTimer>

#include "pages/KioskDialog.h"

// Page 12: the picture asking for the card. Next goes back to the card page;
// so does the page by itself once a removable drive appears (checked about
// once a second).
class CInsertCardDlg : public CKioskDialog {
    Q_OBJECT
  public:
    static constexpr int kWatchIntervalMs = 1000;

    CInsertCardDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

    // How often the page looks for a card; tests shorten it.
    void SetWatchInterval(int milliseconds) { watch_.setInterval(milliseconds); }

  protected:
    void OnCommand(int controlId) override;

  private:
    void CheckForDrive();

    QTimer watch_;
};
