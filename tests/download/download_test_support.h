#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/download_view.h"
#include "download/download_worker.h"
#include "support/recording_poster.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"
#include "support/update_service.h"

// Product, brand, model and version the test catalogs offer their files under.
inline constexpr const char* kTestProductId = "KLTRV5";
inline constexpr int kTestBrandId = 1;
inline constexpr int kTestModelId = 11;
inline constexpr const char* kTestVersion = "TRV5";

// A body that starts like a RAR archive, followed by `size` - 4 pseudo-random
// bytes from `seed`.
std::string RarBody(size_t size, uint32_t seed);

struct PackageFile {
    std::string name;
    std::string content;
};

// A test folder with a catalog (catalog/) and a program folder (app/) whose
// download folder the worker fills.
class DownloadScene {
  public:
    explicit DownloadScene(std::vector<PackageFile> files);

    const std::vector<PackageFile>& files() const { return files_; }
    std::string catalogFolder() const { return folder_.path() + "/catalog"; }
    std::string appFolder() const { return folder_.path() + "/app"; }
    // Linux path of the download folder and of a file in it.
    std::string downloadFolder() const { return appFolder() + "/更新精靈"; }
    std::string LocalPath(const std::string& name) const { return downloadFolder() + "/" + name; }
    // Windows form of the program folder, with its trailing backslash.
    std::string ExeFolder() const;
    const TestFolder& folder() const { return folder_; }

    // The records of the service's update list for the test model.
    std::vector<UpdateRecord> ListedFiles(const UpdateServiceProcess& service) const;

  private:
    TestFolder folder_;
    std::vector<PackageFile> files_;
};

// Points `state` at the scene's program folder and fills its update lists
// with the service's update list.
void FillUpdateLists(WizardState& state, const DownloadScene& scene,
                     const UpdateServiceProcess& service);

// A view that keeps every change the worker makes, for tests.
class RecordingView : public DownloadView {
  public:
    void SetStatusText(const std::string& text) override;
    void SetProgress(int percent) override;
    void EnableNext() override;

    std::vector<int> progress() const;
    std::vector<std::string> statusTexts() const;
    bool nextEnabled() const;
    // True once a progress value of at least `percent` arrived within the time-out.
    bool WaitForProgress(int percent, uint32_t timeoutMs);

  private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<int> progress_;
    std::vector<std::string> statusTexts_;
    bool nextEnabled_ = false;
};

// A page stand-in for one run of the worker.
struct PageDouble {
    std::shared_ptr<RecordingPoster> poster = std::make_shared<RecordingPoster>();
    std::shared_ptr<ScriptedMessageBoxes> boxes = std::make_shared<ScriptedMessageBoxes>();
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();

    DownloadPageLink Link() const { return {poster, boxes, view}; }
    // The control ids of the commands the worker posted, in order.
    std::vector<uintptr_t> Commands() const;
};

// How long a test waits for a worker that should end by itself.
inline constexpr uint32_t kWorkerEndTimeoutMs = 60000;

// Starts the worker on `state` and waits for its end. False when it did not
// start or did not end in time.
bool RunWorkerToEnd(WizardState& state, const PageDouble& page, const TransferLimits& limits = {});

// Linux path of the part of a file received so far.
std::string PartialPath(const DownloadScene& scene, const std::string& name);
