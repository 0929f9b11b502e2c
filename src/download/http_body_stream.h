#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/content_range.h"

// The HTTP side of the transfer engine over libcurl: a GET whose body the
// engine pulls piece by piece, so it can look at the first bytes and the body
// size before it copies anything, and stop between pieces.

// The slowest transfer that still counts as a working connection: less than
// minBytesPerSecond over windowSeconds ends it as lost.
struct TransferLimits {
    uint32_t minBytesPerSecond = 1024;
    uint32_t windowSeconds = 30;
};

// One session per download run; connections are kept between its files.
class HttpSession {
  public:
    explicit HttpSession(TransferLimits limits = {});
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    bool valid() const { return easy_ != nullptr && multi_ != nullptr; }

  private:
    friend class HttpBodyStream;
    CURL* easy_;
    CURLM* multi_;
    TransferLimits limits_;
};

enum class StreamResult {
    Ok,
    Failed,   // a transfer error; ErrorText says which
    Stopped,  // the stop check asked to give up
};

// One GET in a session. Only one stream may be open in a session at a time.
class HttpBodyStream {
  public:
    using StopCheck = std::function<bool()>;

    // `stopRequested` is asked while the stream waits for the network.
    HttpBodyStream(HttpSession& session, StopCheck stopRequested);
    ~HttpBodyStream();
    HttpBodyStream(const HttpBodyStream&) = delete;
    HttpBodyStream& operator=(const HttpBodyStream&) = delete;

    // Sends the GET (caches bypassed, redirects followed over http and https
    // only, and over https only from an https address) and waits until `count`
    // body bytes have arrived or the body ended. With `rangeStart` the body is
    // asked for from that byte on, up to and including `rangeLast` when that is
    // given too.
    StreamResult Open(const std::string& url, size_t count,
                      std::optional<uint64_t> rangeStart = std::nullopt,
                      std::optional<uint64_t> rangeLast = std::nullopt);

    // Body bytes that have arrived and have not been read yet.
    std::string_view Pending() const;
    // The HTTP status of the final response.
    long StatusCode() const;
    // The body's size from Content-Length; empty for a chunked body.
    std::optional<uint64_t> BodySize() const;
    // The final response's Content-Range; empty when it has none.
    const std::optional<ContentRange>& Range() const { return contentRange_; }

    // Reads up to `size` bytes; `done` is 0 at the end of the body.
    StreamResult Read(void* buffer, size_t size, size_t& done);

    // The user's description of the last failure (InternetErrorText).
    std::string ErrorText() const;

  private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    StreamResult Fill(size_t count);
    size_t PendingSize() const { return buffer_.size() - readAt_; }

    HttpSession& session_;
    StopCheck stopRequested_;
    curl_slist* headers_ = nullptr;
    bool added_ = false;
    bool finished_ = false;
    bool paused_ = false;
    CURLcode result_ = CURLE_OK;
    std::vector<char> buffer_;
    size_t readAt_ = 0;
    std::string rangeText_;
    std::optional<ContentRange> contentRange_;
};
