/*
 * Keeps a tab-separated file that maps each reply key to the newest signing time accepted for it.
 * Every call rereads the whole file through ReadRecord. RememberAcceptedReply then writes the
 * merged record to a staged file and renames it over the old one.
 */
#include "service/accepted_replies.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "service/service_get.h"

namespace {

// A missing or unreadable file gives an empty record. The key is everything after the first tab.
// Duplicate keys keep the largest time, e.g. the lines "100\tk" and "90\tk" leave k at 100.
std::map<std::string, int64_t> ReadRecord(const std::string& file) {
    std::map<std::string, int64_t> record;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        int64_t signedAt = 0;
        if (tab == std::string::npos ||
            std::from_chars(line.data(), line.data() + tab, signedAt).ptr != line.data() + tab) {
            continue;  // a damaged line protects nothing; the rest still counts
        }
        int64_t& newest = record[line.substr(tab + 1)];
        newest = std::max(newest, signedAt);
    }
    return record;
}

}  // namespace

std::string AcceptedReplyKey(const std::string& kind, const std::vector<RequestValue>& values) {
    // Percent-encoding keeps tabs and line ends out of the key.
    std::string key = kind;
    for (const auto& [name, value] : values) {
        // The name is added as it stands and only the value is encoded, e.g. kind "list" with BID
        // 3 gives "list BID=3".
        key += ' ' + name + '=' + EncodeQueryValue(value);
    }
    return key;
}

std::optional<int64_t> NewestAcceptedReply(const std::string& file, const std::string& key) {
    if (file.empty()) {
        return std::nullopt;
    }
    const std::map<std::string, int64_t> record = ReadRecord(file);
    const auto found = record.find(key);
    if (found == record.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool RememberAcceptedReply(const std::string& file, const std::string& key, int64_t signedAt) {
    if (file.empty()) {
        return false;
    }
    std::map<std::string, int64_t> record = ReadRecord(file);
    // A key not yet recorded is created at 0, so a signedAt of 0 counts as recorded without any
    // write.
    int64_t& newest = record[key];
    // An equal or newer time already on file leaves the file untouched and still counts as
    // success.
    if (newest >= signedAt) {
        return true;
    }
    newest = signedAt;
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), code);
    // The process id in the staged name keeps two processes from writing into the same staged
    // file.
    const std::string staged = file + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(staged, std::ios::trunc);
        for (const auto& [name, time] : record) {
            out << time << '\t' << name << '\n';
        }
        out.flush();
        if (!out) {
            std::remove(staged.c_str());
            return false;
        }
    }
    // The rename swaps the whole file in one step; on failure the staged copy is removed and the
    // old record stays as it was.
    if (std::rename(staged.c_str(), file.c_str()) != 0) {
        std::remove(staged.c_str());
        return false;
    }
    return true;
}
