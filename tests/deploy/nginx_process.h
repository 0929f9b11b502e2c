#pragma once

#include <sys/types.h>

#include <string>

// The nginx binary, or empty when it is not installed.
std::string FindNginx();

// A port on 127.0.0.1 that nothing listens on right now.
int FreeLocalPort();

// Runs nginx in the foreground for the life of the object, with its own
// prefix, pid file and error log under `prefix` and the http-level
// configuration in `httpInclude` (a file included inside http { }).
class NginxProcess {
  public:
    NginxProcess(const std::string& prefix, const std::string& httpInclude, int port,
                 int workers = 1);
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    // False when nginx did not start listening (the reason is in startError()).
    bool running() const { return running_; }
    const std::string& startError() const { return startError_; }

  private:
    pid_t pid_ = -1;
    bool running_ = false;
    std::string startError_;
};
