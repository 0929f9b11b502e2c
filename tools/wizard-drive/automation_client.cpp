/*
 * Implements the client of the wizard's automation socket over a Unix stream socket. Send writes
 * one newline-terminated command, and ReadReply parses the reply's head line, reading further
 * lines for a "list" reply. ReadLine buffers bytes in input_ and hands out one line at a time, so
 * bytes past a newline are kept for the next reply. unanswered_ counts replies that timed out;
 * Send reads and drops that many before writing, which keeps commands and replies paired. closed_
 * is set when the peer ends the connection and survives Disconnect, so later calls can tell an
 * ended wizard from one never connected.
 */
#include "automation_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace wizarddrive {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 so that a passed deadline gives poll a zero, non-blocking timeout; a negative
// timeout would make poll wait forever.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Starting with one empty field means an empty line yields one empty field, so front() is always
// valid. A trailing tab yields a trailing empty field. Example: the characters a, tab, b,
// backslash, t, c give the fields "a" and "b<tab>c". An escaped character other than t, n or r,
// such as a second backslash, stands for itself.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

AutomationClient::~AutomationClient() {
    Disconnect();
}

// Any earlier connection is dropped first. The path must fit in sun_path together with its
// terminating NUL, so a path of exactly sizeof sun_path bytes is refused.
bool AutomationClient::TryConnect(const std::string& socketPath) {
    Disconnect();
    sockaddr_un address{};
    if (socketPath.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // SOCK_CLOEXEC keeps the descriptor from being inherited by programs this process executes
    // later.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    // State is reset only after a successful connect; buffered input or an unanswered count left
    // from an earlier connection would otherwise be taken for replies on this one.
    fd_ = fd;
    closed_ = false;
    input_.clear();
    unanswered_ = 0;
    return true;
}

void AutomationClient::Disconnect() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

Reply AutomationClient::Send(const std::string& command, int timeoutMs) {
    Reply reply;
    // One deadline covers draining late replies, writing, and reading this reply, so timeoutMs
    // bounds the whole call.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (fd_ < 0) {
        reply.error =
            closed_ ? "the wizard has closed the automation socket" : "not connected to the wizard";
        return reply;
    }
    // Replies to earlier commands that timed out come first.
    while (unanswered_ > 0) {
        Reply late;
        // Late replies are read only to be discarded. If even that does not finish in time, the
        // new command is not sent at all.
        if (!ReadReply(late, MillisecondsLeft(deadline))) {
            reply.error = closed_ ? "the wizard has closed the automation socket"
                                  : "the wizard is busy: an earlier command is still unanswered";
            return reply;
        }
        --unanswered_;
    }
    const std::string line = command + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        // MSG_NOSIGNAL makes a write to a socket the peer has closed fail with an error instead of
        // raising SIGPIPE, which would end this process.
        const ssize_t n = send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte send or any error other than EINTR is treated as a lost connection.
        if (n <= 0) {
            closed_ = true;
            Disconnect();
            reply.error = "the wizard has closed the automation socket";
            return reply;
        }
        sent += static_cast<size_t>(n);
    }
    if (!ReadReply(reply, MillisecondsLeft(deadline))) {
        // A lost connection can never deliver the reply. A merely slow reply will still arrive, so
        // it is counted and skipped at the start of the next Send.
        if (!closed_) {
            ++unanswered_;
            reply.error = "no reply to \"" + command + "\" within " + std::to_string(timeoutMs) +
                          " ms (the wizard's window thread is busy)";
        } else {
            reply.error = "the wizard has closed the automation socket";
        }
    }
    return reply;
}

// The deadline is taken here so that a list's rows share one time budget with its head. An
// unrecognised head still counts as answered, with the head as its error text, so the exchange
// stays in step.
bool AutomationClient::ReadReply(Reply& reply, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string head;
    if (!ReadLine(head, timeoutMs)) {
        return false;
    }
    reply.answered = true;
    // rfind with position 0 is a prefix test. A bare "ok", or "ok " with nothing after it, leaves
    // fields empty.
    if (head == "ok" || head.rfind("ok ", 0) == 0) {
        reply.ok = true;
        if (head.size() > 3) {
            reply.fields = SplitFields(head.substr(3));
        }
    } else if (head.rfind("list ", 0) == 0) {
        reply.ok = true;
        // atoi reads the count after "list ". Text that is not a number gives 0, and a negative
        // count reads no rows.
        const int count = std::atoi(head.c_str() + 5);
        for (int i = 0; i < count; ++i) {
            std::string row;
            if (!ReadLine(row, MillisecondsLeft(deadline))) {
                reply.answered = false;
                return false;
            }
            reply.rows.push_back(SplitFields(row));
        }
    } else if (head.rfind("error ", 0) == 0) {
        // Only the first field is kept as the message, with its escapes undone.
        reply.error = SplitFields(head.substr(6)).front();
    } else {
        reply.error = "unexpected reply \"" + head + "\"";
    }
    return true;
}

// A line already buffered is returned without touching the socket, so a reply that arrived
// together with the previous one costs no wait. The newline is removed, but a carriage return
// before it is kept.
bool AutomationClient::ReadLine(std::string& line, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = input_.find('\n');
        if (end != std::string::npos) {
            line = input_.substr(0, end);
            input_.erase(0, end + 1);
            return true;
        }
        // Once disconnected, only lines already buffered can still be returned.
        if (fd_ < 0) {
            return false;
        }
        pollfd ready{fd_, POLLIN, 0};
        const int polled = poll(&ready, 1, MillisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // recv returning 0 means the peer closed its end.
        if (got <= 0) {
            closed_ = true;
            Disconnect();
            return false;
        }
        input_.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace wizarddrive
