/*
 * Paints the notice's title and body over the background and maps Next and Back to the page's two
 * results. Any other command goes to the base dialog.
 */
#include "pages/CNoticeDlg.h"

#include "app/page_table.h"
#include "pages/page_texts.h"

CNoticeDlg::CNoticeDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(358, services, rect, parent) {
    SetBackground(309);
    SetTitleBody(QString::fromUtf8(kNoticeTitle), QString::fromUtf8(kNoticeBody));
    InitPage(Placement::WhenSet);
}

void CNoticeDlg::OnCommand(int controlId) {
    switch (controlId) {
        case kControlOk:
            EndPage(ResultOf(PageEnd::NoticeNext));
            return;
        case kControlSecond:
            EndPage(ResultOf(PageEnd::NoticeBack));
            return;
        default:
            CKioskDialog::OnCommand(controlId);
    }
}
