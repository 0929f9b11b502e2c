#include "download/http_body_stream.h"

#include <algorithm>
#include <cstring>

#include "app/strings.h"
#include "download/ascii_case.h"
#include "download/download_texts.h"
#include "download/internet_error_text.h"
#include "download/tls_settings.h"

namespace {

// How long one wait for the network lasts before the stop check is asked again.
constexpr int kPollMs = 100;
// Large receive buffers keep big files at full speed; the engine still
// copies them out in small blocks.
constexpr long kReceiveBufferBytes = 256 * 1024;
// Arrived bytes kept before the transfer is paused: memory stays bounded
// however fast the network delivers and however slowly the disk takes it.
constexpr size_t kMaxPendingBytes = 1024 * 1024;
// A connection that cannot be made ends as an error instead of holding the
// page forever; a body that comes too slowly does so by the session's limits.
constexpr long kConnectTimeoutSeconds = 60;

}  // namespace

HttpSession::HttpSession(TransferLimits limits)
    : easy_(curl_easy_init()), multi_(curl_multi_init()), limits_(limits) {}

HttpSession::~HttpSession() {
    if (easy_ != nullptr) {
        curl_easy_cleanup(easy_);
    }
    if (multi_ != nullptr) {
        curl_multi_cleanup(multi_);
    }
}

HttpBodyStream::HttpBodyStream(HttpSession& session, StopCheck stopRequested)
    : session_(session), stopRequested_(std::move(stopRequested)) {}

HttpBodyStream::~HttpBodyStream() {
    if (added_) {
        curl_multi_remove_handle(session_.multi_, session_.easy_);
    }
    // The session's handle outlives this stream: it must not keep pointers
    // into it.
    if (session_.valid()) {
        curl_easy_setopt(session_.easy_, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(session_.easy_, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(session_.easy_, CURLOPT_HEADERDATA, nullptr);
        curl_easy_setopt(session_.easy_, CURLOPT_RANGE, nullptr);
    }
    if (headers_ != nullptr) {
        curl_slist_free_all(headers_);
    }
}

size_t HttpBodyStream::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* stream = static_cast<HttpBodyStream*>(self);
    const size_t length = size * count;
    if (stream->PendingSize() >= kMaxPendingBytes) {
        // The library keeps this piece and hands it over again on resumption.
        stream->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    stream->buffer_.insert(stream->buffer_.end(), data, data + length);
    return length;
}

size_t HttpBodyStream::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* stream = static_cast<HttpBodyStream*>(self);
    const size_t length = size * count;
    const std::string_view line(data, length);
    // Each response of a redirect chain starts with its status line; only the
    // final one's range counts.
    if (StartsWithIgnoringAsciiCase(line, "http/")) {
        stream->contentRange_.reset();
    } else if (StartsWithIgnoringAsciiCase(line, "content-range:")) {
        stream->contentRange_ = ParseContentRange(line.substr(std::strlen("content-range:")));
    }
    return length;
}

StreamResult HttpBodyStream::Open(const std::string& url, size_t count,
                                  std::optional<uint64_t> rangeStart,
                                  std::optional<uint64_t> rangeLast) {
    if (!session_.valid()) {
        result_ = CURLE_FAILED_INIT;
        return StreamResult::Failed;
    }
    CURL* easy = session_.easy_;
    headers_ = curl_slist_append(headers_, "Cache-Control: no-cache");
    headers_ = curl_slist_append(headers_, "Pragma: no-cache");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kProductTitle);
    // Only web addresses are fetched, whatever the update list names; a secure
    // address may not be redirected to a plain one.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     StartsWithIgnoringAsciiCase(url, "https://") ? "https" : "http,https");
    ApplyTlsSettings(easy);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(session_.limits_.minBytesPerSecond));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(session_.limits_.windowSeconds));
    // The session's handle keeps its options: a range is set, or cleared, on every GET.
    if (rangeStart) {
        rangeText_ = std::to_string(*rangeStart) + "-" +
                     (rangeLast ? std::to_string(*rangeLast) : std::string());
    }
    curl_easy_setopt(easy, CURLOPT_RANGE, rangeStart ? rangeText_.c_str() : nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpBodyStream::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpBodyStream::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    const CURLMcode added = curl_multi_add_handle(session_.multi_, easy);
    if (added != CURLM_OK) {
        result_ = CURLE_FAILED_INIT;
        return StreamResult::Failed;
    }
    added_ = true;
    const StreamResult filled = Fill(count);
    if (filled != StreamResult::Ok) {
        return filled;
    }
    // An error before the asked-for bytes arrived is an error of opening.
    if (PendingSize() < count && result_ != CURLE_OK) {
        return StreamResult::Failed;
    }
    return StreamResult::Ok;
}

StreamResult HttpBodyStream::Fill(size_t count) {
    while (PendingSize() < count && !finished_) {
        if (stopRequested_ && stopRequested_()) {
            return StreamResult::Stopped;
        }
        if (paused_) {
            paused_ = false;
            curl_easy_pause(session_.easy_, CURLPAUSE_CONT);
            continue;
        }
        int running = 0;
        const CURLMcode performed = curl_multi_perform(session_.multi_, &running);
        if (performed != CURLM_OK) {
            result_ = CURLE_RECV_ERROR;
            finished_ = true;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(session_.multi_, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == session_.easy_) {
                finished_ = true;
                result_ = message->data.result;
            }
        }
        if (finished_ || PendingSize() >= count) {
            break;
        }
        curl_multi_poll(session_.multi_, nullptr, 0, kPollMs, nullptr);
    }
    return StreamResult::Ok;
}

std::string_view HttpBodyStream::Pending() const {
    return std::string_view(buffer_.data() + readAt_, PendingSize());
}

long HttpBodyStream::StatusCode() const {
    long status = 0;
    curl_easy_getinfo(session_.easy_, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::optional<uint64_t> HttpBodyStream::BodySize() const {
    curl_off_t length = -1;
    if (curl_easy_getinfo(session_.easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) !=
            CURLE_OK ||
        length < 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(length);
}

StreamResult HttpBodyStream::Read(void* buffer, size_t size, size_t& done) {
    done = 0;
    if (PendingSize() == 0) {
        buffer_.clear();
        readAt_ = 0;
        const StreamResult filled = Fill(1);
        if (filled != StreamResult::Ok) {
            return filled;
        }
        if (PendingSize() == 0) {
            return result_ == CURLE_OK ? StreamResult::Ok : StreamResult::Failed;
        }
    }
    done = std::min(size, PendingSize());
    std::memcpy(buffer, buffer_.data() + readAt_, done);
    readAt_ += done;
    return StreamResult::Ok;
}

std::string HttpBodyStream::ErrorText() const {
    if (IsCertificateFailure(result_)) {
        return kCertificateFailedCause;
    }
    return InternetErrorText(result_);
}
