/*
 * Keeps per-file request counters and the headers of each file's last GET in a map keyed by file
 * name, plus counts of the two query pages. Every update and the JSON dump take the same mutex.
 * The file route counts a GET or HEAD as the request arrives, body sending adds bytes and
 * completed bodies, and /stats serves ToJson.
 */
#include "request_stats.h"

#include <nlohmann/json.hpp>

uint64_t RequestStats::CountGet(const std::string& name, const std::string& cacheControl,
                                const std::string& pragma, const std::string& userAgent,
                                const std::string& range) {
    std::lock_guard guard(lock_);
    // operator[] creates a zeroed entry the first time a name is seen, so any count registers the
    // file.
    FileCounts& counts = files_[name];
    if (!range.empty()) {
        ++counts.rangeGets;
    }
    // Overwritten on every GET, so a GET without a Range header leaves lastRange empty.
    counts.lastRange = range;
    counts.lastCacheControl = cacheControl;
    counts.lastPragma = pragma;
    counts.lastUserAgent = userAgent;
    // Pre-increment makes the first GET of a file number 1; the file route compares this ordinal
    // with faulty-requests.
    return ++counts.gets;
}

void RequestStats::CountHead(const std::string& name) {
    std::lock_guard guard(lock_);
    ++files_[name].heads;
}

void RequestStats::CountBytes(const std::string& name, uint64_t bytes) {
    std::lock_guard guard(lock_);
    files_[name].bytesSent += bytes;
}

void RequestStats::CountCompletedBody(const std::string& name) {
    std::lock_guard guard(lock_);
    ++files_[name].completedBodies;
}

void RequestStats::CountVersionQuery() {
    std::lock_guard guard(lock_);
    ++versionQueries_;
}

void RequestStats::CountUpdateListQuery() {
    std::lock_guard guard(lock_);
    ++updateListQueries_;
}

std::string RequestStats::ToJson() const {
    std::lock_guard guard(lock_);
    nlohmann::json document;
    document["version_queries"] = versionQueries_;
    document["update_list_queries"] = updateListQueries_;
    document["files"] = nlohmann::json::object();
    for (const auto& [name, counts] : files_) {
        // std::map yields the files in name order, so the output order is stable.
        document["files"][name] = {
            {"get", counts.gets},
            {"range_get", counts.rangeGets},
            {"head", counts.heads},
            {"completed", counts.completedBodies},
            {"bytes_sent", counts.bytesSent},
            {"last_cache_control", counts.lastCacheControl},
            {"last_pragma", counts.lastPragma},
            {"last_user_agent", counts.lastUserAgent},
            {"last_range", counts.lastRange},
        };
    }
    // Request headers are not trusted to be UTF-8.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
