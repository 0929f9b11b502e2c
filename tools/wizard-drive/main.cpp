// quorva-wizard-drive: starts quorva-wizard in a work folder of its own and
// drives it through its automation socket, step by step.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "wizard_driver.h"

namespace {

// Printed after every argument error and on --help. The exit statuses it names match what
// UsageError and main return.
constexpr const char* kUsage =
    "usage: quorva-wizard-drive [OPTIONS] STEP...\n"
    "\n"
    "Starts the wizard with its own work folder (program/, run/, data/, config/,\n"
    "wizard.log) and carries out the steps in order; stops at the first that fails.\n"
    "\n"
    "Options:\n"
    "  --wizard PATH      the wizard (default: the one built with this tool)\n"
    "  --in-place         run the wizard where it is (an installed one, e.g.\n"
    "                     /usr/bin/quorva-wizard) instead of a copy in program/;\n"
    "                     the user's own data, config and cache folders are used\n"
    "  --work DIR         the work folder (required); its program/ folder receives\n"
    "                     the downloads and the card image, as beside the real program\n"
    "  --drive L=DIR      a removable drive (repeatable), e.g. --drive E=/tmp/card\n"
    "  --service URL      the update service (QUORVA_SERVICE_BASE)\n"
    "  --display          show the wizard on the caller's display (default: offscreen)\n"
    "  --env NAME=VALUE   a further environment variable (repeatable)\n"
    "  --steps FILE       read further steps from FILE, one a line ('#' starts a comment)\n"
    "\n"
    "Steps:\n"
    "  wait-page=ID       wait until page ID is shown with no message box over it\n"
    "  click=NAME         click the page's button NAME (its object name)\n"
    "  check=NAME:0|1     set a check box or radio button\n"
    "  close              close the page as its close box does\n"
    "  wait-box[=TEXT]    wait for a message box (whose text holds TEXT); print it\n"
    "  answer=BUTTON      press the box's button (its text, or yes/no/ok/cancel/retry)\n"
    "  wait-no-box        wait until no message box is open\n"
    "  wait-text=NAME:TEXT  wait until the text of control NAME holds TEXT\n"
    "  shot=PATH          save a PNG of the page (and the box over it)\n"
    "  print              print the page, the box and the page's controls\n"
    "  autoshot=DIR       from now on save a picture of every page and box that\n"
    "                     appears (and of the one shown now) as DIR/NN-pageID.png\n"
    "                     or DIR/NN-box.png, numbered in order\n"
    "  snapshot=NAME      save a picture of what is shown now among autoshot's,\n"
    "                     numbered in order, as DIR/NN-NAME.png\n"
    "  history            print every page and box shown so far, with its picture\n"
    "  stamp[=LABEL]      print \"stamp LABEL SECONDS\", the monotonic clock's time\n"
    "                     (for timing the steps between two stamps)\n"
    "  timeout=MS         how long the later wait steps wait (default 60000; 0: no limit)\n"
    "  quit               end the wizard's loops; it winds up as after its last page\n"
    "  wait-exit[=CODE]   wait for the wizard to end (with exit code CODE)\n"
    "\n"
    "A wizard still running after the last step is asked to quit. Exit status: 0\n"
    "when every step worked, 1 when one failed, 2 for wrong arguments.\n";

// Returns 2, the status for wrong arguments, so main can return this call's result directly.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "quorva-wizard-drive: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// "NAME:VALUE" split at the first colon.
bool SplitPair(const std::string& text, std::string& name, std::string& value) {
    const size_t colon = text.find(':');
    // colon == 0 rejects an empty name. An empty value is accepted: "box:" gives name "box" and
    // value "".
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    name = text.substr(0, colon);
    value = text.substr(colon + 1);
    return true;
}

// Skips blank lines and lines whose first non-blank character is '#'; a '#' after other text stays
// part of the step. Leading blanks and tabs are trimmed, and so are trailing blanks, tabs and
// carriage returns from CRLF files. Steps are appended, so steps from files and from the command
// line run in the order they were given.
bool ReadSteps(const std::string& path, std::vector<std::string>& steps) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const size_t last = line.find_last_not_of(" \t\r");
        // last is always found and is at least first, because a non-blank character exists at
        // first.
        steps.push_back(line.substr(first, last - first + 1));
    }
    return true;
}

// Each of the three queries stands on its own. One that fails, such as the box query when no box
// is open, prints nothing for its part, and the rest is still printed.
void PrintState(wizarddrive::WizardDriver& driver) {
    if (const auto page = driver.Page()) {
        std::printf("  page %d %s (%s) %dx%d\n", page->id, page->name.c_str(),
                    page->className.c_str(), page->width, page->height);
    }
    if (const auto box = driver.Box()) {
        std::printf("  box [%s] %s\n", box->icon.c_str(), box->text.c_str());
    }
    if (const auto controls = driver.Controls()) {
        for (const wizarddrive::Control& control : *controls) {
            // A checked value below 0 marks a control with no check state and prints nothing in
            // that column.
            std::printf("  %-12s %-14s %s%s %s\n", control.name.c_str(), control.className.c_str(),
                        control.enabled ? "enabled " : "disabled",
                        control.checked < 0 ? ""
                        : control.checked   ? " checked"
                                            : " unchecked",
                        control.text.c_str());
        }
    }
}

// Holds the state that steps share: the wait time-out set by "timeout=" and the message of a
// failure found here rather than in the driver.
class StepRunner {
  public:
    explicit StepRunner(wizarddrive::WizardDriver& driver) : driver_(driver) {}

    // Runs one step; false (with a message printed) when it failed.
    bool Run(const std::string& step) {
        // A step is split at its first '=', so the argument may contain further '=' signs, as in
        // wait-text=NAME:a=b. Without an '=', substr(0, npos) gives the whole step and the
        // argument is empty.
        const size_t equals = step.find('=');
        const std::string verb = step.substr(0, equals);
        const std::string argument = equals == std::string::npos ? "" : step.substr(equals + 1);
        std::string name;
        std::string value;
        if (verb == "wait-page") {
            // atoi gives 0 for a missing or non-numeric ID, so such a step waits for page id 0.
            return driver_.WaitForPage(std::atoi(argument.c_str()), timeoutMs_);
        }
        if (verb == "click") {
            return driver_.Click(argument);
        }
        if (verb == "check") {
            // Anything other than exactly NAME:0 or NAME:1 fails here, without asking the wizard.
            return SplitPair(argument, name, value) && (value == "0" || value == "1")
                       ? driver_.Check(name, value == "1")
                       : Fail("check needs NAME:0 or NAME:1");
        }
        if (verb == "close") {
            return driver_.Close();
        }
        if (verb == "answer") {
            return driver_.Answer(argument);
        }
        if (verb == "wait-box") {
            // An empty argument matches any box, because every text contains the empty string.
            const auto box = driver_.WaitForBox(timeoutMs_, argument);
            if (box) {
                std::printf("  box [%s] %s\n", box->icon.c_str(), box->text.c_str());
            }
            return box.has_value();
        }
        if (verb == "wait-no-box") {
            // True only when the box query succeeds and reports no box. A failed query counts as
            // "not yet", so the wait goes on until the time-out.
            return driver_.WaitUntil(
                [&] {
                    const std::optional<bool> open = driver_.BoxOpen();
                    return open && !*open;
                },
                "no message box", timeoutMs_);
        }
        if (verb == "wait-text") {
            if (!SplitPair(argument, name, value)) {
                return Fail("wait-text needs NAME:TEXT");
            }
            // Hidden controls are included, so text can be waited for on a control that is not
            // shown yet. The lambda captures name and value by reference; both outlive the wait.
            return driver_.WaitUntil(
                [&] {
                    const auto control = driver_.FindControl(name, true);
                    return control && control->text.find(value) != std::string::npos;
                },
                "\"" + value + "\" in " + name, timeoutMs_);
        }
        if (verb == "shot") {
            return driver_.Shot(argument);
        }
        if (verb == "print") {
            PrintState(driver_);
            return true;
        }
        if (verb == "autoshot") {
            return driver_.AutoShot(argument);
        }
        if (verb == "snapshot") {
            const auto path = driver_.Snapshot(argument);
            if (path) {
                std::printf("  picture %s\n", path->c_str());
            }
            return path.has_value();
        }
        if (verb == "history") {
            return PrintHistory();
        }
        if (verb == "stamp") {
            PrintStamp(argument);
            return true;
        }
        if (verb == "timeout") {
            // At most nine digits keeps the value within int range for atoi. For example,
            // 999999999 passes, while any ten-digit number is refused.
            if (argument.empty() || argument.find_first_not_of("0123456789") != std::string::npos ||
                argument.size() > 9) {
                return Fail("timeout needs a number of milliseconds");
            }
            const int milliseconds = std::atoi(argument.c_str());
            // A value of 0 means no limit, represented by the largest int in milliseconds, about
            // 24 days.
            timeoutMs_ = milliseconds == 0 ? std::numeric_limits<int>::max() : milliseconds;
            return true;
        }
        if (verb == "quit") {
            return driver_.Quit();
        }
        if (verb == "wait-exit") {
            const auto status = driver_.WaitForExit(timeoutMs_);
            if (!status) {
                return false;
            }
            std::printf("  the wizard ended: %s\n", status->Describe().c_str());
            // Without an argument any ending passes. With one, the wizard must have exited with
            // exactly that code; an ending whose status has exited false fails whatever the code.
            if (!argument.empty() &&
                (!status->exited || status->code != std::atoi(argument.c_str()))) {
                return Fail("expected exit code " + argument);
            }
            return true;
        }
        // Unknown verbs fail with a message of their own, which main prints instead of the
        // driver's error.
        return Fail("unknown step");
    }

    // Empty unless a failure came from Fail; main then reports the driver's error instead.
    const std::string& message() const { return message_; }

  private:
    // The steady clock, so that the time between two stamps survives a change
    // of the wall clock.
    static void PrintStamp(const std::string& label) {
        // Prints seconds and microseconds since the steady clock's epoch; for example, 12345678901
        // microseconds prints as 12345.678901.
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        const long long micros =
            std::chrono::duration_cast<std::chrono::microseconds>(since).count();
        // An empty label prints as "-", so every stamp line keeps the same three fields.
        std::printf("stamp %s %lld.%06lld\n", label.empty() ? "-" : label.c_str(), micros / 1000000,
                    micros % 1000000);
        // Flushed so the stamp appears at once even when stdout is a pipe, keeping timings close
        // to the moment they were taken.
        std::fflush(stdout);
    }

    // Rows of kind "page" print their id and class; every other kind prints as a box. The picture
    // path, when there is one, follows after two blanks.
    bool PrintHistory() {
        const auto history = driver_.History();
        if (!history) {
            return false;
        }
        for (const wizarddrive::Shown& shown : *history) {
            if (shown.kind == "page") {
                std::printf("  page %d %s", shown.pageId, shown.className.c_str());
            } else {
                std::printf("  box [%s] %s", shown.icon.c_str(), shown.text.c_str());
            }
            std::printf("%s%s\n", shown.picture.empty() ? "" : "  ", shown.picture.c_str());
        }
        return true;
    }

    // Returns false so that a failing check can be written as return Fail(...).
    bool Fail(const std::string& message) {
        message_ = message;
        return false;
    }

    wizarddrive::WizardDriver& driver_;
    // Matches the default of 60000 ms given in the usage text.
    int timeoutMs_ = 60000;
    std::string message_;
};

}  // namespace

// Arguments are read left to right. An option that takes a value consumes the next argument only
// when there is one; otherwise it falls through to the "--" branch and is reported as unknown or
// missing its value. Any argument not starting with "--" is a step, so steps and options may be
// mixed.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    wizarddrive::LaunchOptions options;
    options.wizard = QUORVA_WIZARD_DEFAULT_PATH;
    std::vector<std::string> steps;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--wizard" && hasValue) {
            options.wizard = args[++i];
        } else if (arg == "--in-place") {
            options.inPlace = true;
        } else if (arg == "--work" && hasValue) {
            options.workFolder = args[++i];
        } else if (arg == "--drive" && hasValue) {
            const std::string& drive = args[++i];
            const size_t equals = drive.find('=');
            // The letter part may be one or two characters: "E=/tmp/card" and "E:=/tmp/card" pass,
            // while "=DIR" and "ABC=DIR" fail. Only the first character is used, upper-cased, so e
            // and E name the same drive, and a later --drive for it replaces the earlier one.
            if (equals == std::string::npos || equals == 0 || equals > 2) {
                return UsageError("--drive needs L=DIR");
            }
            options.drives[static_cast<char>(std::toupper(drive[0]))] = drive.substr(equals + 1);
        } else if (arg == "--service" && hasValue) {
            options.serviceBase = args[++i];
        } else if (arg == "--display") {
            // According to the usage text, offscreen is the default. Clearing the platform leaves
            // the wizard on the caller's display.
            options.platform.clear();
        } else if (arg == "--env" && hasValue) {
            const std::string& variable = args[++i];
            const size_t equals = variable.find('=');
            if (equals == std::string::npos || equals == 0) {
                return UsageError("--env needs NAME=VALUE");
            }
            // The split is at the first '=', so the value may itself contain '=' and may be empty.
            options.environment.emplace_back(variable.substr(0, equals),
                                             variable.substr(equals + 1));
        } else if (arg == "--steps" && hasValue) {
            if (!ReadSteps(args[++i], steps)) {
                return UsageError("cannot read " + args[i]);
            }
        } else if (arg.rfind("--", 0) == 0) {
            return UsageError("unknown option or missing value: " + arg);
        } else {
            steps.push_back(arg);
        }
    }
    // Checked only after all arguments are read, so --work may appear anywhere among them.
    if (options.workFolder.empty()) {
        return UsageError("--work is required");
    }
    wizarddrive::WizardDriver driver(options);
    // No step runs unless the wizard started and greeted. For the socket failures, the error
    // already carries the wizard's output.
    if (!driver.Start()) {
        std::fprintf(stderr, "quorva-wizard-drive: %s\n", driver.error().c_str());
        return 1;
    }
    StepRunner runner(driver);
    for (size_t i = 0; i < steps.size(); ++i) {
        // Each step is echoed and flushed before it runs, so the output shows which step was
        // running even if that step hangs.
        std::printf("step %zu: %s\n", i + 1, steps[i].c_str());
        std::fflush(stdout);
        if (!runner.Run(steps[i])) {
            // A message from the runner's own checks takes precedence over the driver's error.
            const std::string why = runner.message().empty() ? driver.error() : runner.message();
            std::fprintf(stderr, "quorva-wizard-drive: step %zu (%s) failed: %s\n", i + 1,
                         steps[i].c_str(), why.c_str());
            std::fprintf(stderr, "the wizard's output (%s):\n%s", driver.folders().log.c_str(),
                         driver.Log().c_str());
            // Returning destroys the driver, whose destructor asks a still running wizard to quit.
            return 1;
        }
    }
    return 0;
}
