#include "install/copy_command_runner.h"

#include <optional>
#include <vector>

#include "install/copy_brake.h"
#include "install/copy_error_report.h"
#include "install/copy_progress.h"
#include "install/copy_script_names.h"
#include "install/file_copy_pipeline.h"
#include "install/file_utils.h"
#include "install/walk_rules.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

constexpr uint32_t kStopCheckMs = 1;
constexpr uint32_t kErrorNetworkPathNotFound = 53;

}  // namespace

CopyCommandRunner::CopyCommandRunner(CXCopyUtility& engine, MessageBoxService& boxes)
    : engine_(engine), boxes_(boxes) {
    WizardState& state = engine.State();
    std::lock_guard guard(state.workerLock);
    stopEvent_ = state.CopyStopEvent;
    // The navigation folder does not change while a command runs.
    naviFolder_ = state.NaviFolder;
    volume_ = engine.TargetVolume;
}

bool CopyCommandRunner::MayGoOn() {
    if (stopped_ || halted_) {
        return false;
    }
    // A missing event cannot be waited for: the command may not run.
    if (!stopEvent_ || !stopEvent_->Wait(kStopCheckMs)) {
        stopped_ = true;
    }
    return !stopped_;
}

uint32_t CopyCommandRunner::VolumeError() const {
    return volume_.Check();
}

void CopyCommandRunner::VolumeLost() {
    volumeLost_ = true;
    engine_.Result = CXCopyUtility::kResultErrorReported;
    Halt();
}

void CopyCommandRunner::Halt() {
    halted_ = true;
    if (pipeline_) {
        pipeline_->Halt();
    }
}

void CopyCommandRunner::PrepareLists() {
    const ScriptCommandKind kind = engine_.CommandKind;
    if (kind == ScriptCommandKind::DeleteAllFiles || kind == ScriptCommandKind::DeleteFile) {
        return;  // these work with whatever lists the previous command left
    }
    const NameLists folders = SplitListText(engine_.FolderFilter);
    engine_.ExcludedFolderNames = {".", ".."};
    engine_.ExcludedFolderNames.insert(engine_.ExcludedFolderNames.end(), folders.names.begin(),
                                       folders.names.end());
    engine_.ExcludedFolderPatterns = folders.patterns;
    if (ChoosesByIncludeList(kind)) {
        const NameLists included = SplitListText(engine_.IncludeList);
        engine_.IncludedFileNames = included.names;
        engine_.IncludedFilePatterns = included.patterns;
        engine_.ExcludedFileNames.clear();
        engine_.ExcludedFilePatterns.clear();
    } else {
        const NameLists files = SplitListText(engine_.FileFilter);
        engine_.IncludedFileNames.clear();
        engine_.IncludedFilePatterns.clear();
        engine_.ExcludedFileNames = files.names;
        engine_.ExcludedFilePatterns = files.patterns;
    }
}

void CopyCommandRunner::Run() {
    engine_.Result = CXCopyUtility::kResultNone;
    PrepareLists();
    switch (engine_.CommandKind) {
        case ScriptCommandKind::Copy:
        case ScriptCommandKind::SCopy:
            engine_.Recursive = engine_.CommandKind == ScriptCommandKind::Copy;
            engine_.IncludeMode = false;
            engine_.DeleteMode = false;
            break;
        case ScriptCommandKind::ACopy:
            engine_.IncludeMode = true;
            engine_.DeleteMode = false;
            break;
        case ScriptCommandKind::Remove:
            engine_.IncludeMode = true;
            engine_.DeleteMode = true;
            break;
        case ScriptCommandKind::DeleteAllFiles:
            engine_.Recursive = true;
            engine_.IncludeMode = false;
            engine_.DeleteMode = true;
            break;
        case ScriptCommandKind::DeleteFile:
            engine_.DeleteMode = true;
            if (VolumeError() != platform::kErrorSuccess) {
                VolumeLost();
            } else {
                // Failures of a deletion are never reported.
                ClearReadOnly(engine_.DeleteFileTarget);
                platform::DeleteFile(engine_.DeleteFileTarget);
            }
            FinishCommand();
            return;
    }
    // A card that went before the command began is not written to at all.
    if (VolumeError() != platform::kErrorSuccess) {
        VolumeLost();
    } else {
        WalkFolder(engine_.SourcePath, engine_.TargetPath);
    }
    FinishCommand();
}

void CopyCommandRunner::WalkFolder(const std::string& source, const std::string& target) {
    if (!engine_.DeleteMode && !PrepareTargetFolder(target)) {
        return;
    }
    std::vector<platform::FindData> entries;
    // A folder that cannot be listed simply has nothing to walk.
    ListWalkEntries(source, entries);
    // Both folders are mapped once for all their files, not once per file.
    std::optional<FolderPair> folders;
    for (const platform::FindData& entry : entries) {
        // A copy thread that met an error every following file meets has
        // halted the copies: its file is reported now, and the walk ends.
        if (pipeline_ && !halted_ && pipeline_->Halted()) {
            TakeFinishedFiles(true);
        }
        if (stopped_ || halted_) {
            break;
        }
        const std::string path = JoinWalkPath(source, entry.name);
        if (entry.IsDirectory()) {
            VisitFolder(entry, path, target);
        } else if (WalkChoosesFile(engine_, entry.name, engine_.IncludeMode)) {
            if (engine_.DeleteMode) {
                DeleteChosenFile(path);
            } else {
                if (!folders) {
                    folders.emplace(source, target);
                }
                CopyOneFile(entry, path, target, *folders);
            }
        }
    }
    // The next command starts recursive unless its own line says otherwise.
    engine_.Recursive = true;
}

void CopyCommandRunner::VisitFolder(const platform::FindData& entry, const std::string& path,
                                    const std::string& target) {
    if (!engine_.Recursive || !WalkEntersFolder(engine_, entry.name, engine_.DeleteMode)) {
        return;
    }
    // A linked folder lies outside the tree (and may lead back into it): a
    // delete walk would remove files elsewhere, a copy could loop for ever
    // or put files from anywhere onto the card. A copy reports it.
    if (IsLinkEntry(entry)) {
        if (!engine_.DeleteMode && MayGoOn()) {
            RefuseLink(path, JoinWalkPath(target, entry.name));
        }
        return;
    }
    // A copy into a folder of its own source must not copy its output again.
    if (!engine_.DeleteMode && IsCopyTarget(path)) {
        return;
    }
    const std::string subTarget = target.empty() ? std::string() : JoinWalkPath(target, entry.name);
    WalkFolder(path, subTarget);
    if (engine_.DeleteMode && !stopped_ && !halted_ && DeleteWalkRemovesFolder(path, naviFolder_)) {
        // Only an emptied folder goes; one that still holds files stays.
        ClearReadOnly(path);
        platform::RemoveFolder(path);
    }
}

bool CopyCommandRunner::IsCopyTarget(const std::string& folder) {
    if (!copyTargetKnown_) {
        copyTarget_ = platform::ToNativePath(engine_.TargetPath).path;
        copyTargetKnown_ = true;
    }
    return platform::ToNativePath(folder).path == copyTarget_;
}

void CopyCommandRunner::DeleteChosenFile(const std::string& path) {
    if (!DeleteWalkDeletesFile(path, naviFolder_) || !MayGoOn()) {
        return;
    }
    if (VolumeError() != platform::kErrorSuccess) {
        VolumeLost();
        return;
    }
    engine_.OnDeleteFile(path);
    ClearReadOnly(path);
    platform::DeleteFile(path);
}

bool CopyCommandRunner::PrepareTargetFolder(const std::string& target) {
    std::string folder = target;
    if (!folder.empty() && folder.back() == '\\') {
        folder.pop_back();
    }
    if (folder.empty() || folder.back() == ':') {
        return true;  // no folder, or a bare drive: nothing to create
    }
    // After a stop no further folder is created.
    if (!MayGoOn()) {
        return false;
    }
    if (VolumeError() != platform::kErrorSuccess) {
        VolumeLost();
        return false;
    }
    engine_.OnCreateFolder(folder);
    const uint32_t error = platform::CreateFolder(folder);
    engine_.OnFolderCreated(folder, error == platform::kErrorSuccess);
    if (!MayGoOn()) {
        return false;
    }
    if (volume_.IsRemembered() && error == platform::kErrorSuccess &&
        !volume_.Holds(platform::ToNativePath(folder).path)) {
        // The card went just before: the folder stands on the PC's own disk.
        platform::RemoveFolder(folder);
        VolumeLost();
        return false;
    }
    if (error == platform::kErrorSuccess || error == platform::kErrorAlreadyExists) {
        return true;
    }
    if (error == platform::kErrorPathNotFound) {
        return CreateFolderPieceByPiece(folder);
    }
    ReportFolderError(error, folder);
    return false;
}

bool CopyCommandRunner::CreateFolderPieceByPiece(const std::string& folder) {
    std::string built;
    size_t start = 0;
    if (folder.rfind("\\\\", 0) == 0) {
        // The host of a network path is not a folder to create.
        const size_t hostEnd = folder.find('\\', 2);
        built = folder.substr(0, hostEnd) + "\\";
        start = hostEnd == std::string::npos ? folder.size() : hostEnd + 1;
    }
    bool lastCreated = false;
    while (start < folder.size()) {
        size_t end = folder.find('\\', start);
        if (end == std::string::npos) {
            end = folder.size();
        }
        const std::string piece = folder.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) {
            continue;
        }
        const std::string candidate = built + piece;
        lastCreated = false;
        // An administrative share ("C$") is never created.
        if (candidate.back() != '$') {
            const uint32_t error = platform::CreateFolder(candidate);
            if (error == platform::kErrorSuccess) {
                lastCreated = true;
            } else if (platform::ErrorHitsEveryFollowingFile(error)) {
                // Named as it is: "path not found" would hide a full card.
                ReportFolderError(error, folder);
                return false;
            } else if (error != platform::kErrorAlreadyExists &&
                       error != platform::kErrorAccessDenied &&
                       error != kErrorNetworkPathNotFound) {
                ReportFolderError(platform::kErrorPathNotFound, folder);
                return false;
            }
        }
        built = candidate + "\\";
    }
    if (lastCreated) {
        return true;
    }
    ReportFolderError(platform::kErrorPathNotFound, folder);
    return false;
}

CopyCommandRunner::FolderPair::FolderPair(const std::string& sourceFolder,
                                          const std::string& targetFolder)
    : source(sourceFolder), target(targetFolder) {}

void CopyCommandRunner::CopyOneFile(const platform::FindData& entry, const std::string& path,
                                    const std::string& target, FolderPair& folders) {
    FileCopyPipeline::File file;
    file.source = path;
    file.target = JoinWalkPath(target, entry.name);
    // The listing's length is the file's full 64-bit length.
    file.size = entry.size;
    if (!MayGoOn()) {
        file.kind = FileCopyPipeline::File::Kind::Stopped;
    } else if (IsLinkEntry(entry)) {
        RefuseLink(path, file.target);
        return;
    } else if (VolumeError() != platform::kErrorSuccess) {
        VolumeLost();
        return;
    } else if (platform::EqualsIgnoreCase(entry.name, "click05.wav")) {
        file.kind = FileCopyPipeline::File::Kind::Skipped;  // the unit's key click stays
    } else {
        engine_.OnCopyFile(path, file.target);
        file.from = folders.source.Entry(entry.name);
        file.to = folders.target.Entry(entry.name);
        file.sourceReadOnly = (entry.attributes & platform::kAttributeReadOnly) != 0;
        // A later name that differs only in case lands on this file.
        folders.target.Remember(file.to.path.substr(file.to.path.find_last_of('/') + 1));
    }
    Give(std::move(file));
}

void CopyCommandRunner::RefuseLink(const std::string& path, const std::string& target) {
    FileCopyPipeline::File file;
    file.kind = FileCopyPipeline::File::Kind::Refused;
    file.source = path;
    file.target = target;
    file.error = platform::kErrorCantAccessFile;
    Give(std::move(file));
}

void CopyCommandRunner::Give(FileCopyPipeline::File file) {
    if (!pipeline_) {
        // Tests may hold every file back, to act while a copy goes on.
        pipeline_ = std::make_unique<FileCopyPipeline>(volume_.IsRemembered() ? &volume_ : nullptr,
                                                       CopyBrakeFromEnvironment());
    }
    TakeFinishedFiles(false);
    // Two names of one card file are never written at once: the later waits.
    if (file.kind == FileCopyPipeline::File::Kind::Copy && pipeline_->Writes(file.to.path)) {
        TakeFinishedFiles(true);
    }
    while (!pipeline_->HasRoomFor(file.size)) {
        FinishFile(*pipeline_->TakeFinished(true));
    }
    pipeline_->Give(std::move(file));
}

void CopyCommandRunner::TakeFinishedFiles(bool wait) {
    if (!pipeline_) {
        return;
    }
    while (std::optional<FileCopyPipeline::File> file = pipeline_->TakeFinished(wait)) {
        FinishFile(*file);
    }
}

void CopyCommandRunner::FinishFile(const FileCopyPipeline::File& file) {
    using Kind = FileCopyPipeline::File::Kind;
    if (file.kind == Kind::NotTried) {
        return;  // never begun: nothing to tell
    }
    bool ok = file.kind == Kind::Skipped;
    if (file.kind == Kind::Copy) {
        ok = file.error == platform::kErrorSuccess;
        engine_.OnFileCopied(file.source, file.target, file.size, ok);
    }
    if (!MayGoOn()) {
        ok = false;
    }
    const uint64_t steps = ProgressStepsForSize(file.size);
    for (uint64_t i = 0; i < steps; ++i) {
        engine_.ReportStep(CXCopyUtility::kStepProgress, 0);
    }
    if (ok || stopped_) {
        return;
    }
    if (file.error == platform::kErrorMediaChanged) {
        VolumeLost();
        return;
    }
    // After an error every following file meets, the files that were
    // already being copied fail quietly.
    if (fatalReported_ || volumeLost_) {
        return;
    }
    ReportFileError(file.error, file.target);
}

void CopyCommandRunner::ReportFolderError(uint32_t code, const std::string& folder) {
    // The boxes of the files given before come first.
    TakeFinishedFiles(true);
    engine_.Result = CXCopyUtility::kResultErrorReported;
    if (fatalReported_ || volumeLost_) {
        return;
    }
    ShowCopyError(boxes_, CopyErrorKind::Folder, code, folder);
    if (platform::ErrorHitsEveryFollowingFile(code)) {
        fatalReported_ = true;
        Halt();
    }
}

void CopyCommandRunner::ReportFileError(uint32_t code, const std::string& file) {
    ShowCopyError(boxes_, CopyErrorKind::File, code, file);
    engine_.Result = CXCopyUtility::kResultErrorReported;
    if (platform::ErrorHitsEveryFollowingFile(code)) {
        fatalReported_ = true;
        Halt();
    }
}

void CopyCommandRunner::FinishCommand() {
    // Every file given is finished, and its threads ended, before the command ends.
    TakeFinishedFiles(true);
    pipeline_.reset();
    if (engine_.Result != CXCopyUtility::kResultNone) {
        engine_.ReportStep(CXCopyUtility::kStepCommandEnded, 0);
        if (stopEvent_) {
            stopEvent_->Reset();
        }
        return;
    }
    if (!MayGoOn()) {
        engine_.ReportStep(CXCopyUtility::kStepStopped, 0);
        return;
    }
    engine_.Result = CXCopyUtility::kResultSuccess;
    engine_.ReportStep(CXCopyUtility::kStepCommandEnded, 0);
    stopEvent_->Reset();
}

void RunCopyCommand(CXCopyUtility& engine, MessageBoxService& boxes) {
    CopyCommandRunner runner(engine, boxes);
    runner.Run();
}
