#pragma once

#include "pages/KioskDialog.h"

// Page 1: the welcome picture (what the wizard does, and to insert the card
// first). Next goes on to the licence; Cancel ends the wizard.
class CWelcomeDlg : public CKioskDialog {
    Q_OBJECT
  public:
    CWelcomeDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

  protected:
    void OnCommand(int controlId) override;
};
