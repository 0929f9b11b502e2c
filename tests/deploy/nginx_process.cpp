/*
 * Starts a private nginx for the life of an NginxProcess and stops it afterwards. The constructor
 * finds the binary and writes a minimal nginx.conf under the prefix that includes the caller's
 * http-level file. It then forks and execs nginx in the foreground and polls until the port takes
 * a connection, the child exits, or 20 seconds pass, recording the outcome in running_ or
 * startError_. The destructor signals and reaps the child whenever a pid is still held.
 * FreeLocalPort supplies the port beforehand.
 */
#include "nginx_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string FindNginx() {
    // The first executable one of these fixed paths wins; PATH is not searched.
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"}) {
        if (access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

int FreeLocalPort() {
    // Binding to port 0 lets the kernel pick an unused port, which getsockname reads back; closing
    // the socket frees it again. Any failure yields 0.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

NginxProcess::NginxProcess(const std::string& prefix, const std::string& httpInclude, int port,
                           int workers) {
    const std::string nginx = FindNginx();
    if (nginx.empty()) {
        startError_ = "nginx is not installed";
        return;
    }
    std::error_code ignored;
    // Errors are ignored here; a folder that already exists is fine.
    fs::create_directories(prefix + "/temp", ignored);
    const std::string conf = prefix + "/nginx.conf";
    const std::string errorLog = prefix + "/error.log";
    {
        std::ofstream out(conf);
        out << "worker_processes " << workers << ";\n";
        // The workers read the test's private folders.
        if (geteuid() == 0) {
            out << "user root root;\n";
        }
        out << "pid " << prefix << "/nginx.pid;\n"
            << "events { worker_connections 4096; }\n"
            << "http {\n"
            << "    access_log off;\n";
        for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
            out << "    " << temp << "_temp_path " << prefix << "/temp/" << temp << ";\n";
        }
        out << "    include " << httpInclude << ";\n}\n";
    }
    // -e sends startup errors to the log read below, and `daemon off;` keeps nginx in the
    // foreground so pid_ is its master process.
    std::vector<std::string> args = {nginx, "-p",     prefix, "-c",         conf,
                                     "-e",  errorLog, "-g",   "daemon off;"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Taken before fork so the child can tell whether its parent died before prctl took effect, in
    // which case no signal would ever come.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // nginx must not outlive a test process that dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    if (pid_ < 0) {
        startError_ = "fork failed";
        return;
    }
    // nginx says nothing when it is ready; it is once its port takes connections.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The child already ended: it is reaped here and pid_ cleared, so the destructor does not
        // signal a process that is gone.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            startError_ = "nginx ended at start:\n" + ReadText(errorLog);
            return;
        }
        if (Accepts(port)) {
            running_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On timeout pid_ stays set, so the destructor still stops the nginx that never listened.
    startError_ =
        "nginx did not listen on port " + std::to_string(port) + ":\n" + ReadText(errorLog);
}

NginxProcess::~NginxProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits for the exit so nginx has left before the next test begins.
        waitpid(pid_, &status, 0);
    }
}
