#pragma once

#include "pages/KioskDialog.h"

// Page 5: why the card cannot be updated (by FailReason), and Leave, which
// ends the wizard. Continue and the links stay hidden; Enter does nothing.
class CSDFailDlg : public CKioskDialog {
    Q_OBJECT
  public:
    CSDFailDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

  protected:
    void OnCommand(int controlId) override;
    void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
};
