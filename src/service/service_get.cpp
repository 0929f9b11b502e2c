#include "service/service_get.h"

#include "app/strings.h"
#include "app/wizard_config.h"
#include "download/internet_error_text.h"
#include "download/tls_settings.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The reply being read and the most of it that is kept.
struct BodyCollector {
    ServiceReply& reply;
    size_t limit;
    bool tooLong = false;
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    auto* collector = static_cast<BodyCollector*>(user);
    const size_t length = size * count;
    if (length > collector->limit - collector->reply.bytes.size()) {
        collector->tooLong = true;
        return 0;  // makes curl stop with a write error
    }
    collector->reply.bytes.append(data, length);
    return length;
}

// An error status is the service failing, whatever its body holds: an error
// page must not read as a reply, nor a valid-looking body as an answer.
std::string ServiceErrorText(long status) {
    return "更新服務回應錯誤 (HTTP " + std::to_string(status) + ")，請稍後再試。";
}

}  // namespace

ServiceReply ServiceGet(const std::string& url, const ServiceLimits& limits) {
    ServiceReply reply;
    // The packaged wizard.conf names a placeholder until an administrator sets
    // the real address: say so instead of "server unreachable".
    if (IsPlaceholderService(url)) {
        reply.error = ServiceNotConfiguredText();
        return reply;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        reply.error = "cannot start an HTTP transfer";
        return reply;
    }
    BodyCollector collector{reply, limits.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The program's name, as the downloads send it.
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kProductTitle);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collector);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    ApplyTlsSettings(curl);
    // The page waits for this request: it ends by the deadline even when the
    // service answers a byte at a time, which no low-speed rule catches.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadline.count()));
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    if (result == CURLE_OK && reply.status < 400) {
        reply.received = true;
        reply.text = std::string(reply.bytes.c_str());
    } else {
        if (result == CURLE_OK) {
            reply.error = ServiceErrorText(reply.status);
        } else if (collector.tooLong) {
            reply.error = "更新服務的回應過大，無法處理。";
        } else if (IsCertificateFailure(result)) {
            reply.certificateFailed = true;
            reply.error = LoadString(IDS_SERVICE_CERTIFICATE_FAILED);
        } else {
            reply.error = InternetErrorText(result);
        }
        reply.bytes.clear();
    }
    curl_easy_cleanup(curl);
    return reply;
}

std::string ServiceBase() {
    // The build's default, then wizard.conf, then QUORVA_SERVICE_BASE.
    std::string base =
        LoadWizardConfig(CurrentConfigSources()).service.value_or(QUORVA_DEFAULT_SERVICE_BASE);
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base;
}

std::string EncodeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') ||
                           std::strchr("-._~!*'()/:,;@$", c) != nullptr;
        if (plain && byte != 0) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}
