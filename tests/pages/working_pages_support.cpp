/*
 * Helpers shared by the working-page tests. A gtest environment brackets every test in the binary
 * with libcurl's global setup and cleanup. ServedCatalog writes catalog.json and the download
 * files into a test folder, serves that folder through UpdateServiceProcess, and points
 * QUORVA_SERVICE_BASE at it for as long as the object lives. WhenReady polls a check on the page's
 * own thread with a timer. CopyGate uses a named pipe to hold a file copy in place until the test
 * releases it.
 */
#include "working_pages_support.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "download/sha1.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// gtest calls SetUp once before the first test and TearDown after the last, so curl_global_init
// and curl_global_cleanup run exactly once per test binary.
class CurlEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { curl_global_init(CURL_GLOBAL_DEFAULT); }
    void TearDown() override { curl_global_cleanup(); }
};
// The environment is registered during static initialisation and gtest takes ownership of it;
// kCurl exists only so that the call is made.
const auto* const kCurl = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

}  // namespace

// All the other fields keep their defaults: brand id 1, the single model Altis with id 11, and no
// files.
CatalogProductEntry ProductWithFlag(const std::string& productId, int upgradeFlag) {
    CatalogProductEntry product;
    product.productId = productId;
    product.upgradeFlag = upgradeFlag;
    return product;
}

// Builds one JSON entry per product, keyed by productId, so a later product with the same id
// replaces an earlier one. Each model adds one update record, and every one of those records lists
// all of the product's files under version kVersion.
ServedCatalog::ServedCatalog(const std::vector<CatalogProductEntry>& products,
                             const std::map<std::string, std::string>& files,
                             const std::vector<std::string>& faults)
    : files_(files) {
    nlohmann::json list = nlohmann::json::object();
    for (const CatalogProductEntry& product : products) {
        nlohmann::json models = nlohmann::json::array();
        nlohmann::json updates = nlohmann::json::array();
        for (const CatalogModelEntry& model : product.models) {
            models.push_back({{"name", model.name}, {"id", model.id}});
            updates.push_back({{"brand_id", product.brandId},
                               {"model_id", model.id},
                               {"version", kVersion},
                               {"files", product.files}});
        }
        list[product.productId] = {
            {"versions", {kVersion}},
            {"upgrade_flag", product.upgradeFlag},
            {"brands", {{{"name", product.brand}, {"id", product.brandId}, {"models", models}}}},
            {"updates", updates}};
    }
    folder_.WriteFile("catalog.json", nlohmann::json{{"products", list}}.dump(2));
    for (const auto& [name, content] : files) {
        folder_.WriteFile(name, content);
    }
    // QUORVA_SERVICE_BASE is set only when the service started. Because base_ is declared after
    // service_, it is destroyed first, so the variable is restored before the service stops.
    service_ = std::make_unique<UpdateServiceProcess>(folder_.path(), faults);
    if (service_->running()) {
        base_ = std::make_unique<ScopedEnvironment>("QUORVA_SERVICE_BASE", service_->baseUrl());
    }
}

// Queries the running service with BID fixed to 1. On a failed request the ASSERT returns before
// the lists are cleared, so state is left untouched. On success, UpdateFileUris and
// UpdateFileHashes line up index by index.
void ServedCatalog::FillUpdateLists(WizardState& state, const std::string& productId,
                                    int modelId) const {
    const HttpAnswer answer = HttpRequest(
        service_->baseUrl() + "/quorva/quorup_NewOBU.aspx?BID=1&MID=" + std::to_string(modelId) +
        "&Version=" + kVersion + "&PID=" + productId);
    ASSERT_TRUE(answer.received) << answer.error;
    state.UpdateFileUris.clear();
    state.UpdateFileHashes.clear();
    for (const UpdateRecord& record : UpdateRecordsOf(answer.body)) {
        state.UpdateFileUris.push_back(record.uri);
        state.UpdateFileHashes.push_back(record.hash);
    }
}

// The marker is followed by low bytes from mt19937, so the same seed always gives the same body.
// The final resize also cuts the marker itself when size is below 4; for example, RarLikeBody(2,
// s) returns "Ra".
std::string RarLikeBody(size_t size, uint32_t seed) {
    std::string body = "Rar!";
    std::mt19937 generator(seed);
    while (body.size() < size) {
        body += static_cast<char>(generator());
    }
    body.resize(size);
    return body;
}

std::string Sha1Text(const std::string& bytes) {
    return Sha1Hex(ComputeSha1(bytes.data(), bytes.size()));
}

std::string WindowsFolder(const std::string& linuxFolder) {
    return platform::ToWindowsPath(linuxFolder) + "\\";
}

// An empty worker handle counts as already ended, so the call returns true.
bool WaitForWorkerEnd(const platform::WorkerThreadHandle& worker, uint32_t timeoutMs) {
    return !worker || worker->Wait(timeoutMs);
}

// The timer is parented to the page, so it and its lambda cannot outlive the page that the lambda
// captures by reference. The check runs before the deadline test, so a condition met at the last
// tick still wins. The timer is stopped before then() runs, which lets then() start a nested
// WhenReady without this timer firing again. It is deleted with deleteLater because it is still
// inside its own signal.
void WhenReady(CKioskDialog& page, const std::function<bool()>& check,
               const std::function<void()>& then, int limitMs) {
    auto* poll = new QTimer(&page);
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(poll, &QTimer::timeout, &page, [poll, check, then, limitMs, start, &page] {
        if (check()) {
            poll->stop();
            poll->deleteLater();
            then();
            return;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << page.objectName().toStdString()
                          << ": what the test waited for never came";
            // Ending the page with a code other than 0 makes RunPage return, so a wait that never
            // comes true cannot hang the test.
            page.EndPage(0xDEADBEEF);
        }
    });
    poll->start(2);
}

// x = 8 puts the click near the mark at the button's left edge, and the y value is the button's
// vertical middle. sendEvent delivers the press and then the release at once, without going
// through the event queue.
void ClickRadio(QWidget& button) {
    const QPointF local(8, button.height() / 2.0);
    const QPointF global = button.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    QApplication::sendEvent(&button, &release);
}

// Only labels and buttons give text; any other control, or an id with no control, gives an empty
// string.
std::string ControlText(const CKioskDialog& page, int id) {
    const QWidget* control = page.Control(id);
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text().toUtf8().toStdString();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text().toUtf8().toStdString();
    }
    return {};
}

// A missing root gives an empty map. Keys are relative paths with forward slashes, and because
// only regular files are listed, empty folders do not appear.
std::map<std::string, std::string> ReadFiles(const std::string& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            files[fs::relative(entry.path(), root).generic_string()] = contents.str();
        }
    }
    return files;
}

// Missing parent folders are created and existing files are overwritten. A key such as
// "readme.txt/keep.txt" therefore turns readme.txt into a folder.
void WriteFiles(const std::string& root, const std::map<std::string, std::string>& files) {
    for (const auto& [relative, contents] : files) {
        const fs::path path = fs::path(root) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }
}

CopyGate::CopyGate(std::string path) : path_(std::move(path)) {
    // EXPECT rather than ASSERT, so a failed mkfifo still leaves a fully built object that the
    // destructor can tidy up.
    EXPECT_EQ(mkfifo(path_.c_str(), 0644), 0) << path_;
}

CopyGate::~CopyGate() {
    Release();
    // A copy that has not come this far yet finds a plain empty file; one
    // that waits in the pipe's open is let through.
    const int any = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    unlink(path_.c_str());
    std::ofstream(path_, std::ios::binary);
    if (any >= 0) {
        close(any);
    }
}

// The writing end is opened once and then kept open, unwritten, so the copy's read stays blocked.
// After Release, the gate never reopens and Reached answers false.
bool CopyGate::Reached() {
    if (writer_ < 0 && !released_) {
        // Opening the writing end without waiting succeeds only while the
        // copy holds the reading end.
        writer_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    return writer_ >= 0;
}

// Closing the only writer gives the blocked reader end-of-file, so the copy sees the gate as an
// empty file. Calling Release a second time does nothing more.
void CopyGate::Release() {
    released_ = true;
    if (writer_ >= 0) {
        close(writer_);
        writer_ = -1;
    }
}
