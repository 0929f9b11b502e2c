#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Among the options of UpdateServiceProcess: a service that signs nothing.
inline constexpr const char* kUnsignedService = "(unsigned)";

// Runs quorva-update-service on 127.0.0.1 with a free port for the life of
// the object. The catalog folder must hold catalog.json and the files.
class UpdateServiceProcess {
  public:
    // `options` go on the command line after the faults (--tls-cert …); with
    // --tls-cert the service, and baseUrl(), use https. The service signs its
    // replies with the test run's key (TestRunSigningKey) unless `options`
    // name another --signing-key or hold kUnsignedService.
    explicit UpdateServiceProcess(const std::string& catalogFolder,
                                  const std::vector<std::string>& faults = {},
                                  const std::vector<std::string>& options = {});
    ~UpdateServiceProcess();
    UpdateServiceProcess(const UpdateServiceProcess&) = delete;
    UpdateServiceProcess& operator=(const UpdateServiceProcess&) = delete;

    // False when the service did not start (the reason is in startError()).
    bool running() const { return port_ > 0; }
    const std::string& startError() const { return startError_; }
    int port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT" (https with TLS)
    std::string FileUrl(const std::string& name) const;

    // The service's access counts for one file (zero when never asked for).
    struct FileStats {
        uint64_t gets = 0;
        uint64_t rangeGets = 0;  // GETs that carried a Range header
        uint64_t heads = 0;
        uint64_t completed = 0;  // GET bodies sent to their last byte
        uint64_t bytesSent = 0;  // body bytes of every GET together
        std::string lastCacheControl;
        std::string lastPragma;
        std::string lastUserAgent;
        std::string lastRange;  // Range header of the last GET
    };
    FileStats Stats(const std::string& name) const;

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    int port_ = 0;
    bool tls_ = false;
    std::string startError_;
};

// One plain HTTP request for tests, independent of the code under test. An
// https address is checked against QUORVA_CA_FILE when that is set.
struct HttpAnswer {
    bool received = false;
    std::string error;
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case

    // The value of a response header (name in lower case); empty when absent.
    std::string Header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};
HttpAnswer HttpRequest(const std::string& url, const std::string& method = "GET",
                       const std::vector<std::string>& requestHeaders = {});

// The <hash> and <uri> records of an update-list reply, in order.
struct UpdateRecord {
    std::string hash;
    std::string uri;
};
std::vector<UpdateRecord> UpdateRecordsOf(const std::string& reply);
