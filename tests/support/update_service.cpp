/*
 * Starts the update service program as a child process and talks to it over HTTP. The constructor
 * builds its arguments (adding the run's signing key unless told otherwise), forks and execs it
 * with standard output on a pipe, then reads its first line to learn the port; the destructor
 * sends SIGTERM and reaps it. HttpRequest is a one-shot libcurl request, used also by Stats for
 * the /stats JSON; UpdateRecordsOf pulls hash and uri pairs out of a reply's text.
 */
#include "support/update_service.h"

#include "support/test_keys.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr const char* kListeningPrefix = "listening on 127.0.0.1:";

// Reads the first line the child prints, waiting at most the time-out.
std::string ReadFirstLine(int fd, int timeoutMs) {
    std::string line;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // Each byte gets the whole time-out, so a slow line can take longer overall; a time-out or
        // poll error returns what was read so far.
        if (poll(&ready, 1, timeoutMs) <= 0) {
            return line;
        }
        char c = 0;
        // One byte at a time, so nothing after the newline is taken from the pipe; end of file
        // also ends the line.
        if (read(fd, &c, 1) != 1 || c == '\n') {
            return line;
        }
        line += c;
    }
}

size_t CollectText(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    // Returning the full count tells libcurl every byte was taken; less would abort the transfer.
    return size * count;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
    auto* headers = static_cast<std::map<std::string, std::string>*>(target);
    const std::string line(data, size * count);
    // The status line and the blank line that ends the headers have no colon and are skipped.
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Names are lower-cased, and a repeated header keeps only its last value.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        (*headers)[name] = value;
    }
    return size * count;
}

}  // namespace

UpdateServiceProcess::UpdateServiceProcess(const std::string& catalogFolder,
                                           const std::vector<std::string>& faults,
                                           const std::vector<std::string>& options) {
    std::vector<std::string> args = {QUORVA_UPDATE_SERVICE_PATH, "--catalog", catalogFolder};
    for (const std::string& fault : faults) {
        args.push_back("--fault");
        args.push_back(fault);
    }
    bool signs = true;
    bool keyGiven = false;
    for (const std::string& option : options) {
        // This marker is not passed to the service; it only turns off the default signing key.
        if (option == kUnsignedService) {
            signs = false;
            continue;
        }
        args.push_back(option);
        tls_ = tls_ || option == "--tls-cert";
        keyGiven = keyGiven || option == "--signing-key";
    }
    // Signed with the test run's publisher key unless the test says otherwise,
    // as the wizard acts only on signed replies.
    if (signs && !keyGiven) {
        args.push_back("--signing-key");
        args.push_back(TestRunSigningKey().privateKey);
    }
    std::vector<char*> argv;
    // argv points into `args`, which must stay alive until execv.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    // Both ends close on exec; dup2 makes a copy on standard output without that flag, so the
    // service keeps only that one.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        startError_ = "pipe failed";
        return;
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The service must not outlive a test process that dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test process died before prctl took effect, the parent is already another process
        // and no signal would come, so the child quits.
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(pipeFds[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent drops its write end so the read end sees end of file once the service exits.
    close(pipeFds[1]);
    output_ = pipeFds[0];
    if (pid_ < 0) {
        startError_ = "fork failed";
        return;
    }
    const std::string line = ReadFirstLine(output_, kStartTimeoutMs);
    if (line.rfind(kListeningPrefix, 0) != 0) {
        startError_ = "the service did not report its port; first line: \"" + line + "\"";
        return;
    }
    port_ = std::stoi(line.substr(std::string(kListeningPrefix).size()));
}

UpdateServiceProcess::~UpdateServiceProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (output_ >= 0) {
        close(output_);
    }
}

std::string UpdateServiceProcess::baseUrl() const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

std::string UpdateServiceProcess::FileUrl(const std::string& name) const {
    return baseUrl() + "/files/" + name;
}

UpdateServiceProcess::FileStats UpdateServiceProcess::Stats(const std::string& name) const {
    FileStats stats;
    const HttpAnswer answer = HttpRequest(baseUrl() + "/stats");
    // Parsed without exceptions: an unreachable service or a bad body gives a discarded value, and
    // then every counter stays zero.
    const nlohmann::json document = nlohmann::json::parse(answer.body, nullptr, false);
    if (document.is_discarded() || !document.contains("files") ||
        !document["files"].contains(name)) {
        return stats;
    }
    const nlohmann::json& file = document["files"][name];
    stats.gets = file.value("get", uint64_t{0});
    stats.rangeGets = file.value("range_get", uint64_t{0});
    stats.heads = file.value("head", uint64_t{0});
    stats.completed = file.value("completed", uint64_t{0});
    stats.bytesSent = file.value("bytes_sent", uint64_t{0});
    stats.lastCacheControl = file.value("last_cache_control", std::string());
    stats.lastPragma = file.value("last_pragma", std::string());
    stats.lastUserAgent = file.value("last_user_agent", std::string());
    stats.lastRange = file.value("last_range", std::string());
    return stats;
}

HttpAnswer HttpRequest(const std::string& url, const std::string& method,
                       const std::vector<std::string>& requestHeaders) {
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        answer.error = "curl_easy_init failed";
        return answer;
    }
    curl_slist* headers = nullptr;
    for (const std::string& header : requestHeaders) {
        headers = curl_slist_append(headers, header.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only HEAD is handled specially; any other method string makes a plain GET.
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectText);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    // NOSIGNAL keeps libcurl from using signals for its time-out, which matters when several
    // threads use it.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // A non-empty QUORVA_CA_FILE names the certificate file libcurl verifies the server against,
    // as for a --tls-cert service.
    if (const char* caFile = std::getenv("QUORVA_CA_FILE"); caFile != nullptr && caFile[0] != 0) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
    }
    const CURLcode result = curl_easy_perform(curl);
    answer.received = result == CURLE_OK;
    if (!answer.received) {
        answer.error = curl_easy_strerror(result);
    }
    // Read even after a failed transfer; libcurl gives 0 when no response arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

std::vector<UpdateRecord> UpdateRecordsOf(const std::string& reply) {
    std::vector<UpdateRecord> records;
    size_t at = 0;
    for (;;) {
        const size_t hashStart = reply.find("<hash>", at);
        // Each search starts after the previous match, and an npos passed on stays npos, so a
        // missing tag anywhere ends the scan.
        const size_t hashEnd = reply.find("</hash>", hashStart);
        const size_t uriStart = reply.find("<uri>", hashEnd);
        const size_t uriEnd = reply.find("</uri>", uriStart);
        if (hashStart == std::string::npos || hashEnd == std::string::npos ||
            uriStart == std::string::npos || uriEnd == std::string::npos) {
            return records;
        }
        // 6 and 5 are the lengths of <hash> and <uri>: <hash>ab</hash><uri>x.bin</uri> yields "ab"
        // and "x.bin".
        records.push_back({reply.substr(hashStart + 6, hashEnd - hashStart - 6),
                           reply.substr(uriStart + 5, uriEnd - uriStart - 5)});
        at = uriEnd;
    }
}
