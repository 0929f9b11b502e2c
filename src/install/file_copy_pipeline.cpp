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

FileCopyPipeline::FileCopyPipeline() = default;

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
    const bool toCopy = file.kind == File::Kind::Copy;
    const uint64_t size = file.size;
    auto entry = std::make_unique<Entry>(Entry{std::move(file), !toCopy});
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
    File file = std::move(given_.front()->file);
    given_.pop_front();
    if (file.kind == File::Kind::Copy) {
        givenBytes_ -= file.size;
    }
    return file;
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
            std::lock_guard guard(lock_);
            entry->finished = true;
        }
        fileFinished_.notify_one();
    }
}

void FileCopyPipeline::Copy(File& file) {
    file.error = platform::CopyFile(file.from, file.to, false);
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
