/*
 * Shows the licence resource in the page's read-only box after cutting it at its first zero byte
 * and converting it from code page 950 to UTF-8. Accept, Back and the page's cancel each end the
 * page with a result of their own.
 */
#include "pages/CEULADlg.h"

#include <QPlainTextEdit>

#include "app/page_table.h"
#include "pages/PageResources.h"
#include "pages/TemplateWidgets.h"
#include "platform/code_page.h"

CEULADlg::CEULADlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(312, services, rect, parent) {
    SetBackground(309);
    // The resource's bytes up to the first zero byte, read as Big5.
    QByteArray big5 = LicenceText();
    const qsizetype end = big5.indexOf('\0');
    // Without a zero byte, the whole resource is converted.
    if (end >= 0) {
        big5.truncate(end);
    }
    const std::string licence =
        platform::Cp950ToUtf8(std::string_view(big5.constData(), static_cast<size_t>(big5.size())));
    if (auto* box = ControlAs<QPlainTextEdit>(1001)) {
        box->setPlainText(EditBoxText(licence));
        box->setAccessibleName(QStringLiteral("授權合約"));
    }
    InitPage(Placement::Always);
}

void CEULADlg::OnCommand(int controlId) {
    switch (controlId) {
        case kControlOk:
            EndPage(ResultOf(PageEnd::LicenceAccept));
            return;
        case kControlSecond:
            EndPage(ResultOf(PageEnd::LicenceBack));
            return;
        default:
            // Any other control falls to the base dialog's handling.
            CKioskDialog::OnCommand(controlId);
    }
}

// The result names page 1 but ends with Cancel: the wizard ends.
void CEULADlg::OnCancel() {
    EndPage(ResultOf(PageEnd::LicenceCancel));
}
