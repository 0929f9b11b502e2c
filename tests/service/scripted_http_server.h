#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server on 127.0.0.1 (free port) that answers every request with one
// scripted response and records what it was asked: for the service queries'
// handling of statuses, slow bodies and request headers, which the real update
// service does not misbehave with.
class ScriptedHttpServer {
  public:
    struct Response {
        int status = 200;
        std::string contentType = "text/xml; charset=utf-8";
        std::string body;
        // Zero sends the body at once; otherwise one byte at a time, this far
        // apart, as a server on a dying line would.
        std::chrono::milliseconds dripInterval{0};
    };

    struct Request {
        std::string target;                          // path and query
        std::map<std::string, std::string> headers;  // names in lower case

        std::string Header(const std::string& name) const {
            const auto found = headers.find(name);
            return found == headers.end() ? std::string() : found->second;
        }
    };

    explicit ScriptedHttpServer(Response response);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    bool running() const { return port_ > 0; }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"
    std::vector<Request> requests() const;

  private:
    void Serve();
    void Answer(int client);
    // Waits up to `timeout` for the stop signal; true when it came.
    bool StopRequested(std::chrono::milliseconds timeout) const;

    Response response_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex lock_;
    std::vector<Request> requests_;
    std::thread thread_;
};
