#pragma once

#include "pages/KioskDialog.h"

// Stands in for a page that is not built yet: it names the page and offers one
// button per row of the page's transitions, each ending with that row's result.
class PlaceholderDlg : public CKioskDialog {
    Q_OBJECT
  public:
    PlaceholderDlg(int pageId, PageServices services, SharedRect* rect, QWidget* parent = nullptr);

  private:
    int pageId_;
};
