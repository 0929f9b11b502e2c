/*
 * Shows the card-failure page. The constructor hides Continue and both links, stops Enter from
 * pressing Leave, and posts kMsgDeferredInit to the page itself. When that queued message arrives,
 * OnMessage reads FailReason from the shared wizard state, hides the link button for some reasons,
 * and puts the reason's text under the existing title. Leave ends the page with the
 * CardFailureLeave result.
 */
#include "pages/CSDFailDlg.h"

#include <QPushButton>

#include "app/page_table.h"
#include "pages/page_texts.h"

namespace {
constexpr int kContinue = 1;
constexpr int kLinkButton = 1020;
constexpr int kLink = 1035;
}  // namespace

CSDFailDlg::CSDFailDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(362, services, rect, parent) {
    SetBackground(309);
    SetTitleBody(QString::fromUtf8(kCardFailureHeading), QString());
    for (int id : {kLink, kContinue, kLinkButton}) {
        EnableControl(id, false);
        ShowControl(id, false);
    }
    // Leave ends the wizard, so Enter must not press it for a user who only
    // meant to go on.
    if (QPushButton* leave = Button(kControlSecond)) {
        leave->setAutoDefault(false);
    }
    InitPage(Placement::WhenSet);
    // This is queued, so the reason is applied from the event loop after the constructor returns.
    // It is dropped if the page has already ended.
    PostMessage(kMsgDeferredInit);
}

void CSDFailDlg::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message != kMsgDeferredInit) {
        CKioskDialog::OnMessage(message, wParam, lParam);
        return;
    }
    const int reason = services_.state.FailReason;
    // Only these reasons hide the link button at this point. The title set in the constructor is
    // kept and only the body changes.
    if (reason == 0 || reason == 3 || reason == 4 || reason == 5) {
        EnableControl(kLinkButton, false);
        ShowControl(kLinkButton, false);
    }
    SetTitleBody(Title(), QString::fromUtf8(FailReasonText(reason)));
}

void CSDFailDlg::OnCommand(int controlId) {
    if (controlId == kControlSecond) {
        EndPage(ResultOf(PageEnd::CardFailureLeave));
        return;
    }
    CKioskDialog::OnCommand(controlId);
}
