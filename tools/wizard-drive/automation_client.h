#pragma once

#include <string>
#include <vector>

namespace wizarddrive {

// One reply of the wizard's automation socket.
struct Reply {
    bool ok = false;
    std::vector<std::string> fields;             // of an "ok" reply, after "ok "
    std::vector<std::vector<std::string>> rows;  // of a "list" reply, one per line
    std::string error;      // the text of an "error" reply, or what went wrong talking
    bool answered = false;  // false when no reply came (time-out or connection lost)
};

// Splits a reply line at tabs and undoes the escapes of \t, \n, \r and \\.
std::vector<std::string> SplitFields(const std::string& line);

// The client side of the automation socket: one command a line, one reply
// each, in order. A reply that does not come in time is read and dropped
// before the next command, so replies never get out of step.
class AutomationClient {
  public:
    AutomationClient() = default;
    ~AutomationClient();
    AutomationClient(const AutomationClient&) = delete;
    AutomationClient& operator=(const AutomationClient&) = delete;

    // One attempt to connect; false when nobody listens (yet).
    bool TryConnect(const std::string& socketPath);
    bool connected() const { return fd_ >= 0; }
    // True once the wizard has closed the connection (it ended).
    bool closed() const { return closed_; }
    void Disconnect();

    Reply Send(const std::string& command, int timeoutMs);

  private:
    // Reads one whole reply; false on time-out or a lost connection.
    bool ReadReply(Reply& reply, int timeoutMs);
    bool ReadLine(std::string& line, int timeoutMs);

    int fd_ = -1;
    bool closed_ = false;
    std::string input_;
    int unanswered_ = 0;
};

}  // namespace wizarddrive
