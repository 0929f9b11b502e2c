#include "download/tls_settings.h"

#include <cstdlib>

namespace {

// Where Debian keeps the hashed system certificates, for a libcurl that was
// built without a default folder.
constexpr const char* kSystemCertificateFolder = "/etc/ssl/certs";

}  // namespace

void ApplyTlsSettings(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const char* extraCa = std::getenv("QUORVA_CA_FILE");
    if (extraCa == nullptr || extraCa[0] == '\0') {
        return;
    }
    // The file replaces only the default bundle; OpenSSL still looks in the
    // system's certificate folder, so public CAs keep working beside it.
    char* defaultFolder = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &defaultFolder) != CURLE_OK ||
        defaultFolder == nullptr) {
        defaultFolder = const_cast<char*>(kSystemCertificateFolder);
    }
    curl_easy_setopt(easy, CURLOPT_CAPATH, defaultFolder);
    curl_easy_setopt(easy, CURLOPT_CAINFO, extraCa);
}

bool IsCertificateFailure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return true;
        default:
            return false;
    }
}
