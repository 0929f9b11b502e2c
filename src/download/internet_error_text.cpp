/*
 * Maps libcurl result codes onto a small set of user-facing sentences. Codes the user cannot tell
 * apart share one text, such as host or proxy resolution, send or receive, or the listed TLS
 * failures. Any code not named here gets a generic text with curl_easy_strerror's own wording in
 * parentheses.
 */
#include "download/internet_error_text.h"

std::string InternetErrorText(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "無法辨識 URL 配置";
        case CURLE_URL_MALFORMAT:
            return "URL 無效";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "無法解析伺服器名稱或位址";
        case CURLE_COULDNT_CONNECT:
            return "無法與伺服器建立連線";
        case CURLE_OPERATION_TIMEDOUT:
            return "作業逾時";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return "與伺服器的連線已重設";
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return "與伺服器的連線異常終止";
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_BAD_CONTENT_ENCODING:
            return "伺服器傳回了無效或無法辨識的回應";
        case CURLE_TOO_MANY_REDIRECTS:
            return "重新導向失敗";
        // These six TLS codes share one text. IsCertificateFailure counts three further codes as
        // certificate failures, and those reach the default text here instead.
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return "發生安全性錯誤";
        case CURLE_OUT_OF_MEMORY:
            return "記憶體不足";
        default:
            // No closer description: the library's own words say what happened.
            return std::string("發生內部錯誤 (") + curl_easy_strerror(code) + ")";
    }
}
