#include "install/file_copy_pipeline.h"

#include <utility>

#include "install/file_utils.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

bool IsReadOnlyFile(const std::string& path) {
    const uint32_t attributes = platform::GetFileAttributes(path);
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kAttributeDirectory) == 0 &&
           (attributes & platform::kAttributeReadOnly) != 0;
}

}  // namespace

FileCopyPipeline::FileCopyPipeline(const CardVolume* volume, std::chrono::milliseconds brake)
    : volume_(volume), brake_(brake) {}

FileCopyPipeline::~FileCopyPipeline() {
    // Each thread is asked to stop and joined; one asked to stop still copies
    // what is waiting before it ends.
    threads_.clear();
}

bool FileCopyPipeline::HasRoomFor(uint64_t size) {
    std::lock_guard guard(lock_);
    // Every thread may always have a file; more wait only while they are small.
    return given_.size() < kThreads ||
           (given_.size() < kMaxFiles && givenBytes_ + size <= kMaxBytes);
}

bool FileCopyPipeline::Writes(const std::string& nativePath) {
    std::lock_guard guard(lock_);
    for (const std::unique_ptr<Entry>& entry : given_) {
        if (entry->file.kind == File::Kind::Copy && entry->file.to.path == nativePath) {
            return true;
        }
    }
    return false;
}

void FileCopyPipeline::Give(File file) {
    std::unique_lock guard(lock_);
    if (halted_ && file.kind == File::Kind::Copy) {
        file.kind = File::Kind::NotTried;
    }
    const bool toCopy = file.kind == File::Kind::Copy;
    const uint64_t size = toCopy ? file.size : 0;
    auto entry = std::make_unique<Entry>(Entry{std::move(file), !toCopy, size});
    if (toCopy) {
        givenBytes_ += size;
        waiting_.push_back(entry.get());
    }
    given_.push_back(std::move(entry));
    if (!toCopy) {
        return;
    }
    if (threads_.empty()) {
        for (size_t i = 0; i < kThreads; ++i) {
            threads_.emplace_back([this](const std::stop_token& stop) { CopyFiles(stop); });
        }
    }
    guard.unlock();
    workGiven_.notify_one();
}

std::optional<FileCopyPipeline::File> FileCopyPipeline::TakeFinished(bool wait) {
    std::unique_lock guard(lock_);
    if (given_.empty()) {
        return std::nullopt;
    }
    if (!given_.front()->finished) {
        if (!wait) {
            return std::nullopt;
        }
        fileFinished_.wait(guard, [this] { return given_.front()->finished; });
    }
    givenBytes_ -= given_.front()->bytes;
    File file = std::move(given_.front()->file);
    given_.pop_front();
    return file;
}

void FileCopyPipeline::Halt() {
    {
        std::lock_guard guard(lock_);
        HaltLocked();
    }
    fileFinished_.notify_all();
    brakeReleased_.notify_all();
}

bool FileCopyPipeline::Halted() {
    std::lock_guard guard(lock_);
    return halted_;
}

void FileCopyPipeline::HaltLocked() {
    halted_ = true;
    for (Entry* entry : waiting_) {
        entry->file.kind = File::Kind::NotTried;
        entry->finished = true;
    }
    waiting_.clear();
}

void FileCopyPipeline::CopyFiles(const std::stop_token& stop) {
    for (;;) {
        Entry* entry = nullptr;
        {
            std::unique_lock guard(lock_);
            workGiven_.wait(guard, stop, [this] { return !waiting_.empty(); });
            if (waiting_.empty()) {
                return;  // asked to stop, and nothing left to copy
            }
            entry = waiting_.front();
            waiting_.pop_front();
        }
        Copy(entry->file);
        {
            std::unique_lock guard(lock_);
            if (brake_.count() > 0) {
                // Held back unless the pipeline halts or its threads are told to end.
                brakeReleased_.wait_for(guard, stop, brake_, [this] { return halted_; });
            }
            entry->finished = true;
            if (platform::ErrorHitsEveryFollowingFile(entry->file.error)) {
                HaltLocked();
            }
        }
        // The walk may wait for this file or for one that will not be tried.
        fileFinished_.notify_all();
    }
}

void FileCopyPipeline::Copy(File& file) const {
    if (volume_ != nullptr) {
        if (const uint32_t gone = volume_->Check(); gone != platform::kErrorSuccess) {
            file.error = gone;
            return;
        }
    }
    file.error = platform::CopyFile(file.from, file.to, false);
    if (volume_ != nullptr) {
        if (const uint32_t gone = volume_->Check(); gone != platform::kErrorSuccess) {
            // The card went during the copy: a file that landed on the PC's
            // own disk, where the card used to be, goes again.
            if (file.error == platform::kErrorSuccess && !volume_->Holds(file.to.path)) {
                platform::DeleteFile(file.to);
            }
            file.error = gone;
            return;
        }
    }
    // A read-only file on the card refuses to be replaced: it loses the
    // attribute and the copy is tried once more.
    if (file.error == platform::kErrorAccessDenied && IsReadOnlyFile(file.target)) {
        ClearReadOnly(file.target);
        file.error = platform::CopyFile(file.from, file.to, false);
    }
    // The copy takes the source's attributes: a read-only source must not
    // leave the card's copy read-only.
    if (file.error == platform::kErrorSuccess && file.sourceReadOnly &&
        IsReadOnlyFile(file.target)) {
        ClearReadOnly(file.target);
    }
}
