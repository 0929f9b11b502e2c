/*
 * Lists the removable drives as radio buttons and turns the checked one into the card choice. The
 * constructor resets the card items, clears FailReason and posts a message, so the first survey
 * runs after the page is placed. From then on, a timer resurveys whenever the drive labels change.
 * With no drive, the page posts Back and paints a red notice. Next runs CardPageNext under a busy
 * cursor.
 */
#include "pages/CSDCardDetectDlg.h"

#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "app/page_table.h"
#include "app/strings.h"
#include "card/list_buttons.h"
#include "pages/busy_cursor.h"
#include "pages/drive_watch.h"
#include "platform/drive_map.h"

namespace {

constexpr int kSurveyMessage = kMsgNotice1;
// Where message 331 goes, unscaled.
constexpr int kNoDriveLeft = 132;
constexpr int kNoDriveTop = 172;
constexpr int kNoDriveBottom = 194;

// Gives an empty string for an empty root or an unmapped drive; only the root's first character is
// used in the lookup.
QString MountPointOf(const std::string& driveRoot) {
    if (driveRoot.empty()) {
        return QString();
    }
    const std::optional<platform::DriveMapping> drive = platform::FindDrive(driveRoot.front());
    return drive ? QString::fromStdString(drive->folder) : QString();
}

}  // namespace

CSDCardDetectDlg::CSDCardDetectDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(359, services, rect, parent) {
    ResetCardItems(services_.state);
    SetBackground(309);
    InitPage(Placement::WhenSet);
    services_.state.FailReason = 0;
    PostMessage(kSurveyMessage);
    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, &CSDCardDetectDlg::CheckDrives);
    watch_.start();
}

void CSDCardDetectDlg::CheckDrives() {
    // Not while Next works on the list (its message boxes run the event loop).
    if (Ended() || noDriveFound_ || choosing_) {
        return;
    }
    // When the labels are unchanged, the buttons and the user's choice are left alone.
    if (SameDriveLabels(CurrentDrives(), driveList_)) {
        return;
    }
    // The drive the user chose stays chosen when it is still there.
    const int checked = CheckedDrive();
    const std::string chosen =
        checked >= 0 ? driveList_[static_cast<size_t>(checked)].Label : std::string();
    SurveyDrives();
    for (size_t i = 0; i < driveList_.size(); ++i) {
        // If the chosen label is gone, the survey's default, the first button, stays checked.
        if (driveList_[i].Label == chosen) {
            if (auto* button = ControlAs<QRadioButton>(buttonIds_[i])) {
                button->setChecked(true);
            }
        }
    }
}

void CSDCardDetectDlg::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == kSurveyMessage) {
        SurveyDrives();
        return;
    }
    CKioskDialog::OnMessage(message, wParam, lParam);
}

void CSDCardDetectDlg::RemoveDriveButtons() {
    for (int id : buttonIds_) {
        RemoveControl(id);
    }
    buttonIds_.clear();
}

void CSDCardDetectDlg::SurveyDrives() {
    RemoveDriveButtons();
    const QPointF scale = BitmapScale();
    // The qualified call reaches the free function of the same name, not this method.
    driveList_ = ::SurveyDrives();
    if (driveList_.empty()) {
        EnableControl(kControlOk, false);
        noDriveFound_ = true;
        setAccessibleDescription(QString::fromUtf8(LoadString(IDS_NO_REMOVABLE_DRIVE)));
        // Back is posted, so this survey returns before the page ends with the no-drive result.
        PostCommand(kControlSecond);
        update();
        return;
    }
    for (size_t i = 0; i < driveList_.size(); ++i) {
        const int id = kFirstDriveButton + static_cast<int>(i);
        auto* button = new QRadioButton(QString::fromStdString(driveList_[i].Label));
        button->setToolTip(MountPointOf(DriveRootFromLabel(driveList_[i].Label)));
        // Each button's place comes from the same list layout helper the model page uses, scaled
        // to the bitmap.
        const ListButtonRect place = ListButtonPlace(static_cast<int>(i), scale.x(), scale.y());
        const QRect pixels(place.left, place.top, place.width, place.height);
        AddControl(id, button, pixels);
        buttonIds_.push_back(id);
    }
    if (auto* first = ControlAs<QRadioButton>(kFirstDriveButton)) {
        first->setChecked(true);
        first->setFocus();
    }
    EnableControl(kControlOk, true);
    noDriveFound_ = false;
    update();
}

int CSDCardDetectDlg::CheckedDrive() const {
    for (size_t i = 0; i < buttonIds_.size(); ++i) {
        const auto* button = ControlAs<QRadioButton>(buttonIds_[i]);
        if (button != nullptr && button->isChecked()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CSDCardDetectDlg::Next() {
    WizardState& state = services_.state;
    std::optional<uint32_t> result;
    {
        const BusyCursor busy;
        // The flag covers only this call and is cleared before EndPage.
        choosing_ = true;
        result = CardPageNext(state, driveList_, CheckedDrive(), [&](int& upgradeFlag) {
            const QueryOutcome outcome = QueryVersionInfo(state, services_.boxes, members_);
            // The callback passes the query's upgrade flag out to CardPageNext through the
            // reference parameter.
            upgradeFlag = members_.UpgradeFlag;
            return outcome;
        });
        choosing_ = false;
    }
    // Without a result, the page stays open for another choice.
    if (result) {
        EndPage(*result);
    }
}

void CSDCardDetectDlg::OnCommand(int controlId) {
    switch (controlId) {
        case kControlOk:
            Next();
            return;
        case kControlSecond:
            // Back ends with a page-12 result when no drive is listed and a page-3 result
            // otherwise, each paired with the OK control.
            EndPage(MakeResult(driveList_.empty() ? 12 : 3, kControlOk));
            return;
        default:
            CKioskDialog::OnCommand(controlId);
    }
}

void CSDCardDetectDlg::PaintPage(QPainter& painter) {
    CKioskDialog::PaintPage(painter);
    if (noDriveFound_) {
        // The no-drive text is drawn in red at its unscaled place, from x 132 to the page's right
        // edge and from row 172 to row 193.
        DrawSkinText(
            painter,
            QRect(QPoint(kNoDriveLeft, kNoDriveTop), QPoint(width() - 1, kNoDriveBottom - 1)),
            QString::fromUtf8(LoadString(IDS_NO_REMOVABLE_DRIVE)), 120,
            Qt::AlignLeft | Qt::AlignTop, QColor(255, 0, 0));
    }
}
