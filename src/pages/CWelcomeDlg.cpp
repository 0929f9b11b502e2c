/*
 * Shows the welcome skin and gives its picture an accessible description. OK ends the page with
 * WelcomeNext; any other id, Cancel included, goes to the base page.
 */
#include "pages/CWelcomeDlg.h"

#include "app/page_table.h"
#include "pages/page_texts.h"

CWelcomeDlg::CWelcomeDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(311, services, rect, parent) {
    SetBackground(308);
    setAccessibleDescription(QString::fromUtf8(kWelcomePictureText));
    InitPage(Placement::WhenSet);
}

void CWelcomeDlg::OnCommand(int controlId) {
    if (controlId == kControlOk) {
        EndPage(ResultOf(PageEnd::WelcomeNext));
        return;
    }
    CKioskDialog::OnCommand(controlId);
}
