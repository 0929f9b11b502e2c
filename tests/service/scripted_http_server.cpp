#include "scripted_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips blanks and tabs at both ends, so "  text/xml \t" gives "text/xml". A text of only blanks
// gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits the head at CRLF. The first line is the request line, whose target lies between its first
// two spaces, so "GET /a?b=1 HTTP/1.1" gives "/a?b=1". Each later line with a colon becomes a
// header with a lower-case name and a trimmed value. A repeated name keeps its last value, and
// lines without a colon are skipped.
ScriptedHttpServer::Request ParseHead(const std::string& head) {
    ScriptedHttpServer::Request request;
    size_t lineStart = 0;
    bool first = true;
    while (lineStart < head.size()) {
        size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = head.size();
        }
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        // After the last line, lineEnd is head.size(), so lineStart passes the end and the loop
        // stops.
        lineStart = lineEnd + 2;
        if (first) {
            first = false;
            const size_t space = line.find(' ');
            const size_t secondSpace = line.find(' ', space + 1);
            if (space != std::string::npos) {
                request.target = line.substr(space + 1, secondSpace - space - 1);
            }
            continue;
        }
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            request.headers[Lower(line.substr(0, colon))] = Trimmed(line.substr(colon + 1));
        }
    }
    return request;
}

// Sends everything; false when the client went away.
bool SendAll(int socket, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. An interrupted send is retried, and a partial send
        // continues from where it stopped.
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace

// Each failure returns early and leaves port_ at 0, so running() is false and no thread starts.
ScriptedHttpServer::ScriptedHttpServer(Response response) : response_(std::move(response)) {
    if (pipe(stopPipe_) != 0) {
        return;
    }
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, once port_ and every descriptor it uses are in place.
    thread_ = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    // The byte is never read, so the pipe stays readable and every later poll sees the stop,
    // whether in Serve, Answer or StopRequested. A drip in progress therefore ends without sending
    // the rest of its body.
    if (stopPipe_[1] >= 0) {
        const char stop = 's';
        [[maybe_unused]] const ssize_t written = write(stopPipe_[1], &stop, 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    for (const int fd : {listener_, stopPipe_[0], stopPipe_[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

std::string ScriptedHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Returns a copy taken under the lock, because the server thread appends to requests_ while tests
// read it.
std::vector<ScriptedHttpServer::Request> ScriptedHttpServer::requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

bool ScriptedHttpServer::StopRequested(std::chrono::milliseconds timeout) const {
    pollfd stop{stopPipe_[0], POLLIN, 0};
    return poll(&stop, 1, static_cast<int>(timeout.count())) > 0;
}

void ScriptedHttpServer::Serve() {
    for (;;) {
        // Clients are answered one at a time on this thread. When a client and the stop are both
        // ready, the stop wins.
        pollfd waits[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((waits[1].revents & POLLIN) != 0) {
            return;
        }
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            Answer(client);
            close(client);
        }
    }
}

void ScriptedHttpServer::Answer(int client) {
    std::string head;
    // Reads up to the blank line that ends the head, 4096 bytes at most per recv. A request body
    // is never read. A stop, a closed connection or a read error abandons the client without
    // recording it.
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd waits[2] = {{client, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0) {
            return;
        }
        char buffer[4096];
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return;
        }
        head.append(buffer, static_cast<size_t>(got));
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(ParseHead(head.substr(0, head.find("\r\n\r\n"))));
    }
    // Content-Length is the body size and the connection is closed afterwards, so the client can
    // tell where the body ends even when it arrives slowly.
    const std::string header = "HTTP/1.1 " + std::to_string(response_.status) +
                               " Scripted\r\nContent-Type: " + response_.contentType +
                               "\r\nContent-Length: " + std::to_string(response_.body.size()) +
                               "\r\nConnection: close\r\n\r\n";
    if (!SendAll(client, header.data(), header.size())) {
        return;
    }
    if (response_.dripInterval.count() == 0) {
        SendAll(client, response_.body.data(), response_.body.size());
        return;
    }
    // Sends one byte at a time and waits dripInterval after each, including the last. The stop
    // signal cuts the wait short.
    for (const char byte : response_.body) {
        if (!SendAll(client, &byte, 1) || StopRequested(response_.dripInterval)) {
            return;
        }
    }
}
