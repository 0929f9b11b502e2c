#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/program_layout.h"
#include "platform/events.h"
#include "platform/worker_thread.h"

// One entry of VersionList: a version code of the service's reply.
struct tagVersion {
    std::string Text;
    int Index = 0;  // position of the code in the reply's list
};

// One entry of ModelList: a brand and model the update service offers.
struct tagModel {
    std::string BrandName;
    int BrandId = 0;
    std::string ModelName;
    int ModelId = 0;
};

using TextList = std::vector<std::string>;

// Everything the wizard's pages share. It lives from start-up to the end of
// the process; pages only read and write it, they never talk to each other.
// Texts are UTF-8; paths are in Windows form.
struct WizardState {
    // A. Folders and paths
    std::string ExeFolder;  // ends with a backslash
    // Decides where downloads and backups go (app/app_folders.h); start-up
    // sets it from where the program lies.
    ProgramLayout Layout = ProgramLayout::Portable;
    std::string ExeBaseName;
    std::string WorkFolder;
    std::string WorkFolderName;
    std::string ExtractRoot;   // ends with a backslash
    std::string SDCardFolder;  // "SDCard" once start-up has run
    std::string InstallTarget;
    std::string FirstExtractFolder;

    // B. The card and the unit
    std::string DriveRoot;  // "E:", no backslash
    std::string SelectedDriveText;
    std::string ModelCode;   // "TR8", "TR27", "TRV5" or "TR V5"
    std::string ProductId;   // at most 48 characters
    std::string NaviFolder;  // "" or e.g. "\\KT_Way"
    std::string NaviExeName;
    std::string NaviSubFolder;
    std::string ToolVersion;
    int CardMapDate = 0;
    int FailReason = 0;
    int ExtraPoiPresent = 0;

    // C. User data to preserve
    std::string MyPoiPathFormat;
    std::string RecentPathFormat;
    std::string ExtraPoiPathFormat;
    int KeepMyPoi = 1;
    int KeepRecent = 1;

    // D. The chosen update
    std::vector<tagModel> ModelList;
    std::vector<tagVersion> VersionList;
    int SelectedModelIndex = -1;
    std::string UpdateVersionText;
    TextList UpdateFileUris;
    TextList UpdateFileHashes;
    // The size of each file as the signed list gives it; 0 where it gives none.
    std::vector<uint64_t> UpdateFileSizes;
    std::string UpdateExeName;
    std::string UpdateType;
    int AndroidPackage = 0;
    TextList SrcFileNames;
    TextList DestDir;
    int FileNum = 0;
    std::string PlatformString;
    TextList ProductString;
    std::vector<TextList> VersionString;
    int MoveTSTtabToUpLevel = 0;
    int MapDateMajor = 0;
    int MapDateMinor = 0;
    int RiroduMsg = 0;
    int SH4RovavoINIRestoreFailIfExists = 0;

    // E. Copy script
    std::string ScriptText;
    std::string ScriptAuxText1;
    std::string ScriptAuxText2;
    TextList PlaceholderNames;
    TextList PlaceholderValues;

    // F. Worker coordination, shared between the user-interface thread and
    // the one running worker. Guarded by workerLock because a std::shared_ptr
    // is not safe to read and clear from two threads at once.
    mutable std::mutex workerLock;
    platform::WorkerThreadHandle WorkerThread;  // null when no worker runs
    platform::EventHandle CancelEvent;          // null = invalid handle
    platform::EventHandle WorkerDoneEvent;
    platform::EventHandle CopyStopEvent;
    std::atomic<int> ConfirmExit{1};

    // G. Extraction status
    int DecompressStatus = 0;
    std::string DecompressMessage;
    int ExtractedFileCount = 0;
};

// The start-up step that gives SDCardFolder its value.
void ApplyStartupDefaults(WizardState& state);

// The exit-instance step: the lists the application owns are emptied.
void ReleaseLists(WizardState& state);

// Worker start (every worker): fresh CancelEvent and WorkerDoneEvent, then the
// thread. The body's end always signals WorkerDoneEvent and clears
// WorkerThread, whatever way it returns.
void StartWorker(WizardState& state, std::function<void()> body);

// Reads WorkerThread under the lock.
platform::WorkerThreadHandle CurrentWorker(const WizardState& state);
platform::EventHandle CurrentCancelEvent(const WizardState& state);
platform::EventHandle CurrentWorkerDoneEvent(const WizardState& state);

// Stops whatever worker still runs at shut-down: sets CancelEvent, resets
// CopyStopEvent and waits at most `milliseconds`. True when none runs now.
bool StopWorkerForExit(WizardState& state, uint32_t milliseconds);
