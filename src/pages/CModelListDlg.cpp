/*
 * Lists the state's models as radio buttons, one list page at a time, and turns the checked one
 * into an update-list query. The constructor posts a message, so SurveyList builds the buttons
 * once the page is placed. RefreshListPage then shows only the slots and arrows that members_
 * calls for on the current page. Next runs the query under a busy cursor and ends the page only
 * when the query yields a result.
 */
#include "pages/CModelListDlg.h"

#include <QLabel>
#include <QRadioButton>
#include <algorithm>

#include "app/page_table.h"
#include "card/list_buttons.h"
#include "pages/busy_cursor.h"

namespace {

constexpr int kSurveyMessage = kMsgNotice1;

}  // namespace

CModelListDlg::CModelListDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(360, services, rect, parent) {
    SetBackground(309);
    if (auto* indicator = ControlAs<QLabel>(kListPageIndicator)) {
        indicator->setAlignment(Qt::AlignCenter);
    }
    InitPage(Placement::WhenSet);
    RefreshListPage();
    PostMessage(kSurveyMessage);
}

void CModelListDlg::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == kSurveyMessage) {
        SurveyList();
        return;
    }
    CKioskDialog::OnMessage(message, wParam, lParam);
}

void CModelListDlg::SurveyList() {
    // A repeated survey first drops the previous buttons, so their ids can be reused.
    for (int id : buttonIds_) {
        RemoveControl(id);
    }
    buttonIds_.clear();
    WizardState& state = services_.state;
    const int count = static_cast<int>(state.ModelList.size());
    // With an empty list, Next stays disabled and no buttons are made.
    if (count < 1) {
        EnableControl(kControlOk, false);
        update();
        RefreshListPage();
        return;
    }
    members_.PageCount = ModelListPageCount(count);
    const QPointF scale = BitmapScale();
    // Buttons exist only for one list page's slots. RefreshListPage relabels them for whichever
    // page is shown.
    for (int i = 0; i < count && i < kModelsPerListPage; ++i) {
        const int id = kFirstModelButton + i;
        const ListButtonRect place = ListButtonPlace(static_cast<int>(i), scale.x(), scale.y());
        const QRect pixels(place.left, place.top, place.width, place.height);
        AddControl(id, new QRadioButton(), pixels);
        buttonIds_.push_back(id);
    }
    members_.CurrentPage = 0;
    CheckFirstButton();
    // When the page picks the model itself, it posts Next rather than calling it, and the flag
    // reaches the query as posted.
    if (ChooseModelAutomatically(state)) {
        nextPostedByPage_ = true;
        PostCommand(kControlOk);
    }
    EnableControl(kControlOk, true);
    update();
    RefreshListPage();
}

void CModelListDlg::CheckFirstButton() {
    if (auto* first = ControlAs<QRadioButton>(kFirstModelButton)) {
        first->setChecked(true);
    }
}

void CModelListDlg::RefreshListPage() {
    const bool previous = PreviousListPageVisible(members_);
    ShowControl(kPreviousListPage, previous);
    EnableControl(kPreviousListPage, previous);
    const bool next = NextListPageVisible(members_);
    ShowControl(kNextListPage, next);
    EnableControl(kNextListPage, next);
    const bool indicator = ListPageIndicatorVisible(members_);
    ShowControl(kListPageIndicator, indicator);
    EnableControl(kListPageIndicator, indicator);
    SetControlText(kListPageIndicator, QString::fromStdString(ListPageIndicatorText(members_)));

    const std::vector<tagModel>& models = services_.state.ModelList;
    const int count = static_cast<int>(models.size());
    for (size_t i = 0; i < buttonIds_.size(); ++i) {
        const int button = static_cast<int>(i);
        const bool visible = ModelButtonVisible(members_, button, count);
        const int index = ModelIndexOfButton(members_, button);
        // Labels are set only for indices inside the list, so a short last page never reads past
        // the vector.
        if (visible && index >= 0 && index < count) {
            SetControlText(
                buttonIds_[i],
                QString::fromStdString(ModelButtonLabel(models[static_cast<size_t>(index)])));
        }
        ShowControl(buttonIds_[i], visible);
    }
    update();
}

void CModelListDlg::ShowListPage(int page) {
    members_.CurrentPage = page;
    // Changing the list page checks the first slot again, so the checked slot always belongs to
    // the page now shown.
    CheckFirstButton();
    RefreshListPage();
}

int CModelListDlg::CheckedButton() const {
    for (size_t i = 0; i < buttonIds_.size(); ++i) {
        const auto* button = ControlAs<QRadioButton>(buttonIds_[i]);
        if (button != nullptr && button->isChecked()) {
            return static_cast<int>(i);
        }
    }
    // Returns -1 when no slot is checked, and the query receives that value as the chosen button.
    return -1;
}

void CModelListDlg::Next() {
    // The flag is read and cleared before the query, so a later pressed Next is not taken as
    // posted.
    const bool posted = nextPostedByPage_;
    nextPostedByPage_ = false;
    std::optional<uint32_t> result;
    {
        const BusyCursor busy;
        result =
            QueryUpdateList(services_.state, services_.boxes, members_, CheckedButton(), posted);
    }
    if (result) {
        EndPage(*result);
    }
}

void CModelListDlg::OnCommand(int controlId) {
    switch (controlId) {
        case kControlOk:
            Next();
            return;
        case kControlSecond:
            EndPage(ResultOf(PageEnd::ModelListBack));
            return;
        case kPreviousListPage:
            // Both arrows clamp the page number. With three pages, for example, ▼ on page 2 stays
            // at 2.
            ShowListPage(std::max(members_.CurrentPage - 1, 0));
            return;
        case kNextListPage:
            ShowListPage(std::min(members_.CurrentPage + 1, members_.PageCount - 1));
            return;
        default:
            CKioskDialog::OnCommand(controlId);
    }
}
