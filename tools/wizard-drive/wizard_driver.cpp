/*
 * Drives the wizard process through an AutomationClient. Start launches the process, retries
 * connecting until the socket appears or the process ends, and then checks the greeting. Query
 * methods send one command each and turn the reply's fields or rows into structs; action methods
 * only report whether the reply was ok. error_ explains the last failure: Send writes it on any
 * failed reply, and each wait polls its condition every kPollIntervalMs, stops early if the
 * process has ended, and describes the wizard's state when it times out. The destructor asks a
 * still running wizard to quit and kills it if it does not end in time.
 */
#include "wizard_driver.h"

#include <chrono>
#include <thread>

namespace wizarddrive {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the wizard again.
constexpr int kPollIntervalMs = 20;
// How long the destructor waits for the wizard to end after asking it to quit, before killing it.
constexpr int kQuitTimeoutMs = 10000;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int ToInt(const std::string& text) {
    return std::atoi(text.c_str());
}

// Newlines become \n and carriage returns are dropped, so the text stays on one line of an error
// message. Quotes inside the text are not escaped.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '\n' ? std::string("\\n") : c == '\r' ? std::string() : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace

WizardDriver::WizardDriver(LaunchOptions options) : options_(std::move(options)) {}

WizardDriver::~WizardDriver() {
    // Only a started process that Poll does not yet report as ended is stopped. The quit command
    // gets 2000 ms for its reply; the process then has kQuitTimeoutMs to end before it is killed.
    if (process_.pid() > 0 && !process_.Poll()) {
        if (client_.connected()) {
            client_.Send("quit", 2000);
        }
        if (!process_.Wait(kQuitTimeoutMs)) {
            process_.Kill();
        }
    }
}

bool WizardDriver::Start(int timeoutMs) {
    error_.clear();
    if (!process_.Start(options_, error_)) {
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The socket appears some time after launch, so connecting is retried every kPollIntervalMs.
    // Either the process ending or the deadline passing stops the retries, and each case attaches
    // the wizard's output to the error.
    while (!client_.TryConnect(process_.folders().socket)) {
        if (const std::optional<ExitStatus> status = process_.Poll()) {
            error_ = "the wizard ended before it opened its automation socket (" +
                     status->Describe() + "); its output:\n" + Log();
            return false;
        }
        if (Clock::now() >= deadline) {
            error_ = "the wizard did not open its automation socket within " +
                     std::to_string(timeoutMs) + " ms; its output:\n" + Log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
    }
    const Reply hello = client_.Send("hello", replyTimeoutMs_);
    // The first field of the greeting must be exactly the protocol name and version this driver
    // speaks.
    if (!hello.ok || hello.fields.empty() || hello.fields[0] != "quorva-automation 1") {
        error_ = "the automation socket did not greet: " + hello.error;
        return false;
    }
    return true;
}

std::string WizardDriver::Log() const {
    return ReadTextFile(process_.folders().log);
}

// Sets error_ only on failure and never clears it; Command, Act and Snapshot clear it before
// sending. When the connection was closed, it waits up to a second for the process so the message
// can say how the wizard ended.
Reply WizardDriver::Send(const std::string& command) {
    Reply reply = client_.Send(command, replyTimeoutMs_);
    if (!reply.ok) {
        error_ = command + ": " + reply.error;
        if (client_.closed()) {
            if (const std::optional<ExitStatus> status = process_.Wait(1000)) {
                error_ += " (the wizard ended: " + status->Describe() + ")";
            }
        }
    }
    return reply;
}

Reply WizardDriver::Command(const std::string& line) {
    error_.clear();
    return Send(line);
}

bool WizardDriver::Act(const std::string& command) {
    error_.clear();
    return Send(command).ok;
}

std::optional<PageState> WizardDriver::Page() {
    const Reply reply = Send("page");
    // The reply needs at least six fields: id, name, class, width, height and title. A shorter ok
    // reply gets an error of its own, while a failed reply keeps the error Send set.
    if (!reply.ok || reply.fields.size() < 6) {
        if (reply.ok) {
            error_ = "page: short reply";
        }
        return std::nullopt;
    }
    PageState page;
    page.id = ToInt(reply.fields[0]);
    page.name = reply.fields[1];
    page.className = reply.fields[2];
    page.width = ToInt(reply.fields[3]);
    page.height = ToInt(reply.fields[4]);
    page.title = reply.fields[5];
    // Wizards that do not send the page's text leave it empty.
    page.text = reply.fields.size() > 6 ? reply.fields[6] : std::string();
    return page;
}

std::optional<BoxState> WizardDriver::Box() {
    const Reply reply = Send("box");
    if (!reply.ok || reply.fields.empty()) {
        return std::nullopt;
    }
    // An open box sends its icon, title and text, then one field per button; for example, the
    // fields open, icon, title, text, Yes, No give the buttons Yes and No.
    if (reply.fields[0] != "open" || reply.fields.size() < 4) {
        error_ = "no message box is open";
        return std::nullopt;
    }
    BoxState box;
    box.icon = reply.fields[1];
    box.title = reply.fields[2];
    box.text = reply.fields[3];
    box.buttons.assign(reply.fields.begin() + 4, reply.fields.end());
    return box;
}

// Unlike Box, this tells "no box" (false) apart from a failed query (no value), and sets no error
// when no box is open.
std::optional<bool> WizardDriver::BoxOpen() {
    const Reply reply = Send("box");
    if (!reply.ok || reply.fields.empty()) {
        return std::nullopt;
    }
    return reply.fields[0] == "open";
}

std::optional<std::vector<Control>> WizardDriver::Controls(bool includeHidden) {
    const Reply reply = Send(includeHidden ? "controls all" : "controls");
    if (!reply.ok) {
        return std::nullopt;
    }
    std::vector<Control> controls;
    for (const std::vector<std::string>& row : reply.rows) {
        // Rows with fewer than six fields are skipped. A check field of "-" becomes -1, meaning no
        // check state.
        if (row.size() < 6) {
            continue;
        }
        Control control;
        control.name = row[0];
        control.className = row[1];
        control.visible = row[2] == "1";
        control.enabled = row[3] == "1";
        control.checked = row[4] == "-" ? -1 : ToInt(row[4]);
        control.text = row[5];
        controls.push_back(control);
    }
    return controls;
}

// Returns the first control whose name matches exactly. When none matches, the error names the
// control and describes what the wizard shows.
std::optional<Control> WizardDriver::FindControl(const std::string& name, bool includeHidden) {
    const std::optional<std::vector<Control>> controls = Controls(includeHidden);
    if (!controls) {
        return std::nullopt;
    }
    for (const Control& control : *controls) {
        if (control.name == name) {
            return control;
        }
    }
    error_ = "no control " + Quoted(name) + " on the page; " + Describe();
    return std::nullopt;
}

std::optional<std::vector<Shown>> WizardDriver::History() {
    const Reply reply = Send("history");
    if (!reply.ok) {
        return std::nullopt;
    }
    std::vector<Shown> history;
    for (const std::vector<std::string>& row : reply.rows) {
        // Rows with fewer than four fields are skipped. Pages carry an id and a class, other kinds
        // carry an icon and a text, and the fourth field is the picture path for both.
        if (row.size() < 4) {
            continue;
        }
        Shown shown;
        shown.kind = row[0];
        if (shown.kind == "page") {
            shown.pageId = ToInt(row[1]);
            shown.className = row[2];
        } else {
            shown.icon = row[1];
            shown.text = row[2];
        }
        shown.picture = row[3];
        history.push_back(shown);
    }
    return history;
}

// Page ids in the order they were shown, with boxes left out; a page shown twice appears twice.
std::optional<std::vector<int>> WizardDriver::PagesShown() {
    const std::optional<std::vector<Shown>> history = History();
    if (!history) {
        return std::nullopt;
    }
    std::vector<int> pages;
    for (const Shown& shown : *history) {
        if (shown.kind == "page") {
            pages.push_back(shown.pageId);
        }
    }
    return pages;
}

bool WizardDriver::AutoShot(const std::string& folder) {
    return Act("autoshot " + folder);
}

std::optional<std::string> WizardDriver::Snapshot(const std::string& name) {
    error_.clear();
    const Reply reply = Send("snapshot " + name);
    // The first field of the reply is the path of the picture, so an ok reply with no fields
    // counts as a failure.
    if (!reply.ok || reply.fields.empty()) {
        return std::nullopt;
    }
    return reply.fields[0];
}

bool WizardDriver::Click(const std::string& name) {
    return Act("click " + name);
}

bool WizardDriver::Check(const std::string& name, bool checked) {
    return Act("check " + name + (checked ? " 1" : " 0"));
}

bool WizardDriver::Answer(const std::string& button) {
    return Act("answer " + button);
}

bool WizardDriver::Close() {
    return Act("close");
}

bool WizardDriver::Shot(const std::string& path) {
    return Act("shot " + path);
}

bool WizardDriver::Quit() {
    return Act("quit");
}

// The condition is tried before any sleep, so one that is already true returns at once. An ended
// process stops the wait right away instead of running out the time-out. Success clears error_,
// which failed queries inside the condition may have set.
bool WizardDriver::WaitUntil(const std::function<bool()>& condition, const std::string& what,
                             int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) {
            error_.clear();
            return true;
        }
        if (const std::optional<ExitStatus> status = process_.Poll()) {
            error_ = "waiting for " + what + ": the wizard ended (" + status->Describe() + ")";
            return false;
        }
        if (Clock::now() >= deadline) {
            error_ = "waiting for " + what + ": not within " + std::to_string(timeoutMs) + " ms; " +
                     Describe();
            return false;
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(kPollIntervalMs, MillisecondsLeft(deadline))));
    }
}

// A matching page id is not enough: the page counts only once no message box is over it, and a
// failed box query counts as "not yet".
bool WizardDriver::WaitForPage(int id, int timeoutMs) {
    return WaitUntil(
        [&] {
            const std::optional<PageState> page = Page();
            if (!page || page->id != id) {
                return false;
            }
            const std::optional<bool> boxOpen = BoxOpen();
            return boxOpen && !*boxOpen;
        },
        "page " + std::to_string(id), timeoutMs);
}

// The latest Box result is kept so the caller gets the box that matched. On time-out nothing is
// returned, even if a box with other text was open.
std::optional<BoxState> WizardDriver::WaitForBox(int timeoutMs, const std::string& textPart) {
    std::optional<BoxState> found;
    const bool seen = WaitUntil(
        [&] {
            found = Box();
            return found && found->text.find(textPart) != std::string::npos;
        },
        textPart.empty() ? "a message box" : "a message box saying " + Quoted(textPart), timeoutMs);
    return seen ? found : std::nullopt;
}

std::optional<ExitStatus> WizardDriver::WaitForExit(int timeoutMs) {
    const std::optional<ExitStatus> status = process_.Wait(timeoutMs);
    if (!status) {
        // The error also describes what the wizard shows, for a wizard still running after the
        // time-out.
        error_ =
            "the wizard did not end within " + std::to_string(timeoutMs) + " ms; " + Describe();
    }
    return status;
}

// Queries through the client directly and restores error_ afterwards, so describing the state
// never replaces the error that the description is appended to. A page id of "0" in the reply is
// reported as no page being shown.
std::string WizardDriver::Describe() {
    if (const std::optional<ExitStatus> status = process_.Poll()) {
        return "the wizard has ended (" + status->Describe() + ")";
    }
    const std::string saved = error_;
    std::string text;
    const Reply page = client_.Send("page", replyTimeoutMs_);
    if (page.ok && page.fields.size() >= 3) {
        text = page.fields[0] == "0"
                   ? "no page is shown"
                   : "page " + page.fields[0] + " (" + page.fields[2] + ") is shown";
    } else {
        text = "the page cannot be asked for: " + page.error;
    }
    const Reply box = client_.Send("box", replyTimeoutMs_);
    if (box.ok && box.fields.size() >= 4 && box.fields[0] == "open") {
        text += ", with a message box " + Quoted(box.fields[3]);
    }
    error_ = saved;
    return text;
}

}  // namespace wizarddrive
