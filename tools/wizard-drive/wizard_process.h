#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wizarddrive {

// How to start the wizard. Everything it writes goes below the work folder:
//   program/      the wizard (linked or copied) and a `portable` marker, so
//                 that its downloads land beside it
//   run/          TMPDIR and XDG_RUNTIME_DIR: the one-wizard rule's socket
//                 and the automation socket automation.sock
//   data/         XDG_DATA_HOME (the backup of the user's files, the work
//                 folder when the program folder cannot be written)
//   config/       XDG_CONFIG_HOME
//   wizard.log    what the wizard prints
// With `inPlace` the wizard runs where it is (an installed program), and the
// caller's own XDG data, config and cache folders stay in force: program/,
// data/ and config/ are neither made nor used.
struct LaunchOptions {
    std::string wizard;                  // the quorva-wizard executable
    bool inPlace = false;                // run `wizard` itself, not a copy in program/
    std::string workFolder;              // created when missing
    std::map<char, std::string> drives;  // QUORVA_DRIVES: letter -> Linux folder
    std::string serviceBase;             // QUORVA_SERVICE_BASE; empty keeps the default
    std::string platform = "offscreen";  // QT_QPA_PLATFORM; empty keeps the caller's display
    std::vector<std::pair<std::string, std::string>> environment;  // further variables
};

// The folders of a work folder.
struct WorkFolders {
    std::string program;
    std::string run;
    std::string data;
    std::string config;
    std::string socket;
    std::string log;
};
WorkFolders FoldersOf(const std::string& workFolder);

// How a process ended.
struct ExitStatus {
    bool exited = false;  // normally, with `code`
    int code = 0;
    int signal = 0;  // the signal that ended it otherwise
    std::string Describe() const;
};

// The wizard as a child process: started in its own work folder with the
// automation socket named, ended for certain when this object goes away.
class WizardProcess {
  public:
    WizardProcess() = default;
    ~WizardProcess();
    WizardProcess(const WizardProcess&) = delete;
    WizardProcess& operator=(const WizardProcess&) = delete;

    bool Start(const LaunchOptions& options, std::string& error);
    const WorkFolders& folders() const { return folders_; }
    pid_t pid() const { return pid_; }

    // The exit status once the process has ended; nullopt while it runs.
    std::optional<ExitStatus> Poll();
    // Waits at most `timeoutMs` for the end.
    std::optional<ExitStatus> Wait(int timeoutMs);
    void Kill();

  private:
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    WorkFolders folders_;
};

// The text of a file (the wizard's log); empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace wizarddrive
