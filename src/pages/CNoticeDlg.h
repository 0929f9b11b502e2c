#pragma once

#include "pages/KioskDialog.h"

// Page 3: the notice about formatting the card and private data, painted as
// title and body. Next goes on to the card page, Back to the licence.
class CNoticeDlg : public CKioskDialog {
    Q_OBJECT
  public:
    CNoticeDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

  protected:
    void OnCommand(int controlId) override;
};
