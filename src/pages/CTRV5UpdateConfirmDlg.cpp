/*
 * Asks the Trivanta V5 question. Yes and No each store a version code in ModelCode and then end
 * the page with their own result. Any other id goes to the base page.
 */
#include "pages/CTRV5UpdateConfirmDlg.h"

#include "app/page_table.h"
#include "pages/page_texts.h"

CTRV5UpdateConfirmDlg::CTRV5UpdateConfirmDlg(PageServices services, SharedRect* rect,
                                             QWidget* parent)
    : CKioskDialog(364, services, rect, parent) {
    SetBackground(309);
    // The question alone does not say what No means; the body tells both answers.
    SetTitleBody(QString::fromUtf8(kTrv5Question), QString::fromUtf8(kTrv5Explanation));
    InitPage(Placement::WhenSet);
}

void CTRV5UpdateConfirmDlg::TakeVersion(int wanted) {
    // VersionCodeNumbered answers an optional. When the list has no code numbered `wanted`,
    // ModelCode keeps its earlier value and the page still ends.
    if (const auto code = VersionCodeNumbered(services_.state.VersionList, wanted)) {
        services_.state.ModelCode = *code;
    }
}

void CTRV5UpdateConfirmDlg::OnCommand(int controlId) {
    switch (controlId) {
        case kControlOk:
            TakeVersion(1);
            EndPage(ResultOf(PageEnd::Trv5Yes));
            return;
        case kControlSecond:
            TakeVersion(0);
            EndPage(ResultOf(PageEnd::Trv5No));
            return;
        default:
            CKioskDialog::OnCommand(controlId);
    }
}
