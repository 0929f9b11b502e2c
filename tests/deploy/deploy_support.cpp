/*
 * Builds the fixtures the deploy tests share: a JSON catalog with fake package files written into
 * a test folder, the list of query requests with a signature twin for each, a shared signing time,
 * and a runner for the publish command. PublishedRoutes reads a published nginx configuration in
 * its constructor, keeping its map blocks and its exact-match locations. ReplyFile then splits a
 * target into path and query and looks up the page's variable, and Evaluate and Expand call each
 * other to resolve map sources and values the way nginx would at request time. Other helpers read
 * files and mask run-specific text for comparison.
 */
#include "deploy_support.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Catalog written as catalog.json. Besides the ordinary product it holds a product whose name has
// a blank and a '+', one with a negative brand id and a zero model id, one given only as a
// verbatim version reply, and one with an empty name. The first and last VLMRE002 updates share
// brand 1, model 11 and version TRV5.
const char* kCatalog = R"({
  "products": {
    "VLMRE002": {
      "versions": ["TRV5", "TR27"],
      "upgrade_flag": 1,
      "brands": [
        {"name": "豐田", "id": 1, "models": [{"name": "Altis", "id": 11}, {"name": "Camry", "id": 12}]}
      ],
      "latest_tool_version": "V2.0.0.34",
      "exception_message": "請下載新版更新精靈",
      "tool_url": "http://example.com/setup.exe",
      "updates": [
        {"brand_id": 1, "model_id": 11, "version": "TRV5",
         "files": ["TRV5MAPDATA24xx03.part1.rar", "TRV5MAPDATA24xx03.part2.rar", "NaviProgram.rar"]},
        {"brand_id": 1, "model_id": 12, "version": "TRV5", "files": ["NaviProgram.rar", "setup.exe"]},
        {"brand_id": 1, "model_id": 11, "version": "TR27",
         "raw_reply": "<L><hash>0123</hash><uri>{base}/files/setup.exe</uri></L>"},
        {"brand_id": 1, "model_id": 11, "version": "TRV5", "files": ["setup.exe"]}
      ]
    },
    "TR V5+UNIT": {
      "versions": ["TR V5"],
      "brands": [{"name": "Q", "id": 2, "models": [{"name": "M", "id": 3}]}],
      "updates": [{"brand_id": 2, "model_id": 3, "version": "TR V5", "files": ["NaviProgram.rar"]}]
    },
    "NEGATIVE": {
      "versions": ["X.1"],
      "brands": [{"name": "N", "id": -4, "models": [{"name": "Z", "id": 0}]}],
      "latest_tool_version": "V9",
      "updates": [{"brand_id": -4, "model_id": 0, "version": "X.1", "files": ["setup.exe"]}]
    },
    "LOWERY": {
      "raw_version_reply": "<R><Version>TRV5</Version><APUrl>{base}/tool</APUrl><LatestVersion>y</LatestVersion></R>"
    },
    "": {"versions": ["E"], "upgrade_flag": 3}
  }
})";

// Returns a fake archive of `size` bytes: the six marker bytes, then filler that cycles through
// seven values, so the contents of any byte range depend on where it starts. A size below six
// still yields all six marker bytes.
std::string RarLike(size_t size, char fill) {
    std::string body = "Rar!\x1a\x07";
    // Counting from body.size() keeps i the absolute offset, so byte 6 of a 'p' file is 'p' + 6 %
    // 7 = 'v', and byte 7 wraps back to 'p'.
    for (size_t i = body.size(); i < size; ++i) {
        body += static_cast<char>(fill + static_cast<char>(i % 7));
    }
    return body;
}

// Splits a configuration line into its words; quoted words lose their
// quotes and escapes as the nginx configuration reader reads them.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        // Blanks and semicolons only separate words and are dropped, so `map $a $b {` gives four
        // words and `default x;` gives two; tabs are not separators.
        if (line[at] == ' ' || line[at] == ';') {
            ++at;
            continue;
        }
        std::string word;
        if (line[at] == '"') {
            for (++at; at < line.size() && line[at] != '"'; ++at) {
                // Inside quotes a backslash is dropped only before a quote or another backslash;
                // any other backslash, such as one in a regular expression, stays in the word.
                if (line[at] == '\\' && at + 1 < line.size() &&
                    (line[at + 1] == '"' || line[at + 1] == '\\')) {
                    ++at;
                }
                word += line[at];
            }
            // Steps over the closing quote; an unterminated quote simply runs to the end of the
            // line.
            ++at;
        } else {
            while (at < line.size() && line[at] != ' ' && line[at] != ';') {
                word += line[at++];
            }
        }
        // An empty quoted word still counts as a word, which the constructor skips when it comes
        // first on a line.
        words.push_back(word);
    }
    return words;
}

}  // namespace

void WriteDeployCatalog(const TestFolder& folder) {
    folder.WriteFile("catalog.json", kCatalog);
    folder.WriteFile("TRV5MAPDATA24xx03.part1.rar", RarLike(70000, 'a'));
    folder.WriteFile("TRV5MAPDATA24xx03.part2.rar", RarLike(20000, 'k'));
    folder.WriteFile("NaviProgram.rar", RarLike(3000, 'p'));
    folder.WriteFile("setup.exe", "MZ setup");
}

std::vector<std::string> DeployPackageNames() {
    return {"TRV5MAPDATA24xx03.part1.rar", "TRV5MAPDATA24xx03.part2.rar", "NaviProgram.rar",
            "setup.exe"};
}

std::vector<QueryRequest> DeployQueryRequests() {
    const std::string version = "/quorva/quorup_Version.aspx";
    const std::string list = "/quorva/quorup_NewOBU.aspx";
    std::vector<QueryRequest> requests = {
        {"VersionLatestTool", version + "?pid=VLMRE002&apversion=V2.0.0.34"},
        {"VersionOlderTool", version + "?pid=VLMRE002&apversion=V2.0.0.33"},
        {"VersionWithoutToolVersion", version + "?pid=VLMRE002"},
        {"VersionParametersSwapped", version + "?apversion=V2.0.0.34&pid=VLMRE002"},
        {"VersionFirstOfTwoProducts", version + "?pid=VLMRE002&pid=NOSUCH&apversion=V2.0.0.34"},
        {"VersionEncodedBlankAndPlus", version + "?pid=TR%20V5%2BUNIT&apversion=V2.0.0.34"},
        {"VersionPlusForBlank", version + "?pid=TR+V5%2BUNIT&apversion=V2.0.0.34"},
        {"VersionLowerCaseEscapes", version + "?pid=TR%20V5%2bUNIT&apversion=V2.0.0.34"},
        {"VersionOtherProductsLatest", version + "?pid=NEGATIVE&apversion=V9"},
        {"VersionOtherProductsOlderTool", version + "?pid=NEGATIVE&apversion=V2.0.0.34"},
        {"VersionPlusForBlankOlderTool", version + "?pid=TR+V5%2BUNIT&apversion=V1"},
        {"VersionVerbatimReply", version + "?pid=LOWERY&apversion=V2.0.0.34"},
        {"VersionVerbatimReplyOtherTool", version + "?pid=LOWERY&apversion=V1"},
        {"VersionUnknownProduct", version + "?pid=NOSUCH&apversion=V2.0.0.34"},
        {"VersionProductInOtherCase", version + "?pid=vlmre002&apversion=V2.0.0.34"},
        {"VersionNameInOtherCaseIsNoProduct", version + "?PID=VLMRE002&apversion=V2.0.0.34"},
        {"VersionNonAsciiProduct", version + "?pid=%E8%B1%90&apversion=V2.0.0.34"},
        {"VersionEmptyProductLatest", version + "?pid=&apversion=V2.0.0.34"},
        {"VersionNoQuery", version},
        {"ListKnown", list + "?BID=1&MID=11&Version=TRV5&PID=VLMRE002"},
        {"ListLeadingZeros", list + "?BID=001&MID=011&Version=TRV5&PID=VLMRE002"},
        {"ListSecondModel", list + "?BID=1&MID=12&Version=TRV5&PID=VLMRE002"},
        {"ListVerbatimReply", list + "?BID=1&MID=11&Version=TR27&PID=VLMRE002"},
        {"ListEncodedBlanks", list + "?BID=2&MID=3&Version=TR%20V5&PID=TR%20V5%2BUNIT"},
        {"ListPlusForBlanks", list + "?BID=2&MID=3&Version=TR+V5&PID=TR+V5%2bUNIT"},
        {"ListNegativeAndZeroIds", list + "?BID=-4&MID=0&Version=X.1&PID=NEGATIVE"},
        {"ListNegativeZeroSpellings", list + "?BID=-004&MID=-0&Version=X.1&PID=NEGATIVE"},
        {"ListDotIsNoWildcard", list + "?BID=-4&MID=0&Version=XX1&PID=NEGATIVE"},
        {"ListPlusSignedId", list + "?BID=+1&MID=11&Version=TRV5&PID=VLMRE002"},
        {"ListIdWithTrailingText", list + "?BID=1x&MID=11&Version=TRV5&PID=VLMRE002"},
        {"ListIdTooLarge", list + "?BID=99999999999&MID=11&Version=TRV5&PID=VLMRE002"},
        {"ListUnknownModel", list + "?BID=1&MID=13&Version=TRV5&PID=VLMRE002"},
        {"ListUnknownVersion", list + "?BID=1&MID=11&Version=TRV6&PID=VLMRE002"},
        {"ListUnknownProduct", list + "?BID=1&MID=11&Version=TRV5&PID=NOSUCH"},
        {"ListNamesInLowerCase", list + "?bid=1&mid=11&version=TRV5&pid=VLMRE002"},
        {"ListWithoutProduct", list + "?BID=1&MID=11&Version=TRV5"},
        {"ListParametersReordered", list + "?PID=VLMRE002&Version=TRV5&MID=11&BID=1"},
        {"ListNoQuery", list},
    };
    // Taking the count first keeps the loop on the 38 base requests and off the twins it appends,
    // so the list ends with 76 entries.
    const size_t count = requests.size();
    for (size_t i = 0; i < count; ++i) {
        // rfind(prefix, 0) == 0 is a prefix test. The twin keeps the query and swaps the page path
        // for its .sig path: ListKnown becomes ListKnownSignature with target
        // `/quorva/quorup_NewOBU.sig?BID=1&MID=11&Version=TRV5&PID=VLMRE002`. VersionNoQuery's
        // twin is the bare .sig path.
        if (requests[i].target.rfind(list, 0) == 0) {
            requests.push_back({requests[i].name + "Signature",
                                kSignaturePath + requests[i].target.substr(list.size())});
        } else if (requests[i].target.rfind(version, 0) == 0) {
            requests.push_back({requests[i].name + "Signature",
                                kVersionSignaturePath + requests[i].target.substr(version.size())});
        }
    }
    return requests;
}

// A request is a signature request when its target starts with either .sig path, whatever query
// follows.
bool IsSignatureRequest(const QueryRequest& request) {
    return request.target.rfind(kSignaturePath, 0) == 0 ||
           request.target.rfind(kVersionSignaturePath, 0) == 0;
}

std::string DeploySigningTime() {
    // A function-local static is set on the first call only, so the service and every publish run
    // in one test program pass the same seconds value.
    static const std::string signedAt = std::to_string(std::time(nullptr));
    return signedAt;
}

// Google Test prints a QueryRequest parameter by its target alone.
void PrintTo(const QueryRequest& request, std::ostream* out) {
    *out << request.target;
}

CommandResult RunPublish(const std::string& arguments) {
    // Only the program path is quoted here; `arguments` is pasted in as shell text, so callers
    // quote their own values. 2>&1 puts error messages into the captured output.
    return RunCommand(ShellQuote(QUORVA_UPDATE_SERVICE_PATH) + " publish " + arguments + " 2>&1");
}

// Reads the configuration one line at a time, each directive being expected on its own line.
// `current` points at the map whose block is open, and `location` holds the path of the last
// exact-match location, to which a later try_files belongs.
PublishedRoutes::PublishedRoutes(const std::string& configText) {
    std::istringstream lines(configText);
    std::string line;
    Map* current = nullptr;
    std::string location;
    while (std::getline(lines, line)) {
        const std::vector<std::string> words = Words(line);
        if (words.empty() || words[0].empty() || words[0].front() == '#') {
            continue;
        }
        // A map header such as `map $args $reply {` keys the map by the variable without its '$'
        // while the source keeps it, so Expand can resolve the source later.
        if (words[0] == "map" && words.size() == 4) {
            current = &maps_[words[2].substr(1)];
            current->source = words[1];
        } else if (current != nullptr && words[0] == "}") {
            current = nullptr;
        } else if (current != nullptr && words[0] == "default") {
            // A bare `default;` leaves an empty fallback.
            current->fallback = words.size() > 1 ? words[1] : "";
        } else if (current != nullptr && words.size() == 2 && words[0].front() == '~') {
            Entry entry;
            entry.value = words[1];
            // std::regex knows no named groups; the names are kept in order.
            static const std::regex named(R"(\(\?<([A-Za-z0-9_]+)>)");
            std::string pattern = words[0].substr(1);
            // Each pass rewrites one `(?<name>` into a plain `(` and records the name, so
            // `~^(?<b>\d+)-(?<m>\d+)$` becomes `^(\d+)-(\d+)$` with names b, m. Evaluate reads
            // name i from group i + 1, which holds when every capturing group is named.
            for (std::smatch found; std::regex_search(pattern, found, named);) {
                entry.captureNames.push_back(found[1]);
                pattern = found.prefix().str() + "(" + found.suffix().str();
            }
            entry.pattern = pattern;
            current->entries.push_back(entry);
        } else if (words[0] == "location" && words.size() == 4 && words[1] == "=") {
            location = words[2];
        } else if (words[0] == "try_files" && !location.empty()) {
            // The first try_files argument, for example `$reply`, is stored without its '$' as the
            // variable whose value names the reply file.
            pages_[location] = words[1].substr(1);
        }
    }
}

// Substitutes each `$name` in `text` by its value, scanning left to right. Names are runs of
// letters, digits and underscores, so `$a-$b` becomes Evaluate(a) + '-' + Evaluate(b), while
// `${a}` is left as written.
std::string PublishedRoutes::Expand(const std::string& text, const std::string& args) const {
    static const std::regex variable(R"(\$([A-Za-z0-9_]+))");
    std::string expanded;
    std::string rest = text;
    for (std::smatch found; std::regex_search(rest, found, variable);) {
        expanded += found.prefix().str() + Evaluate(found[1], args);
        rest = found.suffix().str();
    }
    return expanded + rest;
}

// Gives `$args` the raw query string, still percent-encoded as nginx's $args is, and any other
// variable the value of the map that sets it. A variable with no map fails the test and reads as
// empty.
std::string PublishedRoutes::Evaluate(const std::string& variable, const std::string& args) const {
    if (variable == "args") {
        return args;
    }
    const auto map = maps_.find(variable);
    if (map == maps_.end()) {
        ADD_FAILURE() << "no map sets $" << variable;
        return {};
    }
    // The source may itself name other maps, so evaluation recurses through Expand.
    const std::string source = Expand(map->second.source, args);
    for (const Entry& entry : map->second.entries) {
        std::smatch found;
        // Entries are tried in file order, and the first whose pattern is found anywhere in the
        // source wins; each pattern is compiled anew on every lookup.
        if (!std::regex_search(source, found, std::regex(entry.pattern))) {
            continue;
        }
        // A value that is exactly `$name` for one of the entry's captures returns that group's
        // text. For example, source `pid=X` against `pid=([^&]*)` named p, with value `$p`, gives
        // `X`. Any other value, including text mixed with a capture, is returned as written.
        for (size_t i = 0; i < entry.captureNames.size(); ++i) {
            if (entry.value == "$" + entry.captureNames[i]) {
                return found[i + 1];
            }
        }
        return entry.value;
    }
    // No pattern matched: the map's default, or empty when it has none.
    return map->second.fallback;
}

std::optional<std::string> PublishedRoutes::ReplyFile(const std::string& target) const {
    // Only the first '?' splits: `/quorva/quorup_Version.aspx?pid=X` gives path
    // `/quorva/quorup_Version.aspx` and args `pid=X`, and a target without '?' has empty args.
    const size_t question = target.find('?');
    const std::string path = target.substr(0, question);
    const std::string args = question == std::string::npos ? "" : target.substr(question + 1);
    const auto page = pages_.find(path);
    if (page == pages_.end()) {
        return std::nullopt;
    }
    return Evaluate(page->second, args);
}

std::string ReadWholeFile(const std::string& path) {
    // Binary mode keeps bytes such as CR LF unchanged; a file that cannot be opened reads as
    // empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WithoutRates(const std::string& output) {
    // A rate like `12.5 KB/Sec` becomes `N KB/Sec`; the rest of the output is untouched.
    static const std::regex rate(R"([0-9.]+ KB/Sec)");
    return std::regex_replace(output, rate, "N KB/Sec");
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
    // The next search starts after the inserted text, so a `to` containing `from` is not replaced
    // again: ReplacedAll("a", "a", "aa") gives "aa".
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}
