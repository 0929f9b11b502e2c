/*
 * Builds the fixtures the download tests share. RarBody makes reproducible file bodies.
 * DownloadScene writes those files, plus a catalog.json listing them under one product, brand,
 * model and version, into a test folder with an empty app folder; ListedFiles then asks a running
 * service for that update's list. FillUpdateLists copies the listed addresses and digests into a
 * WizardState. RecordingView records status texts, progress values and the Next button under one
 * mutex, and its condition variable lets a test wait for a progress value. RunWorkerToEnd starts a
 * download and waits for its worker, cancelling it on timeout.
 */
#include "download_test_support.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "download/download_paths.h"
#include "platform/paths.h"

std::string RarBody(size_t size, uint32_t seed) {
    // The body starts with "Rar!" followed by one byte per mt19937 draw, so the same size and seed
    // always give the same body. resize trims the body to size, so a size below 4 leaves a prefix
    // such as "Ra" for size 2.
    std::string body = "Rar!";
    std::mt19937 generator(seed);
    while (body.size() < size) {
        body += static_cast<char>(generator());
    }
    body.resize(size);
    return body;
}

DownloadScene::DownloadScene(std::vector<PackageFile> files) : files_(std::move(files)) {
    nlohmann::json names = nlohmann::json::array();
    for (const PackageFile& file : files_) {
        folder_.WriteFile("catalog/" + file.name, file.content);
        names.push_back(file.name);
    }
    // Every file of the scene goes into a single update for the test brand, model and version, in
    // the order the files were given.
    const nlohmann::json catalog = {
        {"products",
         {{kTestProductId,
           {{"versions", {kTestVersion}},
            {"brands",
             {{{"name", "Brand"},
               {"id", kTestBrandId},
               {"models", {{{"name", "Model"}, {"id", kTestModelId}}}}}}},
            {"updates",
             {{{"brand_id", kTestBrandId},
               {"model_id", kTestModelId},
               {"version", kTestVersion},
               {"files", names}}}}}}}}};
    folder_.WriteFile("catalog/catalog.json", catalog.dump(2));
    folder_.MakeFolder("app");
}

std::string DownloadScene::ExeFolder() const {
    // The Windows form of the app folder with a trailing backslash, the form the wizard state
    // holds.
    return platform::ToWindowsPath(appFolder()) + "\\";
}

// The request uses the same IDs as the catalog, so the list names the scene's files. A missing
// answer fails the test through EXPECT, but the body is still parsed.
std::vector<UpdateRecord> DownloadScene::ListedFiles(const UpdateServiceProcess& service) const {
    const HttpAnswer answer = HttpRequest(
        service.baseUrl() + "/quorva/quorup_NewOBU.aspx?BID=" + std::to_string(kTestBrandId) +
        "&MID=" + std::to_string(kTestModelId) + "&Version=" + kTestVersion +
        "&PID=" + kTestProductId);
    EXPECT_TRUE(answer.received) << answer.error;
    return UpdateRecordsOf(answer.body);
}

void FillUpdateLists(WizardState& state, const DownloadScene& scene,
                     const UpdateServiceProcess& service) {
    state.ExeFolder = scene.ExeFolder();
    for (const UpdateRecord& record : scene.ListedFiles(service)) {
        // Addresses and digests are pushed in pairs, so the same index in both lists refers to the
        // same file.
        state.UpdateFileUris.push_back(record.uri);
        state.UpdateFileHashes.push_back(record.hash);
    }
}

void RecordingView::SetStatusText(const std::string& text) {
    std::lock_guard guard(lock_);
    statusTexts_.push_back(text);
}

void RecordingView::SetProgress(int percent) {
    {
        std::lock_guard guard(lock_);
        progress_.push_back(percent);
    }
    // The lock is released before notifying, and only progress changes wake waiters.
    changed_.notify_all();
}

void RecordingView::EnableNext() {
    std::lock_guard guard(lock_);
    nextEnabled_ = true;
}

std::vector<int> RecordingView::progress() const {
    std::lock_guard guard(lock_);
    return progress_;
}

std::vector<std::string> RecordingView::statusTexts() const {
    std::lock_guard guard(lock_);
    return statusTexts_;
}

bool RecordingView::nextEnabled() const {
    std::lock_guard guard(lock_);
    return nextEnabled_;
}

bool RecordingView::WaitForProgress(int percent, uint32_t timeoutMs) {
    std::unique_lock guard(lock_);
    // The predicate checks only the latest progress value. It returns true once that value reaches
    // percent and false when the timeout passes first.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                             [&] { return !progress_.empty() && progress_.back() >= percent; });
}

std::vector<uintptr_t> PageDouble::Commands() const {
    std::vector<uintptr_t> commands;
    // Keeps the wParam of each posted command message, in posting order.
    for (const RecordingPoster::Message& message : poster->messages()) {
        if (message.message == kMsgCommand) {
            commands.push_back(message.wParam);
        }
    }
    return commands;
}

std::string PartialPath(const DownloadScene& scene, const std::string& name) {
    return scene.LocalPath(PartialFileNameOf(name));
}

bool RunWorkerToEnd(WizardState& state, const PageDouble& page, const TransferLimits& limits) {
    const DownloadStart start = StartDownload(state, page.Link(), limits);
    // A download that did not start or has no worker counts as not run to the end.
    if (!start.started || !start.worker) {
        return false;
    }
    if (start.worker->Wait(kWorkerEndTimeoutMs)) {
        return true;
    }
    // A worker that hangs is stopped, so the failing test does not leave it
    // running on a wizard state that is about to go away.
    CurrentCancelEvent(state)->Set();
    // This second wait's result is ignored, and a hung worker always yields false.
    start.worker->Wait(kWorkerEndTimeoutMs);
    return false;
}
