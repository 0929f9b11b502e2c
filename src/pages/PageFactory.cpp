/*
 * Maps a page id to its dialog and hands the caller sole ownership of it. CreatePage checks the
 * page table first, then asks Construct for the dialog class of that id, then names the object
 * after the id. Every dialog is built with the same services, shared rectangle and parent.
 */
#include "pages/PageFactory.h"

#include "app/page_table.h"
#include "pages/CDecompressDlg.h"
#include "pages/CDownLoadDlg.h"
#include "pages/CEULADlg.h"
#include "pages/CInsertCardDlg.h"
#include "pages/CInstallToCardDlg.h"
#include "pages/CModelListDlg.h"
#include "pages/CNoticeDlg.h"
#include "pages/COptionDlg.h"
#include "pages/CSDCardDetectDlg.h"
#include "pages/CSDFailDlg.h"
#include "pages/CTRV5UpdateConfirmDlg.h"
#include "pages/CUpdateNoteDlg.h"
#include "pages/CWelcomeDlg.h"

namespace {

// Each case passes the same three arguments on to one dialog class. Id 9, and any id below 1 or
// above 14, falls to default and gives null.
std::unique_ptr<CKioskDialog> Construct(int id, PageServices services, SharedRect* rect,
                                        QWidget* parent) {
    switch (id) {
        case 1:
            return std::make_unique<CWelcomeDlg>(services, rect, parent);
        case 2:
            return std::make_unique<CEULADlg>(services, rect, parent);
        case 3:
            return std::make_unique<CNoticeDlg>(services, rect, parent);
        case 4:
            return std::make_unique<CSDCardDetectDlg>(services, rect, parent);
        case 5:
            return std::make_unique<CSDFailDlg>(services, rect, parent);
        case 6:
            return std::make_unique<CModelListDlg>(services, rect, parent);
        case 7:
            return std::make_unique<CDownLoadDlg>(services, rect, parent);
        case 8:
            return std::make_unique<CDecompressDlg>(services, rect, parent);
        case 10:
            return std::make_unique<CUpdateNoteDlg>(services, rect, parent);
        case 11:
            return std::make_unique<COptionDlg>(services, rect, parent);
        case 12:
            return std::make_unique<CInsertCardDlg>(services, rect, parent);
        case 13:
            return std::make_unique<CInstallToCardDlg>(services, rect, parent);
        case 14:
            return std::make_unique<CTRV5UpdateConfirmDlg>(services, rect, parent);
        default:
            return nullptr;
    }
}

}  // namespace

std::unique_ptr<CKioskDialog> CreatePage(int id, PageServices services, SharedRect* rect,
                                         QWidget* parent) {
    // The page table decides first. An id that has a case below but no table entry still gives
    // null, and an id in the table with no case gives null at the check after Construct.
    if (FindPage(id) == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CKioskDialog> page = Construct(id, services, rect, parent);
    if (!page) {
        return nullptr;
    }
    // For example, id 7 gives the name "page7", the same form PlaceholderDlg sets for its own
    // pages.
    page->setObjectName(QStringLiteral("page%1").arg(id));
    return page;
}
