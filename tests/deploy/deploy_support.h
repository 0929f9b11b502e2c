#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_folder.h"

// The catalog the deploy tests publish: known and unknown products, a blank
// and a '+' in values, negative and zero ids, verbatim replies, and an update
// entry listed twice.
void WriteDeployCatalog(const TestFolder& folder);

// Package files of that catalog.
std::vector<std::string> DeployPackageNames();

// A request to one of the service's query pages and its name in test output.
struct QueryRequest {
    std::string name;
    std::string target;  // path and query, as a client sends them
};
// Version and update-list requests, and the signature request of each.
std::vector<QueryRequest> DeployQueryRequests();
inline constexpr const char* kSignaturePath = "/quorva/quorup_NewOBU.sig";
inline constexpr const char* kVersionSignaturePath = "/quorva/quorup_Version.sig";
bool IsSignatureRequest(const QueryRequest& request);

// The signing time that makes the service and a published site sign alike
// (seconds since 1970: now, taken once per test program).
std::string DeploySigningTime();
void PrintTo(const QueryRequest& request, std::ostream* out);

// Runs `quorva-update-service publish` with the given arguments (after "publish").
CommandResult RunPublish(const std::string& arguments);

// The routing of a published nginx.conf.example, evaluated the way nginx
// evaluates its map blocks (regular expressions in order, the first match
// wins, named captures as values), for tests that run without nginx.
class PublishedRoutes {
  public:
    explicit PublishedRoutes(const std::string& configText);

    // The site file (path below the site folder) that answers `target`, or
    // nothing when its path is not one of the query pages.
    std::optional<std::string> ReplyFile(const std::string& target) const;

  private:
    struct Entry {
        std::string pattern;  // regular expression, or empty for the default
        std::string value;
        std::vector<std::string> captureNames;
    };
    struct Map {
        std::string source;
        std::vector<Entry> entries;
        std::string fallback;
    };
    std::string Evaluate(const std::string& variable, const std::string& args) const;
    std::string Expand(const std::string& text, const std::string& args) const;

    std::map<std::string, Map> maps_;           // by variable name
    std::map<std::string, std::string> pages_;  // request path -> variable of its reply
};

// Reads a file whole.
std::string ReadWholeFile(const std::string& path);

// A download's output with its transfer rates ("12.5 KB/Sec") left out,
// which differ from run to run.
std::string WithoutRates(const std::string& output);

// Replaces every `from` in `text` with `to`.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to);
