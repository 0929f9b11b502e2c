#pragma once

#include <QTimer>
#include <vector>

#include "card/drive_survey.h"
#include "pages/KioskDialog.h"
#include "service/version_query.h"

class QRadioButton;

// Page 4: the removable drives as radio buttons (ids 700, 701, ...), the
// write test and the version query on Next, and the page that follows. With
// no drive the page says so in red and moves on to the insert-card page.
// About once a second it looks at the drives again, so a card put in or
// taken out while the page is shown appears or goes without a restart.
class CSDCardDetectDlg : public CKioskDialog {
    Q_OBJECT
  public:
    static constexpr int kFirstDriveButton = 700;
    static constexpr int kWatchIntervalMs = 1000;

    CSDCardDetectDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);

    // How often the page looks at the drives again; tests shorten it.
    void SetWatchInterval(int milliseconds) { watch_.setInterval(milliseconds); }

    // What the last survey found (for tests and pictures).
    const std::vector<tagDrvInfo>& DriveList() const { return driveList_; }
    bool NoDriveFound() const { return noDriveFound_; }
    const CardPageMembers& Members() const { return members_; }

  protected:
    void OnCommand(int controlId) override;
    void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void PaintPage(QPainter& painter) override;

  private:
    void SurveyDrives();
    void RemoveDriveButtons();
    // The index of the first checked drive button, -1 when none is.
    int CheckedDrive() const;
    void Next();
    // The watch: surveys again and rebuilds the list when it changed.
    void CheckDrives();

    std::vector<tagDrvInfo> driveList_;
    std::vector<int> buttonIds_;
    bool noDriveFound_ = false;
    CardPageMembers members_;
    QTimer watch_;
    bool choosing_ = false;  // Next is running: the list must stay as it is
};
