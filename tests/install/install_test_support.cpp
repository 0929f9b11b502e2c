/*
 * Builds the shared install-test helpers. ReadTree, WriteTree and ListFolders turn folders into
 * path maps and back; RecordingEngine appends every notification from the copy walk to public
 * vectors and runs one script line at a time on the calling thread. InstallHarness makes the page
 * with the test's maker, or as a plain InstallToCard, calls Initialise, then pumps the loop and
 * shows each message to the test's hook before the page gets it. InstallWithCli runs the
 * command-line tool against a scene folder with its own user-data folder.
 */
#include "install_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "install/copy_command_runner.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

std::map<std::string, std::string> ReadTree(const std::string& root) {
    std::map<std::string, std::string> files;
    std::error_code error;
    // Errors go to error_code, so a missing root gives an empty map instead of a throw.
    // is_regular_file follows links, so the is_symlink test is what leaves out links to files.
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file() || it->is_symlink()) {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream contents;
        contents << in.rdbuf();
        files[fs::relative(it->path(), root).generic_string()] = contents.str();
    }
    return files;
}

void WriteTree(const std::string& root, const std::map<std::string, std::string>& files) {
    for (const auto& [relative, contents] : files) {
        const fs::path full = fs::path(root) / relative;
        // A path ending in '/' only makes the folder; any other path gets its parent folders made
        // and is written whole, truncating a file already there.
        if (!relative.empty() && relative.back() == '/') {
            fs::create_directories(full);
            continue;
        }
        fs::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out << contents;
    }
}

std::vector<std::string> ListFolders(const std::string& root) {
    std::vector<std::string> folders;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        // The walk is recursive, so a nested folder and its parent are both listed, as "a" and
        // "a/b".
        if (it->is_directory() && !it->is_symlink()) {
            folders.push_back(fs::relative(it->path(), root).generic_string());
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

RecordingEngine::RecordingEngine(WizardState& state) : CXCopyUtility(state) {}

void RecordingEngine::ReportStep(int code, int /*value*/) {
    steps.push_back(code);
}

void RecordingEngine::OnDeleteFile(const std::string& path) {
    deleted.push_back(path);
}

void RecordingEngine::OnCopyFile(const std::string& /*source*/, const std::string& target) {
    copyTargets.push_back(target);
}

void RecordingEngine::OnFileCopied(const std::string& /*source*/, const std::string& /*target*/,
                                   uint64_t size, bool ok) {
    copiedSizes.push_back(size);
    copiedOk.push_back(ok);
}

void RecordingEngine::OnCreateFolder(const std::string& path) {
    createdFolders.push_back(path);
}

bool RecordingEngine::RunScriptLine(const std::string& line, MessageBoxService& boxes,
                                    const std::string& folderFilter,
                                    const std::string& fileFilter) {
    if (ReadLine(line, folderFilter, fileFilter) != LineOutcome::Command) {
        return false;
    }
    // The stop event is armed before the command runs, which leaves the state as RunLine would.
    ArmCopyStopEvent(State());
    RunCopyCommand(*this, boxes);
    return true;
}

int RecordingEngine::StepCount(int code) const {
    return static_cast<int>(std::count(steps.begin(), steps.end(), code));
}

void ArmCopyStopEvent(WizardState& state) {
    std::lock_guard guard(state.workerLock);
    // The event is made once, as manual-reset, and later calls only set it again; creating it and
    // reading it both happen under workerLock.
    if (!state.CopyStopEvent) {
        state.CopyStopEvent = platform::CreateEvent(platform::Event::ResetMode::Manual);
    }
    state.CopyStopEvent->Set();
}

bool CopyStopEventIsSet(const WizardState& state) {
    std::lock_guard guard(state.workerLock);
    // Also false when no event has been made yet.
    return state.CopyStopEvent && state.CopyStopEvent->IsSet();
}

void RecordingInstallView::SetControlState(int id, bool visible, bool enabled) {
    buttons[id] = ButtonState{visible, enabled};
}

void RecordingInstallView::SetProgressRange(int low, int high) {
    range = {low, high};
}

void RecordingInstallView::SetScriptViews(const std::string& scriptText, const std::string& folders,
                                          const std::string& files) {
    script = scriptText;
    folderFilter = folders;
    fileFilter = files;
}

InstallHarness::InstallHarness(WizardState& wizardState, MessageBoxService& shownBoxes,
                               const PageMaker& makePage)
    : state(wizardState), boxes(loop, shownBoxes) {
    page = makePage ? makePage(state, boxes, view)
                    : std::make_unique<InstallToCard>(state, boxes, view);
}

InstallHarness::~InstallHarness() {
    // The page goes first, before the loop, the boxes and the view it was built on.
    page.reset();
}

bool InstallHarness::Run(const std::function<bool(const PageMessageLoop::Message&)>& onMessage) {
    page->Initialise(loop);
    return PumpUntilIdle(
        loop, state,
        [&](const PageMessageLoop::Message& message) {
            // A hook that answers false leaves the message neither recorded nor handled; after the
            // page handles a message, the callback answers false once EndPage has stored a result
            // word.
            if (onMessage && !onMessage(message)) {
                return false;
            }
            handled.push_back(message);
            page->HandleMessage(message.message, message.wParam, message.lParam);
            return !view.resultWord.has_value();
        },
        kQuietLimitMs);
}

CliInstallRun InstallWithCli(const TestFolder& folder, const std::string& stopAt) {
    // XDG_DATA_HOME is a prefix on this one command, so only that run sees it; every path is
    // shell-quoted, and --stop-at is added only when stopAt is not empty.
    std::string command = "XDG_DATA_HOME=" + ShellQuote(folder.path() + "/appdata") + " " +
                          ShellQuote(QUORVA_CLI_PATH) + " install --card " +
                          ShellQuote(folder.path() + "/card") + " --image " +
                          ShellQuote(folder.path() + "/work/SDCard") + " --product-id KLTRV5";
    if (!stopAt.empty()) {
        command += " --stop-at " + ShellQuote(stopAt);
    }
    const CommandResult result = RunCommand(command);
    return {result.exitCode, result.output};
}
