#pragma once

#include "pages/KioskDialog.h"

// Page 10: the release notes of the installed update in a read-only box.
// Finish ends the wizard.
class CUpdateNoteDlg : public CKioskDialog {
    Q_OBJECT
  public:
    CUpdateNoteDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

    // The file shown, empty when none was found.
    const std::string& NotePath() const { return notePath_; }

  protected:
    void OnCommand(int controlId) override;

  private:
    std::string notePath_;
};
