#pragma once

#include <string>
#include <string_view>

// One line of a copy script read into a command. The markers may stand
// anywhere in the line and are matched with exact case:
//   source --[Copy]--> target          source --[SCopy]--> target
//   source --[ACopy "list"]--> target  source --[SACopy "list"]--> target
//   [Remove "list"] folder             [SRemove "list"] folder
//   [DeleteAllFiles] folder            [DeleteFile] file
// The single character on each side of an arrow marker (and after "]" and
// "[DeleteFile]") is a separator that is dropped without being looked at.

// Kinds of command an executor dispatches on; the numbers are fixed.
enum class ScriptCommandKind : int {
    Copy = 0,            // Copy
    Remove = 1,          // Remove, SRemove
    DeleteAllFiles = 2,  // DeleteAllFiles
    DeleteFile = 3,      // DeleteFile
    SCopy = 4,           // SCopy
    ACopy = 5,           // ACopy, SACopy
};

// Copy, SCopy, ACopy and SACopy: they write a target and take the folder and
// file filters shown on the page.
bool IsCopyKind(ScriptCommandKind kind);
// ACopy, SACopy, Remove and SRemove choose their files by the include list.
bool ChoosesByIncludeList(ScriptCommandKind kind);
// Remove, SRemove, DeleteAllFiles and DeleteFile delete instead of copying.
bool DeletesFiles(ScriptCommandKind kind);

// What reading a line gave.
enum class LineOutcome {
    Command,       // a command to run
    Comment,       // empty, or begins with ';': nothing to run, counts as success
    Unrecognised,  // no marker in the line
    Malformed,     // "[Remove" without its ']', "--[ACopy" without "]-->"
    MissingPath,   // a command without its source, target, folder or file
    TooLong,       // expands beyond the longest line a script may have
};

// Every outcome but Command and Comment is refused the same way: the box
// kUnrecognisedLineText with the error icon, then the next line runs. A
// refused line must never leave the script waiting for a command's end.
bool IsRefusedLine(LineOutcome outcome);
inline constexpr const char* kUnrecognisedLineText = "不要亂打啦><";

// A command as its line gives it. Fields the kind does not use stay empty.
struct ScriptCommand {
    ScriptCommandKind kind = ScriptCommandKind::Copy;
    std::string sourcePath;        // copy source; the folder a delete walk works in
    std::string targetPath;        // copy target (copy kinds only)
    std::string includeList;       // the quoted list of ACopy, SACopy, Remove, SRemove
    std::string deleteFileTarget;  // the file of DeleteFile
    bool recursive = true;         // false for SCopy, SACopy and SRemove

    bool operator==(const ScriptCommand&) const = default;
};

struct ParsedLine {
    LineOutcome outcome = LineOutcome::Unrecognised;
    ScriptCommand command;  // meaningful when outcome is Command
};

// True for a line that does nothing: empty or beginning with ';'.
bool IsCommentLine(std::string_view line);

// Reads a line whose placeholders are already expanded. Comment lines are
// the caller's business; here they are just lines without a marker.
ParsedLine ParseScriptLine(std::string_view expandedLine);
