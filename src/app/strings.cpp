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
        case IDS_INTERNAL_APP_ERROR:
            return "內部應用程式錯誤。";
        case IDS_COMMAND_FAILED:
            return "命令失敗。";
        case IDS_NO_UPDATE_FOR_VERSION:
            return "此版本無更新程式可下載。";
        case IDS_NEWER_WIZARD_EXISTS:
            return "已有新版之更新精靈，請下載最新版本。";
        case IDS_NO_PRODUCT_ID:
            return "無法取得導航機的產品識別碼。";
        case IDS_MAP_ALREADY_LATEST:
            return "您的圖資已經是最新版本，目前無須更新，是否離開更新精靈?";
        case IDS_TOOL_VERSION:
            return "V2.0.0.34";
        default:
            return "";
    }
}
