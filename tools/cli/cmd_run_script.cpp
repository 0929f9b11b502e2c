// quorva-cli run-script FILE: runs a copy script line by line through the
// copy engine as the install page does, and prints what the page would show.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/wizard_state.h"
#include "cli/commands.h"
#include "install/copy_utility_ui.h"
#include "install/page_message_loop.h"
#include "install/script_view_text.h"
#include "install/text_report.h"
#include "platform/drive_map.h"

namespace {

// --drive may be repeated, once for each drive letter to map.
constexpr const char* kUsage =
    "usage: quorva-cli run-script FILE [--navi-folder TEXT] [--drive L:=DIR]...\n";

// The script view of a page without a window: the file's text, no filters.
class FileScriptView : public CopyScriptView {
  public:
    // The text has already been through ToScriptViewText, in ReadScriptFile.
    explicit FileScriptView(std::string text) : text_(std::move(text)) {}
    std::string ScriptViewText() const override { return text_; }
    std::string FolderFilterText() const override { return std::string(); }
    std::string FileFilterText() const override { return std::string(); }
    // Nothing to select or disable without a window.
    void SelectScriptRange(int /*start*/, int /*end*/) override {}
    void EndScriptDisplay() override {}

  private:
    std::string text_;
};

// "E:=/some/folder": the folder plays drive E.
bool MapDrive(const std::string& text) {
    // Needs a letter, ":=" and at least one path character, so "E:=" alone is refused; a lowercase
    // letter is upper-cased when mapped.
    if (text.size() < 4 || !std::isalpha(static_cast<unsigned char>(text[0])) ||
        text.compare(1, 2, ":=") != 0) {
        return false;
    }
    std::error_code error;
    // A relative folder is resolved against the current directory, and it must already exist as a
    // directory.
    const std::filesystem::path folder = std::filesystem::absolute(text.substr(3), error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        return false;
    }
    platform::SetDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))),
                       folder.lexically_normal().string());
    return true;
}

bool ReadScriptFile(const std::string& path, std::string& text) {
    // Read in binary mode so the bytes reach ToScriptViewText unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    std::string fileText = contents.str();
    // An editor's byte-order mark is not part of the first line.
    if (fileText.rfind("\xEF\xBB\xBF", 0) == 0) {
        fileText.erase(0, 3);
    }
    text = ToScriptViewText(fileText);
    return true;
}

int RunRunScript(const std::vector<std::string>& args) {
    std::string file;
    WizardState state;
    // The first argument not starting with "--" is the script file; a second such argument or an
    // unknown option is a usage error. Options and file may come in any order.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--navi-folder" && i + 1 < args.size()) {
            state.NaviFolder = args[++i];
        } else if (args[i] == "--drive" && i + 1 < args.size()) {
            if (!MapDrive(args[++i])) {
                std::fprintf(stderr, "quorva-cli run-script: bad drive \"%s\"\n%s", args[i].c_str(),
                             kUsage);
                return 2;
            }
        } else if (file.empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    std::string script;
    // A missing file name is reported as cannot read "" along with the usage text.
    if (file.empty() || !ReadScriptFile(file, script)) {
        std::fprintf(stderr, "quorva-cli run-script: cannot read \"%s\"\n%s", file.c_str(), kUsage);
        return 2;
    }

    PageMessageLoop loop;
    TextReportBoxes printer(stdout);
    LoopMessageBoxes boxes(loop, printer);
    FileScriptView view(script);
    bool scriptDone = false;
    uintptr_t lines = 0;
    int result = 0;
    {
        // The page makes the engine's run permission when it opens.
        state.CopyStopEvent = platform::CreateEvent(platform::Event::ResetMode::Manual);
        CXCopyUtilityUI engine(state, boxes, view);
        // Owner is set before the first line is posted.
        engine.Owner = &loop;
        loop.Post(XCM_RUNLINE, 0, 0);
        PumpUntilIdle(
            loop, state,
            [&](const PageMessageLoop::Message& message) {
                // Each message kind maps to one engine call as on the page; other messages are
                // ignored, and returning true never asks the pump to stop early.
                switch (message.message) {
                    case XCM_RUNLINE:
                        engine.RunLine(static_cast<int>(message.wParam));
                        break;
                    case XCM_COMMANDDONE:
                        engine.CommandDone();
                        break;
                    case XCM_SCRIPTDONE:
                        scriptDone = true;
                        // The wParam is recorded as the line count before ScriptDone runs.
                        lines = message.wParam;
                        engine.ScriptDone();
                        break;
                    case XCM_STATUS:
                        // TakeStatusText supplies the text that each XCM_STATUS announces.
                        std::printf("status: %s\n", OneLine(engine.TakeStatusText()).c_str());
                        break;
                    default:
                        break;
                }
                return true;
            },
            platform::kInfinite);
        result = engine.Result;
    }
    std::printf("result=%d\n", result);
    if (scriptDone) {
        std::printf("lines=%zu\n", static_cast<size_t>(lines));
    } else {
        std::printf("lines=stopped\n");
    }
    // The exit code follows scriptDone only, not the printed result.
    return scriptDone ? 0 : 1;
}

}  // namespace

static const RegisterCliCommand kRegistered{
    {"run-script",
     "FILE [--navi-folder TEXT] [--drive L:=DIR]...  run a copy script through the copy engine",
     RunRunScript}};
