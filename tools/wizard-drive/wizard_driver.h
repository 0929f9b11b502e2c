#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "automation_client.h"
#include "wizard_process.h"

namespace wizarddrive {

struct PageState {
    int id = 0;  // 0 between pages
    std::string name;
    std::string className;
    int width = 0;
    int height = 0;
    std::string title;
    std::string text;  // what the page's face says: its texts drawn on the background
};

struct BoxState {
    std::string icon;  // none, information, warning, critical, question
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
};

struct Control {
    std::string name;
    std::string className;
    bool visible = false;
    bool enabled = false;
    int checked = -1;  // -1: cannot be checked
    std::string text;
};

// One page or box the wizard has shown, in the order they appeared.
struct Shown {
    std::string kind;  // "page" or "box"
    int pageId = 0;
    std::string className;  // of a page
    std::string icon;       // of a box
    std::string text;       // of a box
    std::string picture;    // the PNG saved for it, if pictures were asked for
};

// Starts the wizard and drives it like a person through its automation
// socket. Every call answers whether it worked; error() then says why, with
// what the wizard showed at that moment. Waits poll the wizard until their
// deadline. A wizard still running when the driver goes away is asked to
// quit and, failing that, killed.
class WizardDriver {
  public:
    explicit WizardDriver(LaunchOptions options);
    ~WizardDriver();
    WizardDriver(const WizardDriver&) = delete;
    WizardDriver& operator=(const WizardDriver&) = delete;

    // Starts the process and connects to its socket within `timeoutMs`.
    bool Start(int timeoutMs = 30000);
    const std::string& error() const { return error_; }
    const WorkFolders& folders() const { return process_.folders(); }
    pid_t pid() const { return process_.pid(); }
    std::string Log() const;

    // What the wizard shows now.
    std::optional<PageState> Page();
    std::optional<BoxState> Box();  // nullopt also when no box is open: see error()
    // Whether a box is open; nullopt when the wizard cannot be asked.
    std::optional<bool> BoxOpen();
    std::optional<std::vector<Control>> Controls(bool includeHidden = false);
    std::optional<Control> FindControl(const std::string& name, bool includeHidden = false);
    // Every page and box shown so far, also those that moved on by themselves.
    std::optional<std::vector<Shown>> History();
    // The ids of the pages in History(), in order.
    std::optional<std::vector<int>> PagesShown();
    // Saves a picture of every page and box that appears from now on (and of
    // the one shown now) into `folder`, numbered in order.
    bool AutoShot(const std::string& folder);
    // While pictures are on, saves what is shown now as the next numbered
    // picture, DIR/NN-`name`.png, and answers its path.
    std::optional<std::string> Snapshot(const std::string& name);

    // Any command of the automation protocol, answered as it comes.
    Reply Command(const std::string& line);

    // What a person does. Each returns once the wizard has begun to act.
    bool Click(const std::string& name);
    bool Check(const std::string& name, bool checked);
    bool Answer(const std::string& button);
    bool Close();
    bool Shot(const std::string& path);
    bool Quit();

    // Waits until page `id` is shown and no box is open over it.
    bool WaitForPage(int id, int timeoutMs);
    // Waits until a box is open (whose text holds `textPart`, when given).
    std::optional<BoxState> WaitForBox(int timeoutMs, const std::string& textPart = "");
    // Waits until `condition` holds; `what` names it in the error.
    bool WaitUntil(const std::function<bool()>& condition, const std::string& what, int timeoutMs);
    // Waits for the process to end.
    std::optional<ExitStatus> WaitForExit(int timeoutMs);
    std::optional<ExitStatus> exitStatus() { return process_.Poll(); }

    // A line saying what the wizard shows, for error messages.
    std::string Describe();

  private:
    Reply Send(const std::string& command);
    bool Act(const std::string& command);

    LaunchOptions options_;
    WizardProcess process_;
    AutomationClient client_;
    std::string error_;
    int replyTimeoutMs_ = 10000;
};

}  // namespace wizarddrive
