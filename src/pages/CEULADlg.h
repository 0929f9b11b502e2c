#pragma once

#include "pages/KioskDialog.h"

// Page 2: the licence agreement (resource TXTFILE 313, Big5) in a read-only
// box. Accept goes on to the notice, Back to the welcome page; the page's
// cancel ends the wizard.
class CEULADlg : public CKioskDialog {
    Q_OBJECT
  public:
    CEULADlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

  protected:
    void OnCommand(int controlId) override;
    void OnCancel() override;
};
