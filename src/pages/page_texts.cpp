/*
 * Holds the UTF-8 texts of the notice, card failure, version question and picture pages, plus two
 * small lookups. FailReasonText chooses a reason text by code, and VersionCodeNumbered picks a
 * version code from the wizard's version list. Nothing here touches Qt, so each value can be
 * checked on its own.
 */
#include "pages/page_texts.h"

const char* const kNoticeTitle = "注意事項";
const char* const kNoticeBody =
    "請勿將您的導航卡片擅自格式化，否則將可能造成更新後無法順利開啟地圖。"
    "如果您更新後遭遇到無法開啟地圖的問題，請直接聯繫您所購買的店家或來電QUORVA客服專線(02)5550-"
    "0100"
    "\n\n"
    "本更新程式可能會將您卡片上非關本次更新之私人資料刪除，建議您先將個人存放的資料做備份後再進行下"
    "一步更新操作。";

const char* const kCardFailureHeading = "此SD卡無法正常更新，其可能原因如下：";

// Codes 0 and 3 share one text. Code 2, and any code not listed, gives an empty string, never
// null.
const char* FailReasonText(int failReason) {
    switch (failReason) {
        case 0:
        case 3:
            return "此卡片上沒有QUORVA導航地圖資料，無法用本精靈更新。請確認插入的是導航機的記憶卡"
                   "；"
                   "您也可以至QUORVA車載式導航更新專區下載您適用的版本。";
        case 1:
            return "卡片唯讀，請排除唯讀狀態才可繼續更新。";
        case 6:
            return "您的帳號沒有寫入這張記憶卡的權限（記憶卡可能是由其他使用者或系統管理員掛載的）"
                   "。"
                   "請先退出記憶卡再重新插入，讓系統以您的帳號掛載；或請系統管理員協助，才可繼續更"
                   "新。";
        case 4:
            return "本更新精靈無法更新此卡片上的地圖資料。請與QUORVA客服專線(02)5550-0100聯絡，"
                   "或至QUORVA車載式導航更新專區下載您適用的版本。";
        case 5:
            return "未支援此型號更新，請至QUORVA車載式導航更新專區下載您適用的版本或與QUORVA客服專"
                   "線"
                   "(02)5550-0100聯絡。";
        default:
            return "";
    }
}

const char* const kTrv5Question = "是否要更新版本為Trivanta V5";
const char* const kTrv5Explanation =
    "選「是」：改用 Trivanta V5 版本的地圖資料更新。\n"
    "選「否」：以您記憶卡上目前版本的地圖資料更新。";

std::optional<std::string> VersionCodeNumbered(const std::vector<tagVersion>& versions,
                                               int wanted) {
    // The walk is in list order, and an entry with empty text ends it even if a later entry
    // matches. With {(0,"A"),(1,"B")} and wanted 1 the answer is "B"; with {(0,""),(1,"B")} it is
    // none.
    for (const tagVersion& version : versions) {
        if (version.Text.empty()) {
            return std::nullopt;
        }
        if (version.Index == wanted) {
            return version.Text;
        }
    }
    return std::nullopt;
}

const char* const kWelcomePictureText =
    "歡迎使用 QUORVA 車載式導航更新精靈。本精靈會一步一步帶您更新導航記憶卡上的地圖："
    "1. 找到您的導航記憶卡；2. 下載並檢查最新的地圖資料；3. 安裝到記憶卡，並保留您的個人資料。"
    "請先將導航記憶卡插入電腦，然後按「下一步」。";
const char* const kInsertCardPictureText =
    "請將導航記憶卡插入電腦。插入後精靈會自動繼續，也可以按「下一步」重新偵測。";
