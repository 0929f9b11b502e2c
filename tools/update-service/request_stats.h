#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// What the service has been asked, for tests that need to know whether a file
// was fetched and how. Every member may be called from any server thread.
class RequestStats {
  public:
    struct FileCounts {
        uint64_t gets = 0;
        uint64_t rangeGets = 0;  // GETs that carried a Range header
        uint64_t heads = 0;
        // Counted as each piece is handed to the connection.
        uint64_t completedBodies = 0;  // GET bodies sent to their last byte
        uint64_t bytesSent = 0;
        std::string lastCacheControl;  // request headers of the last GET
        std::string lastPragma;
        std::string lastUserAgent;
        std::string lastRange;  // the Range header of the last GET, empty without one
    };

    // Counts a GET of `name` and answers its number among that file's GETs (from 1).
    uint64_t CountGet(const std::string& name, const std::string& cacheControl,
                      const std::string& pragma, const std::string& userAgent,
                      const std::string& range);
    void CountHead(const std::string& name);
    void CountBytes(const std::string& name, uint64_t bytes);
    void CountCompletedBody(const std::string& name);
    void CountVersionQuery();
    void CountUpdateListQuery();

    // {"version_queries": n, "update_list_queries": n, "files": {NAME: {...}}}
    std::string ToJson() const;

  private:
    mutable std::mutex lock_;
    std::map<std::string, FileCounts> files_;
    uint64_t versionQueries_ = 0;
    uint64_t updateListQueries_ = 0;
};
