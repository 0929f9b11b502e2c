#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/wizard_state.h"
#include "pages/KioskDialog.h"
#include "platform/worker_thread.h"
#include "support/scoped_environment.h"
#include "support/test_folder.h"
#include "support/update_service.h"

// What the tests of the working pages (card, model list, download,
// extraction, install) share: a catalog served by the real update service,
// card folders as drives, and ways to wait for a page's worker.

// The product the test catalogs offer, and its update for brand 1, model 11.
inline constexpr const char* kProduct = "QVTEST01";
inline constexpr const char* kVersion = "TRV5";

struct CatalogModelEntry {
    std::string name;
    int id = 0;
};

struct CatalogProductEntry {
    std::string productId = kProduct;
    int upgradeFlag = 1;
    std::string brand = "豐田";
    int brandId = 1;
    std::vector<CatalogModelEntry> models = {{"Altis", 11}};
    // The files of every model's update, in download order.
    std::vector<std::string> files;
};

// A product with one model and no files, under an update path number.
CatalogProductEntry ProductWithFlag(const std::string& productId, int upgradeFlag);

// A catalog folder with its files and catalog.json, served on 127.0.0.1 for
// the life of the object; QUORVA_SERVICE_BASE points at it meanwhile.
class ServedCatalog {
  public:
    ServedCatalog(const std::vector<CatalogProductEntry>& products,
                  const std::map<std::string, std::string>& files,
                  const std::vector<std::string>& faults = {});

    bool running() const { return service_ && service_->running(); }
    std::string startError() const { return service_ ? service_->startError() : "not started"; }
    UpdateServiceProcess& service() { return *service_; }
    const std::map<std::string, std::string>& files() const { return files_; }
    // Stops the service; its port no longer answers.
    void Stop() { service_.reset(); }

    // The update lists the model list page leaves for the download page:
    // the records of the service's update list for `productId`, brand 1 and
    // `modelId`.
    void FillUpdateLists(WizardState& state, const std::string& productId = kProduct,
                         int modelId = 11) const;

  private:
    TestFolder folder_;
    std::map<std::string, std::string> files_;
    std::unique_ptr<UpdateServiceProcess> service_;
    std::unique_ptr<ScopedEnvironment> base_;
};

// A body that starts like a RAR archive, `size` bytes in all.
std::string RarLikeBody(size_t size, uint32_t seed);

// The SHA-1 digest of a text, in lower-case hexadecimal.
std::string Sha1Text(const std::string& bytes);

// The Windows form of a Linux folder, with a final backslash.
std::string WindowsFolder(const std::string& linuxFolder);

// Waits until the worker has ended; false when it is still running after
// the time-out.
bool WaitForWorkerEnd(const platform::WorkerThreadHandle& worker, uint32_t timeoutMs = 60000);

// Runs `check` every few milliseconds on the page's thread until it answers
// true, then `then`; fails the test when that takes longer than `limitMs`.
void WhenReady(CKioskDialog& page, const std::function<bool()>& check,
               const std::function<void()>& then, int limitMs = 30000);

// Clicks a radio button on its mark, as a user does (a click far right of
// its label does not choose it).
void ClickRadio(QWidget& button);

// The page's label text of a control, as UTF-8.
std::string ControlText(const CKioskDialog& page, int id);

// The directory tree below a Linux folder: relative path -> contents.
std::map<std::string, std::string> ReadFiles(const std::string& root);
void WriteFiles(const std::string& root, const std::map<std::string, std::string>& files);

// A named pipe in a card image holds the copy inside that file until the
// test lets it go: a copy that is surely under way. Going away, the gate is
// opened for good, so no copy stays held.
class CopyGate {
  public:
    explicit CopyGate(std::string path);
    ~CopyGate();
    CopyGate(const CopyGate&) = delete;
    CopyGate& operator=(const CopyGate&) = delete;

    // Whether the copy has reached the gate; it is then held there.
    bool Reached();
    // Lets the copy finish the gate (an empty file).
    void Release();

  private:
    std::string path_;
    int writer_ = -1;
    bool released_ = false;
};
