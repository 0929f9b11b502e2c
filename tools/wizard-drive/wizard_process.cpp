/*
 * Launches the wizard as a child process inside a work folder and keeps track of how it ends.
 * Start derives the layout with FoldersOf, makes the folders, places the program unless it runs in
 * place, builds the child's environment from the caller's plus the options, then forks and execs
 * with stdout and stderr going to wizard.log. Poll, Wait and Kill share pid_ and the cached
 * status_: once the child is reaped its status is kept, so later calls answer it without another
 * waitpid. The destructor kills a child that is still running.
 */
#include "wizard_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace wizarddrive {
namespace {

namespace fs = std::filesystem;

constexpr int kPollIntervalMs = 10;

// An existing folder counts as made, and its permissions are set to `permissions` again;
// permissions are only touched when creation raised no error.
bool MakeFolder(const std::string& path, fs::perms permissions, std::string& error) {
    std::error_code code;
    fs::create_directories(path, code);
    if (!code) {
        fs::permissions(path, permissions, code);
    }
    if (code) {
        error = "cannot create " + path + ": " + code.message();
        return false;
    }
    return true;
}

// The wizard's downloads go beside the program, so every work folder gets its
// own program file: a hard link where the file system allows, a copy elsewhere.
// The marker beside it makes it a portable copy, so that the downloads stay in
// the work folder and never reach the user's own cache folder.
bool PlaceProgram(const std::string& wizard, const std::string& target, std::string& error) {
    // The old target is removed first, since both a hard link and a plain copy_file fail when the
    // target exists; a failed link is then retried as a copy, and only the copy's error is
    // reported.
    std::error_code code;
    fs::remove(target, code);
    fs::create_hard_link(wizard, target, code);
    if (code) {
        code.clear();
        fs::copy_file(wizard, target, code);
    }
    if (code) {
        error = "cannot place " + wizard + " in " + target + ": " + code.message();
        return false;
    }
    const std::string marker = (fs::path(target).parent_path() / "portable").string();
    std::ofstream(marker) << "portable copy started by quorva-wizard-drive\n";
    // The write itself is not checked; the marker counts as written when a regular file stands at
    // its path afterwards.
    if (!fs::is_regular_file(marker, code)) {
        error = "cannot write " + marker;
        return false;
    }
    return true;
}

// Later steps win: the caller's variables, then the options, then `options.environment` last, so
// it can override even QUORVA_AUTOMATION or TMPDIR. The map also sorts the result by name and
// keeps one value per name.
std::vector<std::string> ChildEnvironment(const LaunchOptions& options,
                                          const WorkFolders& folders) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        // Entries without '=' are dropped.
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    // Drives and a service of the caller would mix with the ones given here.
    variables.erase("QUORVA_DRIVES");
    variables.erase("QUORVA_SERVICE_BASE");
    std::string drives;
    for (const auto& [letter, folder] : options.drives) {
        // Letters come out in map order: {'D':"/b", 'C':"/a"} gives "C:=/a;D:=/b".
        drives += (drives.empty() ? "" : ";") + std::string(1, letter) + ":=" + folder;
    }
    if (!drives.empty()) {
        variables["QUORVA_DRIVES"] = drives;
    }
    if (!options.serviceBase.empty()) {
        variables["QUORVA_SERVICE_BASE"] = options.serviceBase;
    }
    if (!options.platform.empty()) {
        variables["QT_QPA_PLATFORM"] = options.platform;
    }
    variables["QUORVA_AUTOMATION"] = folders.socket;
    variables["TMPDIR"] = folders.run;
    variables["XDG_RUNTIME_DIR"] = folders.run;
    // In place, the caller's own XDG data and config folders stay in force.
    if (!options.inPlace) {
        variables["XDG_DATA_HOME"] = folders.data;
        variables["XDG_CONFIG_HOME"] = folders.config;
    }
    for (const auto& [name, value] : options.environment) {
        variables[name] = value;
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) {
        result.push_back(name + "=" + value);
    }
    return result;
}

}  // namespace

// For "/w" the socket is "/w/run/automation.sock" and the log "/w/wizard.log".
WorkFolders FoldersOf(const std::string& workFolder) {
    WorkFolders folders;
    folders.program = workFolder + "/program";
    folders.run = workFolder + "/run";
    folders.data = workFolder + "/data";
    folders.config = workFolder + "/config";
    folders.socket = folders.run + "/automation.sock";
    folders.log = workFolder + "/wizard.log";
    return folders;
}

std::string ExitStatus::Describe() const {
    if (exited) {
        return "exit code " + std::to_string(code);
    }
    return std::string("signal ") + strsignal(signal);
}

WizardProcess::~WizardProcess() {
    Kill();
}

bool WizardProcess::Start(const LaunchOptions& options, std::string& error) {
    // pid_ stays set after the child ends, so one object starts the wizard at most once.
    if (pid_ > 0) {
        error = "the wizard has been started already";
        return false;
    }
    std::error_code code;
    const std::string work = fs::absolute(options.workFolder, code).lexically_normal().string();
    folders_ = FoldersOf(work);
    // run/ holds the sockets and is owner-only; program/ is also readable and executable by
    // others.
    const fs::perms ownerOnly = fs::perms::owner_all;
    if (!MakeFolder(folders_.run, ownerOnly, error)) {
        return false;
    }
    if (!options.inPlace &&
        (!MakeFolder(folders_.program,
                     fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec,
                     error) ||
         !MakeFolder(folders_.data, ownerOnly, error) ||
         !MakeFolder(folders_.config, ownerOnly, error))) {
        return false;
    }
    // A local socket's path has room for 107 bytes only.
    if (folders_.socket.size() >= sizeof(sockaddr_un{}.sun_path)) {
        error = "the work folder's path is too long for the automation socket: " + folders_.socket;
        return false;
    }
    std::string program;
    if (options.inPlace) {
        program = fs::absolute(options.wizard, code).lexically_normal().string();
        if (access(program.c_str(), X_OK) != 0) {
            error = "cannot run " + program + ": " + std::strerror(errno);
            return false;
        }
    } else {
        program = folders_.program + "/quorva-wizard";
        if (!PlaceProgram(options.wizard, program, error)) {
            return false;
        }
    }
    // envp and argv point into `environment` and `programArg`, so both must live until execve;
    // everything is built before fork so the child only calls system functions.
    std::vector<std::string> environment = ChildEnvironment(options, folders_);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string programArg = program;
    char* argv[] = {programArg.data(), nullptr};

    // O_TRUNC starts each run with an empty log; O_CLOEXEC keeps this descriptor out of the
    // wizard, which only gets the dup2 copies as stdout and stderr.
    const int log = open(folders_.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        error = "cannot create " + folders_.log;
        return false;
    }
    // The parent's pid is taken before fork so the child can tell whether its parent died before
    // prctl took effect; in that case getppid differs and the child leaves at once.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // The wizard must not outlive a driver that dies.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execve(program.c_str(), argv, envp.data());
        // Reached only when execve fails; the parent sees this later through Poll as exit code
        // 127.
        _exit(127);
    }
    // The parent's copy of the log is closed whether or not fork succeeded.
    close(log);
    if (child < 0) {
        error = "cannot start the wizard: fork failed";
        return false;
    }
    pid_ = child;
    status_.reset();
    return true;
}

std::optional<ExitStatus> WizardProcess::Poll() {
    // Never started answers nullopt; an ended child answers its kept status.
    if (status_ || pid_ <= 0) {
        return status_;
    }
    int raw = 0;
    // WNOHANG makes this return 0 while the child runs, leaving status_ empty.
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
        ExitStatus status;
        status.exited = WIFEXITED(raw);
        status.code = status.exited ? WEXITSTATUS(raw) : 0;
        status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        status_ = status;
    }
    return status_;
}

std::optional<ExitStatus> WizardProcess::Wait(int timeoutMs) {
    if (const std::optional<ExitStatus> status = Poll(); status || pid_ <= 0) {
        return status;
    }
    // A process descriptor becomes readable when the process ends.
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (descriptor >= 0) {
        pollfd ended{descriptor, POLLIN, 0};
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            // Each retry after EINTR waits only for the time left; with timeoutMs 0 the poll
            // returns at once and Poll alone decides.
            const int polled = poll(&ended, 1, left > 0 ? static_cast<int>(left) : 0);
            if (polled < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        close(descriptor);
        // Whether poll woke or timed out, Poll reaps the child if it ended, otherwise nullopt.
        return Poll();
    }
    // Without process descriptors: look again every few milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const std::optional<ExitStatus> status = Poll()) {
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
    }
}

void WizardProcess::Kill() {
    // Only a child not yet reaped is killed; the blocking waitpid reaps it, and the status is
    // recorded as SIGKILL without reading `raw`.
    if (pid_ > 0 && !Poll()) {
        kill(pid_, SIGKILL);
        int raw = 0;
        waitpid(pid_, &raw, 0);
        ExitStatus status;
        status.signal = SIGKILL;
        status_ = status;
    }
}

std::string ReadTextFile(const std::string& path) {
    // Binary mode keeps the log's bytes as the wizard wrote them.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace wizarddrive
