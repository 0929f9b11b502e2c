#include "pages/PageFactory.h"

#include "app/page_table.h"
#include "pages/CEULADlg.h"
#include "pages/CInsertCardDlg.h"
#include "pages/CNoticeDlg.h"
#include "pages/COptionDlg.h"
#include "pages/CSDFailDlg.h"
#include "pages/CTRV5UpdateConfirmDlg.h"
#include "pages/CUpdateNoteDlg.h"
#include "pages/CWelcomeDlg.h"
#include "pages/PlaceholderDlg.h"

namespace {

std::unique_ptr<CKioskDialog> Construct(int id, PageServices services, SharedRect* rect,
                                        QWidget* parent) {
    switch (id) {
        case 1:
            return std::make_unique<CWelcomeDlg>(services, rect, parent);
        case 2:
            return std::make_unique<CEULADlg>(services, rect, parent);
        case 3:
            return std::make_unique<CNoticeDlg>(services, rect, parent);
        case 5:
            return std::make_unique<CSDFailDlg>(services, rect, parent);
        case 10:
            return std::make_unique<CUpdateNoteDlg>(services, rect, parent);
        case 11:
            return std::make_unique<COptionDlg>(services, rect, parent);
        case 12:
            return std::make_unique<CInsertCardDlg>(services, rect, parent);
        case 14:
            return std::make_unique<CTRV5UpdateConfirmDlg>(services, rect, parent);
        default:
            return std::make_unique<PlaceholderDlg>(id, services, rect, parent);
    }
}

}  // namespace

std::unique_ptr<CKioskDialog> CreatePage(int id, PageServices services, SharedRect* rect,
                                         QWidget* parent) {
    if (FindPage(id) == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CKioskDialog> page = Construct(id, services, rect, parent);
    page->setObjectName(QStringLiteral("page%1").arg(id));
    return page;
}
