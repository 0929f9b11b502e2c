/*
 * Holds the wizard's fixed page list and transition table and answers lookups in them. Pages are
 * found by id with a linear search. Transitions are found by PageEnd through direct indexing,
 * which a compile-time check keeps valid by requiring row i to hold the PageEnd whose value is i.
 * The table's result words are what RunPageLoop decodes to choose the next page.
 */
#include "app/page_table.h"

#include <array>

namespace {

// Id 9 has no page, so a result naming it ends the page loop.
const std::vector<PageInfo> kPages = {
    {1, "CWelcomeDlg", 311},
    {2, "CEULADlg", 312},
    {3, "CNoticeDlg", 358},
    {4, "CSDCardDetectDlg", 359},
    {5, "CSDFailDlg", 362},
    {6, "CModelListDlg", 360},
    {7, "CDownLoadDlg", 361},
    {8, "CDecompressDlg", 314},
    {10, "CUpdateNoteDlg", 336},
    {11, "COptionDlg", 335},
    {12, "CInsertCardDlg", 334},
    {13, "CInstallToCardDlg", 332},
    {14, "CTRV5UpdateConfirmDlg", 364},
};

// kEnds is result word 2: next page 0 and control Cancel.
constexpr uint32_t kEnds = kResultEndsWizard;
using enum PageEnd;

// MakeResult(2, kControlOk) is 0x00020001. Rows whose control is kControlCancel, such as
// LicenceCancel, end the page loop whatever page they name. InstallStopped's 0xFFFFFFFF reads as
// next page -1 and control 0xFFFF.
constexpr std::array<PageTransition, kPageEndCount> kTransitions = {{
    {WelcomeNext, 1, "下一步", "always", MakeResult(2, kControlOk)},
    {WelcomeCancel, 1, "取消", "Cancel / close", kEnds},
    {LicenceAccept, 2, "接受", "always", MakeResult(3, kControlOk)},
    {LicenceBack, 2, "上一步", "always", MakeResult(1, kControlSecond)},
    {LicenceCancel, 2, "取消", "Cancel / close", MakeResult(1, kControlCancel)},
    {NoticeNext, 3, "下一步", "always", MakeResult(4, kControlOk)},
    {NoticeBack, 3, "上一步", "always", MakeResult(2, kControlSecond)},
    {CardToModelList, 4, "下一步", "version query succeeded, UpgradeFlag 1 or 3",
     MakeResult(6, kControlOk)},
    {CardToTrv5Offer, 4, "下一步", "version query succeeded, UpgradeFlag 2",
     MakeResult(14, kControlOk)},
    {CardToFailure, 4, "下一步", "card not writable or version query failed",
     MakeResult(5, kControlOk)},
    {CardBackWithoutDrives, 4, "上一步", "no removable drive listed", MakeResult(12, kControlOk)},
    {CardBack, 4, "上一步", "otherwise", MakeResult(3, kControlOk)},
    {CardFailureLeave, 5, "離開", "always", kEnds},
    {ModelListAlreadyLatest, 6, "下一步", "map already up to date and the user leaves", kEnds},
    {ModelListNext, 6, "下一步", "update list obtained", MakeResult(7, kControlOk)},
    {ModelListBack, 6, "上一步", "always", MakeResult(4, kControlOk)},
    {DownloadNext, 7, "下一步", "all parts downloaded and verified", MakeResult(8, kControlOk)},
    {DownloadBack, 7, "上一步", "always", MakeResult(6, kControlSecond)},
    {DownloadLeave, 7, "離開", "always", kEnds},
    {ExtractionNext, 8, "下一步", "the extracted update passes the check",
     MakeResult(11, kControlOk)},
    {ExtractionCannotUpdate, 8, "下一步", "this version cannot be updated", kEnds},
    {ExtractionCancel, 8, "取消", "always", kEnds},
    {ExtractionClose, 8, "關閉", "Cancel / close", MakeResult(2, kControlCancel)},
    {UpdateNotesFinish, 10, "完成", "always", kEnds},
    {OptionsNext, 11, "下一步", "always", MakeResult(13, kControlOk)},
    {InsertCardNext, 12, "下一步", "always", MakeResult(4, kControlOk)},
    {InstallUpdateContents, 13, "更新內容", "always", MakeResult(10, kControlSecond)},
    {InstallLeave, 13, "離開", "always; work folder removed first", kEnds},
    {InstallStopped, 13, "停止", "copy worker reports a stop", 0xFFFFFFFFu},
    {Trv5Yes, 14, "是", "always", MakeResult(6, kControlOk)},
    {Trv5No, 14, "否", "always", MakeResult(6, kControlSecond)},
}};

// A row's place is its way to end a page, so looking one up cannot miss.
constexpr bool RowsInOrder() {
    // Checked at compile time, so a moved row, or a PageEnd added without its row, stops the
    // build.
    for (size_t i = 0; i < kTransitions.size(); ++i) {
        if (static_cast<size_t>(kTransitions[i].end) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInOrder(), "the transition table's rows follow PageEnd");

}  // namespace

const std::vector<PageInfo>& AllPages() {
    return kPages;
}

const PageInfo* FindPage(int id) {
    // A linear search over thirteen pages. The returned pointer stays valid while the program
    // runs, because kPages is a namespace-scope object.
    for (const PageInfo& page : kPages) {
        if (page.id == id) {
            return &page;
        }
    }
    return nullptr;
}

const PageTransition& TransitionOf(PageEnd end) {
    // There is no bounds check, so the end must be one of the PageEnd enumerators.
    return kTransitions[static_cast<size_t>(end)];
}

uint32_t ResultOf(PageEnd end) {
    return TransitionOf(end).result;
}

std::vector<PageTransition> TransitionsOf(int page) {
    // Rows are copied in table order; a page with no rows, such as 9, gives an empty vector.
    std::vector<PageTransition> rows;
    for (const PageTransition& row : kTransitions) {
        if (row.page == page) {
            rows.push_back(row);
        }
    }
    return rows;
}
