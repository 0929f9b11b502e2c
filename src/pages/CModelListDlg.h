#pragma once

#include <vector>

#include "pages/KioskDialog.h"
#include "service/update_list.h"

// Page 6: the brands and models of ModelList as radio buttons, ten per list
// page with ▲ ▼ and an "n/m" indicator; Next asks the update service for the
// chosen model's files and goes on to the download. A single entry, and the
// "KLTRU27" product, are chosen by the page itself.
class CModelListDlg : public CKioskDialog {
    Q_OBJECT
  public:
    static constexpr int kFirstModelButton = 700;
    static constexpr int kPreviousListPage = 1036;
    static constexpr int kNextListPage = 1025;
    static constexpr int kListPageIndicator = 1037;

    CModelListDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

    const ModelListPageMembers& Members() const { return members_; }

  protected:
    void OnCommand(int controlId) override;
    void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  private:
    void SurveyList();
    void RefreshListPage();
    void CheckFirstButton();
    void ShowListPage(int page);
    int CheckedButton() const;
    void Next();

    ModelListPageMembers members_;
    std::vector<int> buttonIds_;
    // The next Next command was posted by the page itself, not pressed.
    bool nextPostedByPage_ = false;
};
