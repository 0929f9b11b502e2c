/*
 * Runs a copy script shown in a view one line at a time, driven by window messages posted to
 * Owner. RunLine selects the line and reads it. A command then runs on a worker thread through
 * CopyWorker, which posts XCM_COMMANDDONE when it ends. Any other line posts XCM_COMMANDDONE at
 * once. CommandDone posts XCM_RUNLINE for the next line only after a success, and past the last
 * line RunLine posts XCM_SCRIPTDONE. Status texts go from the worker to the page through a queue
 * guarded by statusLock_. CopyStopEvent is set before each worker starts and reset to stop one.
 */
#include "install/copy_utility_ui.h"

#include <string_view>
#include <vector>

#include "app/close_handling.h"
#include "install/copy_command_runner.h"
#include "install/copy_script_placeholders.h"
#include "install/script_view_text.h"
#include "install/text_fill.h"

namespace {

// The status that ScriptDone shows when a script ends normally.
constexpr const char* kScriptDoneStatus = "更新完成.";
constexpr const char* kReadyStatus = "Ready";

// Selection positions and RemainingChars are all counted in UTF-16 characters, so every length
// passed to the view is measured this way.
int Utf16Count(std::string_view text) {
    return static_cast<int>(Utf16Length(text));
}

// The run permission of the copy engine; page 13 makes it when it opens,
// any other owner gets it on its first command.
platform::EventHandle CopyStopEventOf(WizardState& state) {
    // workerLock guards CopyStopEvent, which StopCommand and ScriptDone also reset. A manual-reset
    // event stays set for the whole command until one of them resets it.
    std::lock_guard guard(state.workerLock);
    if (!state.CopyStopEvent) {
        state.CopyStopEvent = platform::CreateEvent(platform::Event::ResetMode::Manual);
    }
    return state.CopyStopEvent;
}

}  // namespace

std::string CopyStatusText(const std::string& target) {
    return FillTexts("Copy to %s\n", {target});
}

std::string DeleteStatusText(const std::string& path) {
    return FillTexts("Delete %s\n", {path});
}

CXCopyUtilityUI::CXCopyUtilityUI(WizardState& state, MessageBoxService& boxes, CopyScriptView& view)
    : CXCopyUtility(state), boxes_(boxes), view_(view) {}

// The worker's lambda holds this object, so the destructor stops and waits for it first. Otherwise
// the worker could call into a destroyed engine.
CXCopyUtilityUI::~CXCopyUtilityUI() {
    StopCommand();
}

// Resetting the event withdraws the worker's run permission, and the wait has no timeout. When no
// worker was started, or it already finished, nothing happens.
void CXCopyUtilityUI::StopCommand() {
    if (!worker_ || worker_->Finished()) {
        return;
    }
    {
        std::lock_guard guard(State().workerLock);
        if (State().CopyStopEvent) {
            State().CopyStopEvent->Reset();
        }
    }
    worker_->Wait(platform::kInfinite);
}

// Without an Owner, messages are dropped rather than queued.
void CXCopyUtilityUI::PostToOwner(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (Owner != nullptr) {
        Owner->Post(message, wParam, lParam);
    }
}

void CXCopyUtilityUI::ReportStep(int code, int value) {
    PostToOwner(XCM_STEP, static_cast<uintptr_t>(code), value);
}

void CXCopyUtilityUI::OnDeleteFile(const std::string& path) {
    ShowStatus(DeleteStatusText(path));
}

void CXCopyUtilityUI::OnCopyFile(const std::string& /*source*/, const std::string& target) {
    ShowStatus(CopyStatusText(target));
}

// This runs on the worker thread, so the total is added atomically.
void CXCopyUtilityUI::OnFileCopied(const std::string& /*source*/, const std::string& /*target*/,
                                   uint64_t size, bool /*ok*/) {
    BytesDone.fetch_add(size);
}

// Each XCM_STATUS gets its own queued text, so texts posted faster than the page reads them are
// not lost. statusText_ keeps the latest one.
void CXCopyUtilityUI::ShowStatus(const std::string& text) {
    {
        std::lock_guard guard(statusLock_);
        statusText_ = text;
        pendingStatus_.push_back(text);
    }
    PostToOwner(XCM_STATUS, 0, 0);
}

// Returns the oldest pending text, or the latest text once the queue is empty. Example: after
// ShowStatus("A") and ShowStatus("B"), three calls give A, B, B.
std::string CXCopyUtilityUI::TakeStatusText() {
    std::lock_guard guard(statusLock_);
    if (pendingStatus_.empty()) {
        return statusText_;
    }
    std::string text = std::move(pendingStatus_.front());
    pendingStatus_.pop_front();
    return text;
}

std::string CXCopyUtilityUI::StatusText() const {
    std::lock_guard guard(statusLock_);
    return statusText_;
}

// CurrentLine is set before anything else, so the XCM_SCRIPTDONE below reports the index it was
// called with.
void CXCopyUtilityUI::RunLine(int index) {
    CurrentLine = index;
    const std::string text = view_.ScriptViewText();
    const std::vector<std::string> lines = SplitScriptViewLines(text);
    if (index == 0) {
        LineCount = static_cast<int>(lines.size());
        RemainingChars = Utf16Count(text);
        SelStart = SelEnd = 0;
    } else {
        SelStart = SelEnd = SelEnd + 2;  // over the CR LF
    }
    if (CurrentLine >= LineCount || RemainingChars <= 0 ||
        CurrentLine >= static_cast<int>(lines.size())) {
        PostToOwner(XCM_SCRIPTDONE, static_cast<uintptr_t>(CurrentLine), 0);
        return;
    }
    const std::string& line = lines[static_cast<size_t>(CurrentLine)];
    const int read = std::min(Utf16Count(line), RemainingChars);
    SelEnd += read;
    view_.SelectScriptRange(SelStart, SelEnd);

    // Result is cleared so that a success left from the previous line cannot let CommandDone
    // advance before this line ends.
    Result = kResultNone;
    const LineOutcome outcome = ReadLine(line, view_.FolderFilterText(), view_.FileFilterText());
    if (outcome == LineOutcome::Command) {
        StartCommand();
    } else {
        // A comment does nothing; a line the language refuses is named in a
        // box. Either way the script goes on, and never waits for a command
        // that was not started.
        if (IsRefusedLine(outcome)) {
            boxes_.Show(kUnrecognisedLineText, "", BoxIcon::Stop, BoxButtons::Ok);
        }
        Result = kResultSuccess;
        PostToOwner(XCM_COMMANDDONE, static_cast<uintptr_t>(CurrentLine), 0);
    }
    // Both counters move on after either branch, so CommandDone posts the index of the following
    // line.
    RemainingChars -= read;
    CurrentLine += 1;
}

void CXCopyUtilityUI::WaitForWorker() {
    // The previous command's worker posts its end before it has quite
    // finished; it must be gone before the next one is recorded, so that at
    // most one worker runs and its end cannot clear the new one's record.
    if (platform::WorkerThreadHandle previous = CurrentWorker(State())) {
        previous->Wait(kCloseWorkerWaitMs);
    }
}

// The run permission is set before the worker starts, and the worker is taken back from the wizard
// state so that StopCommand can wait on it.
void CXCopyUtilityUI::StartCommand() {
    WaitForWorker();
    CopyStopEventOf(State())->Set();
    StartWorker(State(), [this] { CopyWorker(*this); });
    worker_ = CurrentWorker(State());
}

// Any result but success leaves the script halted at this line. On success, CurrentLine already
// holds the next index, because RunLine advanced it.
bool CXCopyUtilityUI::CommandDone() {
    if (Result != kResultSuccess) {
        return false;
    }
    PostToOwner(XCM_RUNLINE, static_cast<uintptr_t>(CurrentLine), 0);
    return true;
}

void CXCopyUtilityUI::ScriptDone() {
    ScriptDone(kScriptDoneStatus);
}

// The final text is queued for the page before statusText_ becomes kReadyStatus. The page's next
// take still gets the final text, and later takes get kReadyStatus. Resetting the event withdraws
// the run permission of any worker started afterwards.
void CXCopyUtilityUI::ScriptDone(const std::string& statusText) {
    ShowStatus(statusText);
    view_.EndScriptDisplay();
    {
        std::lock_guard guard(State().workerLock);
        if (State().CopyStopEvent) {
            State().CopyStopEvent->Reset();
        }
    }
    std::lock_guard guard(statusLock_);
    statusText_ = kReadyStatus;
}

// Runs on the worker thread. XCM_COMMANDDONE is posted with wParam 0 whatever the command's Result
// was, so the owner learns about success or failure from Result.
void CopyWorker(CXCopyUtilityUI& engine) {
    RunCopyCommand(engine, engine.Boxes());
    if (engine.Owner != nullptr) {
        engine.Owner->Post(XCM_COMMANDDONE, 0, 0);
    }
}
