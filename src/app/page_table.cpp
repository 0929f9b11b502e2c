#include "app/page_table.h"

namespace {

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

constexpr uint32_t kEnds = kControlCancel;

const std::vector<PageTransition> kTransitions = {
    {1, "下一步", "always", MakeResult(2, kControlOk)},
    {1, "取消", "Cancel / close", kEnds},
    {2, "接受", "always", MakeResult(3, kControlOk)},
    {2, "上一步", "always", MakeResult(1, kControlSecond)},
    {2, "取消", "Cancel / close", MakeResult(1, kControlCancel)},
    {3, "下一步", "always", MakeResult(4, kControlOk)},
    {3, "上一步", "always", MakeResult(2, kControlSecond)},
    {4, "下一步", "version query succeeded, UpgradeFlag 1 or 3", MakeResult(6, kControlOk)},
    {4, "下一步", "version query succeeded, UpgradeFlag 2", MakeResult(14, kControlOk)},
    {4, "下一步", "card not writable or version query failed", MakeResult(5, kControlOk)},
    {4, "上一步", "no removable drive listed", MakeResult(12, kControlOk)},
    {4, "上一步", "otherwise", MakeResult(3, kControlOk)},
    {5, "離開", "always", kEnds},
    {6, "下一步", "map already up to date and the user leaves", kEnds},
    {6, "下一步", "update list obtained", MakeResult(7, kControlOk)},
    {6, "上一步", "always", MakeResult(4, kControlOk)},
    {7, "下一步", "all parts downloaded and verified", MakeResult(8, kControlOk)},
    {7, "上一步", "always", MakeResult(6, kControlSecond)},
    {7, "離開", "always", kEnds},
    {8, "下一步", "the extracted update passes the check", MakeResult(11, kControlOk)},
    {8, "下一步", "this version cannot be updated", kEnds},
    {8, "取消", "always", kEnds},
    {8, "關閉", "Cancel / close", MakeResult(2, kControlCancel)},
    {10, "完成", "always", kEnds},
    {11, "下一步", "always", MakeResult(13, kControlOk)},
    {12, "下一步", "always", MakeResult(4, kControlOk)},
    {13, "更新內容", "always", MakeResult(10, kControlSecond)},
    {13, "離開", "always; work folder removed first", kEnds},
    {13, "停止", "copy worker reports a stop", 0xFFFFFFFFu},
    {14, "是", "always", MakeResult(6, kControlOk)},
    {14, "否", "always", MakeResult(6, kControlSecond)},
};

}  // namespace

const std::vector<PageInfo>& AllPages() {
    return kPages;
}

const PageInfo* FindPage(int id) {
    for (const PageInfo& page : kPages) {
        if (page.id == id) {
            return &page;
        }
    }
    return nullptr;
}

std::vector<PageTransition> TransitionsOf(int page) {
    std::vector<PageTransition> rows;
    for (const PageTransition& row : kTransitions) {
        if (row.page == page) {
            rows.push_back(row);
        }
    }
    return rows;
}
