#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/message_box.h"
#include "install/copy_script.h"
#include "install/file_copy_pipeline.h"
#include "platform/events.h"
#include "platform/file_system.h"
#include "platform/paths.h"

// Carries out the command an engine holds (its kind, paths and lists): the
// executor of the kind prepares the lists and flags, walks the folders, shows
// its own error boxes and ends with FinishCommand. It runs on the worker
// thread; the notifications of the engine are called from here.
//
// Stop protocol: CopyStopEvent is the run permission. The walk looks at it
// around every target folder it creates and every file it copies or deletes;
// once it finds it not signalled the whole walk unwinds without a message,
// and FinishCommand reports step 99. Files already handed to the copy threads
// are finished first: a file given is a file begun.
//
// Errors that every following file would meet too (a full or locked card, a
// device that is gone) halt the walk at the first one: one box, no further
// folder made and no further file tried. So does a card volume that has gone
// (CXCopyUtility::TargetVolume), without a box. Other errors give one box per
// file and the walk goes on.
class CopyCommandRunner {
  public:
    CopyCommandRunner(CXCopyUtility& engine, MessageBoxService& boxes);

    // The executor of engine.CommandKind, then FinishCommand.
    void Run();

    // The copy or delete walk of one folder and, when recursive, its
    // sub-folders. `target` is only used in copy mode.
    void WalkFolder(const std::string& source, const std::string& target);

    // Ends a command: after an error box Result stays 2 and the step "ended"
    // is reported; a stopped command reports 99 and keeps Result 0; otherwise
    // Result becomes 1. CopyStopEvent is reset except after a stop.
    void FinishCommand();

  private:
    void PrepareLists();
    bool MayGoOn();
    // The card volume's state: 0 while it is there (or none is watched).
    uint32_t VolumeError() const;
    // The card has gone: the command ends with Result 2 and tries nothing more.
    void VolumeLost();
    // No further folder is made and no further file given or copied.
    void Halt();
    bool PrepareTargetFolder(const std::string& target);
    bool CreateFolderPieceByPiece(const std::string& folder);
    void VisitFolder(const platform::FindData& entry, const std::string& path,
                     const std::string& target);
    bool IsCopyTarget(const std::string& folder);
    void DeleteChosenFile(const std::string& path);
    // The source folder of a walk and its target, each mapped once.
    struct FolderPair {
        FolderPair(const std::string& sourceFolder, const std::string& targetFolder);
        platform::FolderLookup source;
        platform::FolderLookup target;
    };

    // Gives a file to the copy threads; the results come back in order.
    void CopyOneFile(const platform::FindData& entry, const std::string& path,
                     const std::string& target, FolderPair& folders);
    // A link in the source: not copied, reported in order with the files.
    void RefuseLink(const std::string& path, const std::string& target);
    void Give(FileCopyPipeline::File file);
    // Handles the files the threads have finished, oldest first; with `wait`
    // every file given, waiting for each.
    void TakeFinishedFiles(bool wait);
    // The rest of a file after its copy: notification, steps, error box.
    void FinishFile(const FileCopyPipeline::File& file);
    void ReportFolderError(uint32_t code, const std::string& folder);
    void ReportFileError(uint32_t code, const std::string& file);

    CXCopyUtility& engine_;
    MessageBoxService& boxes_;
    platform::EventHandle stopEvent_;
    std::string naviFolder_;
    bool stopped_ = false;
    bool halted_ = false;         // an error every following file meets, or the card has gone
    bool fatalReported_ = false;  // the one box of such an error has been shown
    bool volumeLost_ = false;
    CardVolume volume_;
    std::string copyTarget_;  // the command's target folder on Linux, once looked up
    bool copyTargetKnown_ = false;
    std::unique_ptr<FileCopyPipeline> pipeline_;  // made with the command's first file
};

// The whole command on the calling thread.
void RunCopyCommand(CXCopyUtility& engine, MessageBoxService& boxes);
