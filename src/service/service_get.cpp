#include "service/service_get.h"

#include "download/internet_error_text.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

namespace {

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<ServiceReply*>(user);
    const size_t length = size * count;
    if (reply->bytes.size() + length > kMaxServiceReplyBytes) {
        return 0;  // makes curl stop with a write error
    }
    reply->bytes.append(data, length);
    return length;
}

}  // namespace

ServiceReply ServiceGet(const std::string& url) {
    ServiceReply reply;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        reply.error = "cannot start an HTTP transfer";
        return reply;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "quorva-wizard");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The page waits for this request; it must end even when the service
    // stops answering half-way.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        reply.received = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        reply.text = std::string(reply.bytes.c_str());
    } else {
        reply.error = InternetErrorText(result);
        reply.bytes.clear();
    }
    curl_easy_cleanup(curl);
    return reply;
}

std::string ServiceBase() {
    const char* value = std::getenv("QUORVA_SERVICE_BASE");
    std::string base = (value != nullptr && value[0] != '\0') ? value : QUORVA_DEFAULT_SERVICE_BASE;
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
                           (byte >= '0' && byte <= '9') || std::strchr("-._~!*'()/:,;@$", c) != nullptr;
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
