/*
 * Forwards each GET the wizard makes to the update service and lets a test's rewrite change the
 * answer before it goes back. The constructor starts an httplib server, using TLS when given a
 * certificate, on a free loopback port and runs its listen loop on a thread of its own. The
 * destructor stops that loop and joins the thread. Each request is logged under the lock before it
 * is forwarded, so targets() and FileRequests() count every request the proxy handled, whatever
 * the rewrite does.
 */
#include "tampering_proxy.h"

#include <httplib.h>

#include <cstdlib>

namespace {

// One GET of the service, whatever it answers.
TamperingProxy::Exchange Forward(const std::string& serviceBase, const std::string& target,
                                 const httplib::Headers& headers) {
    TamperingProxy::Exchange exchange;
    exchange.target = target;
    // A new client for each request, so the proxy holds no connection to the service between
    // requests.
    httplib::Client client(serviceBase);
    // UseHttps sets this variable in the test process, so an https service is checked against the
    // test CA.
    if (const char* ca = std::getenv("QUORVA_CA_FILE"); ca != nullptr && ca[0] != '\0') {
        client.set_ca_cert_path(ca);
    }
    client.enable_server_certificate_verification(true);
    const httplib::Result result = client.Get(target, headers);
    // When there is no answer at all, for instance a failed connection or certificate, the rewrite
    // sees a 502 with an empty body.
    if (!result) {
        exchange.status = 502;
        return exchange;
    }
    exchange.status = result->status;
    exchange.body = result->body;
    exchange.contentType = result->get_header_value("Content-Type");
    return exchange;
}

}  // namespace

TamperingProxy::TamperingProxy(const std::string& serviceBase, Rewrite rewrite, const Tls* tls)
    : serviceBase_(serviceBase), rewrite_(std::move(rewrite)), tls_(tls != nullptr) {
    if (tls != nullptr) {
        server_ = std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // A server that failed to set up, such as one with an unusable certificate, leaves port_ at 0,
    // so running() is false.
    if (!server_->is_valid()) {
        return;
    }
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            targets_.push_back(request.target);
        }
        httplib::Headers headers;
        // Only Range is passed on, so resumed downloads still work through the proxy; all other
        // request headers are dropped.
        if (request.has_header("Range")) {
            headers.emplace("Range", request.get_header_value("Range"));
        }
        Exchange exchange = Forward(serviceBase_, request.target, headers);
        const Fetch fetch = [this](const std::string& target) {
            return Forward(serviceBase_, target, {});
        };
        rewrite_(exchange, fetch);
        response.status = exchange.status;
        response.set_content(exchange.body, exchange.contentType.empty()
                                                ? "application/octet-stream"
                                                : exchange.contentType.c_str());
    });
    // A failed bind is set to 0 so running() stays false and no listening thread starts.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        port_ = 0;
        return;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

TamperingProxy::~TamperingProxy() {
    if (server_) {
        // stop() ends listen_after_bind, so the join that follows returns.
        server_->stop();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string TamperingProxy::baseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> TamperingProxy::targets() const {
    std::lock_guard<std::mutex> guard(lock_);
    return targets_;
}

size_t TamperingProxy::FileRequests() const {
    size_t count = 0;
    for (const std::string& target : targets()) {
        count += target.rfind("/files/", 0) == 0 ? 1 : 0;
    }
    return count;
}
