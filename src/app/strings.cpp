#include "app/strings.h"

const char* LoadString(int id) {
    switch (id) {
        case IDS_OLE_INIT_FAILED:
            return "OLE 初始化失敗。請確認 OLE 程式庫的版本是否正確。";
        case IDS_SOCKETS_INIT_FAILED:
            return "Windows 通訊端安裝失敗。";
        case IDS_PRODUCT_TITLE:
            return kProductTitle;
        case IDS_ABOUT_MENU:
            return "關於(&A)...";
        case IDS_CONFIRM_LEAVE:
            return "是否立即中止所有更新動作並離開更新程式?";
        case IDS_CONFIRM_STOP_WORKER:
            return "注意!更新精靈正在執行中\n您確定要中斷目前的動作並離開本更新安裝精靈?";
        case IDS_REMOVABLE_STORAGE:
            return "卸除式存放裝置";
        case IDS_NO_REMOVABLE_DRIVE:
            return "找不到有效的卸除式存放裝置!";
        case IDS_CARD_CAPACITY:
            return "儲存卡容量:";
        case IDS_TOOL_VERSION:
            return "V2.0.0.34";
        default:
            return "";
    }
}
