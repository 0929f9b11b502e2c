#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A man in the middle on 127.0.0.1 (free port): forwards every GET to the
// update service and hands each answer to a rewrite before the wizard gets
// it. With a certificate it speaks HTTPS, and reaches an HTTPS service
// trusting QUORVA_CA_FILE.
class TamperingProxy {
  public:
    struct Exchange {
        std::string target;  // path and query, as the wizard sent them
        int status = 0;
        std::string body;
        std::string contentType;
    };
    // Rewrites one answer in place; `fetch` asks the service for another
    // target (to pass off one model's reply as another's).
    using Fetch = std::function<Exchange(const std::string& target)>;
    using Rewrite = std::function<void(Exchange& exchange, const Fetch& fetch)>;

    struct Tls {
        std::string certificate;
        std::string key;
    };

    TamperingProxy(const std::string& serviceBase, Rewrite rewrite, const Tls* tls = nullptr);
    ~TamperingProxy();
    TamperingProxy(const TamperingProxy&) = delete;
    TamperingProxy& operator=(const TamperingProxy&) = delete;

    bool running() const { return port_ > 0; }
    std::string baseUrl() const;
    // The targets asked for through the proxy, in order.
    std::vector<std::string> targets() const;
    // How many of them were package files (/files/…).
    size_t FileRequests() const;

  private:
    std::string serviceBase_;
    Rewrite rewrite_;
    bool tls_ = false;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex lock_;
    std::vector<std::string> targets_;
};
