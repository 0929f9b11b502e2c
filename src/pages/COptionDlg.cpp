/*
 * Shows one or two image check boxes, set from the wizard state and placed at skin positions
 * scaled to the page's size. Next writes them back to the state. For an Android package, the
 * second box is hidden. Back is always hidden and disabled.
 */
#include "pages/COptionDlg.h"

#include "app/page_table.h"
#include "pages/CImgCheckButton.h"

namespace {
constexpr int kPoiCheck = 1013;
constexpr int kRecentCheck = 1014;
constexpr int kUnchecked = 339;
constexpr int kChecked = 340;
constexpr int kBoxSide = 33;
// The boxes' places in the skin's coordinates, beside its captions.
constexpr int kBoxLeft = 66;
constexpr int kPoiTop = 186;
constexpr int kRecentTop = 230;
}  // namespace

COptionDlg::COptionDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(335, services, rect, parent) {
    const WizardState& state = services_.state;
    SetBackground(state.AndroidPackage != 0 ? 354 : 338);
    poiCheck_ = ControlAs<CImgCheckButton>(kPoiCheck);
    recentCheck_ = ControlAs<CImgCheckButton>(kRecentCheck);
    if (poiCheck_ != nullptr) {
        poiCheck_->LoadImages(kUnchecked, kChecked);
        poiCheck_->SetChecked(state.KeepMyPoi != 0);
    }
    if (recentCheck_ != nullptr) {
        if (state.AndroidPackage != 0) {
            recentCheck_->hide();
        } else {
            recentCheck_->LoadImages(kUnchecked, kChecked);
            recentCheck_->SetChecked(state.KeepRecent != 0);
        }
    }
    PlaceBoxes();
    EnableControl(kControlSecond, false);
    ShowControl(kControlSecond, false);
    InitPage(Placement::Always);
}

void COptionDlg::PlaceBoxes() {
    const QPointF scale = BitmapScale();
    // Only the positions scale; each box keeps a fixed 33-pixel side. At a scale of 1.5, for
    // example, left is 99 and the first box's top is 279.
    const auto sx = static_cast<float>(scale.x());
    const auto sy = static_cast<float>(scale.y());
    const int left = static_cast<int>(sx * kBoxLeft);
    if (poiCheck_ != nullptr) {
        poiCheck_->setGeometry(left, static_cast<int>(sy * kPoiTop), kBoxSide, kBoxSide);
    }
    if (recentCheck_ != nullptr) {
        recentCheck_->setGeometry(left, static_cast<int>(sy * kRecentTop), kBoxSide, kBoxSide);
    }
}

void COptionDlg::resizeEvent(QResizeEvent* event) {
    CKioskDialog::resizeEvent(event);
    // Placing the boxes again after every resize keeps them beside the scaled captions.
    PlaceBoxes();
}

void COptionDlg::OnCommand(int controlId) {
    if (controlId == kControlOk) {
        WizardState& state = services_.state;
        // A box that could not be found stores 0.
        state.KeepMyPoi = poiCheck_ != nullptr && poiCheck_->Checked() ? 1 : 0;
        state.KeepRecent = recentCheck_ != nullptr && recentCheck_->Checked() ? 1 : 0;
        EndPage(ResultOf(PageEnd::OptionsNext));
        return;
    }
    CKioskDialog::OnCommand(controlId);
}
