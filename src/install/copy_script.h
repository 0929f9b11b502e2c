#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/wizard_state.h"
#include "install/card_volume.h"
#include "install/copy_script_line.h"
#include "install/copy_script_names.h"
#include "install/copy_script_placeholders.h"

// The copy-script engine: the fields one command runs with and the
// notifications the folder walk gives. A page-side class derives from it
// and turns the notifications into window messages.
class CXCopyUtility {
  public:
    // Step codes of ReportStep; the value passed with them is always 0.
    static constexpr int kStepProgress = 0;
    static constexpr int kStepCommandEnded = 1;
    static constexpr int kStepStopped = 99;

    // Values of Result.
    static constexpr int kResultNone = 0;
    static constexpr int kResultSuccess = 1;
    static constexpr int kResultErrorReported = 2;

    // The engine reads the placeholder lists, NaviFolder and CopyStopEvent
    // of the wizard state, which outlives it.
    explicit CXCopyUtility(WizardState& state);
    virtual ~CXCopyUtility();
    CXCopyUtility(const CXCopyUtility&) = delete;
    CXCopyUtility& operator=(const CXCopyUtility&) = delete;

    // Notifications of the walk, called on the worker thread.
    virtual void ReportStep(int code, int value) = 0;
    virtual void OnDeleteFile(const std::string& path);
    virtual void OnCopyFile(const std::string& source, const std::string& target);
    // The size is the whole 64-bit length: files of 4 GiB and more count in full.
    virtual void OnFileCopied(const std::string& source, const std::string& target, uint64_t size,
                              bool ok);
    virtual void OnCreateFolder(const std::string& path);
    virtual void OnFolderCreated(const std::string& path, bool ok);

    // The line with its "{NAME}" placeholders replaced from the wizard
    // state's PlaceholderNames and PlaceholderValues; nullopt when the result
    // is longer than a script line may be.
    std::optional<std::string> ExpandPlaceholders(std::string_view line) const;

    // Reads one script line: a comment changes nothing; otherwise the line is
    // expanded and, when it holds a command, the command goes into the
    // fields below (ApplyCommand). Any other outcome leaves the fields as
    // they were. The two views are the page's folder- and file-filter texts.
    LineOutcome ReadLine(std::string_view line, std::string_view folderFilterView,
                         std::string_view fileFilterView);

    // Stores a command in the fields its kind sets: copy kinds take the two
    // filter texts; Remove and SRemove keep the filters of the last copy line.
    void ApplyCommand(const ScriptCommand& command, std::string_view folderFilterView,
                      std::string_view fileFilterView);

    WizardState& State() const { return state_; }

    std::string SourcePath;    // copy source; the folder a delete command works in
    std::string TargetPath;    // copy target
    std::string FolderFilter;  // ';'-separated folder names and patterns never entered
    std::string FileFilter;    // ';'-separated file names and patterns a plain copy skips
    std::string IncludeList;   // the quoted list of ACopy, SACopy, Remove and SRemove
    // Prepared from the texts above by the executor of each command; names
    // keep their case, every comparison ignores it.
    TextList ExcludedFolderNames;
    TextList ExcludedFileNames;
    TextList ExcludedFilePatterns;
    TextList ExcludedFolderPatterns;
    TextList IncludedFileNames;
    TextList IncludedFilePatterns;
    int Result = kResultNone;
    bool Recursive = true;     // the walk enters sub-folders
    bool IncludeMode = false;  // files chosen by the include lists, not the exclude lists
    bool DeleteMode = false;   // the walk deletes instead of copying

    // The executor dispatches on these two; kept with the engine so that a
    // worker needs nothing from the page.
    ScriptCommandKind CommandKind = ScriptCommandKind::Copy;
    std::string DeleteFileTarget;  // the file of a DeleteFile line

    // The volume the commands write to and delete on, when the owner
    // remembered one (the install remembers the card's). Once it has gone a
    // command stops at once, tries no further file and ends with Result 2
    // without a box of its own: the owner, who knows what was lost, says so.
    CardVolume TargetVolume;

  private:
    WizardState& state_;
};
