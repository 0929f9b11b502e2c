#pragma once

#include "pages/KioskDialog.h"

class CImgCheckButton;

// Page 11: whether the user's favourite places (1013) and recent
// destinations (1014) are kept through the update. The boxes sit beside the
// captions drawn in the skin; an Android package has only the first. Next
// stores the choices and goes on to the install page.
class COptionDlg : public CKioskDialog {
    Q_OBJECT
  public:
    COptionDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

    CImgCheckButton* PoiCheck() const { return poiCheck_; }
    CImgCheckButton* RecentCheck() const { return recentCheck_; }

  protected:
    void OnCommand(int controlId) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Puts the boxes at their bitmap places scaled to the page's size.
    void PlaceBoxes();

    CImgCheckButton* poiCheck_ = nullptr;
    CImgCheckButton* recentCheck_ = nullptr;
};
