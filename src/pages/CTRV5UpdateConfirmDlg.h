#pragma once

#include "pages/KioskDialog.h"

// Page 14: whether to move to the Trivanta V5 version. Yes takes the version
// code numbered 1, No the one numbered 0, as ModelCode; both go on to the
// model list.
class CTRV5UpdateConfirmDlg : public CKioskDialog {
    Q_OBJECT
  public:
    CTRV5UpdateConfirmDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

  protected:
    void OnCommand(int controlId) override;

  private:
    void TakeVersion(int wanted);
};
