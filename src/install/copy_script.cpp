/*
 * Keeps the fields of one script command on the engine and turns a raw script line into them.
 * ReadLine checks for a comment first, then expands placeholders from the wizard state, then
 * parses the line. Only a line that parses to a command reaches ApplyCommand. The notification
 * methods do nothing here, so a derived class overrides the ones it needs. ReportStep has no
 * default.
 */
#include "install/copy_script.h"

// Only a reference is kept, so the wizard state must stay alive as long as the engine does.
CXCopyUtility::CXCopyUtility(WizardState& state) : state_(state) {}

CXCopyUtility::~CXCopyUtility() = default;

// Default notifications ignore their arguments, so a derived class that does not override one gets
// no status for that event.
void CXCopyUtility::OnDeleteFile(const std::string& /*path*/) {}

void CXCopyUtility::OnCopyFile(const std::string& /*source*/, const std::string& /*target*/) {}

void CXCopyUtility::OnFileCopied(const std::string& /*source*/, const std::string& /*target*/,
                                 uint64_t /*size*/, bool /*ok*/) {}

void CXCopyUtility::OnCreateFolder(const std::string& /*path*/) {}

void CXCopyUtility::OnFolderCreated(const std::string& /*path*/, bool /*ok*/) {}

std::optional<std::string> CXCopyUtility::ExpandPlaceholders(std::string_view line) const {
    return ExpandPlaceholderText(line, state_.PlaceholderNames, state_.PlaceholderValues);
}

LineOutcome CXCopyUtility::ReadLine(std::string_view line, std::string_view folderFilterView,
                                    std::string_view fileFilterView) {
    // The comment test runs on the raw line, before expansion. A line starting with ';' is
    // therefore never expanded and can never come out TooLong.
    if (IsCommentLine(line)) {
        return LineOutcome::Comment;
    }
    std::optional<std::string> expanded = ExpandPlaceholders(line);
    // The fields stay as they were, so nothing of a truncated line can reach a command.
    if (!expanded) {
        return LineOutcome::TooLong;
    }
    ParsedLine parsed = ParseScriptLine(*expanded);
    if (parsed.outcome == LineOutcome::Command) {
        ApplyCommand(parsed.command, folderFilterView, fileFilterView);
    }
    return parsed.outcome;
}

void CXCopyUtility::ApplyCommand(const ScriptCommand& command, std::string_view folderFilterView,
                                 std::string_view fileFilterView) {
    // CommandKind is overwritten for every command. The path, list and recursion fields are only
    // written for the kinds that use them, and the rest keep the values of earlier lines.
    CommandKind = command.kind;
    switch (command.kind) {
        case ScriptCommandKind::Copy:
        case ScriptCommandKind::SCopy:
            SourcePath = command.sourcePath;
            TargetPath = command.targetPath;
            break;
        case ScriptCommandKind::ACopy:
            SourcePath = command.sourcePath;
            TargetPath = command.targetPath;
            IncludeList = command.includeList;
            Recursive = command.recursive;
            break;
        case ScriptCommandKind::Remove:
            SourcePath = command.sourcePath;
            IncludeList = command.includeList;
            Recursive = command.recursive;
            break;
        case ScriptCommandKind::DeleteAllFiles:
            SourcePath = command.sourcePath;
            // A DeleteAllFiles walk always enters sub-folders, whatever Recursive held before.
            Recursive = true;
            break;
        case ScriptCommandKind::DeleteFile:
            DeleteFileTarget = command.deleteFileTarget;
            break;
    }
    // The filter texts are copied out of the views because the views need not outlive this call.
    if (IsCopyKind(command.kind)) {
        FolderFilter = std::string(folderFilterView);
        FileFilter = std::string(fileFilterView);
    }
}
