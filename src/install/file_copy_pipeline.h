#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "install/card_volume.h"
#include "platform/paths.h"

// Copies the files of a walk on threads of its own, so that the kernel copies
// two files at once while the walk goes on, and hands every file back in the
// order it was given. Only the copying itself leaves the walk's thread: the
// notifications, progress steps and error boxes stay with the walk, which
// takes the finished files in order.
//
// A file is handed over once the walk has checked its run permission, so a
// file given is a file begun: after a stop the files already given are
// finished, and no more are given. How much may wait is bounded, so a stop
// (or the end of a command) waits for little more than the files being copied.
class FileCopyPipeline {
  public:
    struct File {
        enum class Kind {
            Copy,      // copy `from` onto `to`
            Skipped,   // nothing to copy, but the file still counts as done
            Stopped,   // the walk found its run permission gone at this file
            Refused,   // not to be copied: the walk set `error` (a link, for one)
            NotTried,  // given, but not copied: an earlier file met an error
                       // that every following file would meet too
        };
        Kind kind = Kind::Copy;
        std::string source;  // Windows form, for the notifications
        std::string target;  // Windows form, for the read-only retry and the box
        platform::NativePath from;
        platform::NativePath to;
        uint64_t size = 0;
        bool sourceReadOnly = false;
        uint32_t error = 0;  // the copy's result, once finished
    };

    // With a card volume, every copy first makes sure the card is still
    // there, and a file that the copy put elsewhere once it had gone is
    // removed again; both end the file with kErrorMediaChanged. A brake
    // (tests only) makes every copy last at least that long more, so a test
    // can act while a small update is still being copied.
    explicit FileCopyPipeline(const CardVolume* volume = nullptr,
                              std::chrono::milliseconds brake = std::chrono::milliseconds(0));
    // Finishes every file given, then ends the threads.
    ~FileCopyPipeline();
    FileCopyPipeline(const FileCopyPipeline&) = delete;
    FileCopyPipeline& operator=(const FileCopyPipeline&) = delete;

    // Whether a file of this size may be given now without waiting.
    bool HasRoomFor(uint64_t size);
    // Whether a file given and not yet taken back writes this Linux path.
    bool Writes(const std::string& nativePath);
    void Give(File file);
    // The oldest file given when it is finished, waiting for it when `wait`
    // says so; nothing when no file is left to take back.
    std::optional<File> TakeFinished(bool wait);

    // No further file is copied: those waiting, and those given from now
    // on, come back as NotTried. A copy that ends with an error every
    // following file would meet halts the pipeline by itself.
    void Halt();
    bool Halted();

  private:
    struct Entry {
        File file;
        bool finished = false;
        uint64_t bytes = 0;  // counted in givenBytes_ until taken back
    };

    void CopyFiles(const std::stop_token& stop);
    void Copy(File& file) const;
    // With lock_ held.
    void HaltLocked();

    static constexpr size_t kThreads = 2;
    static constexpr size_t kMaxFiles = 16;
    static constexpr uint64_t kMaxBytes = 64ull << 20;

    std::mutex lock_;
    std::condition_variable_any workGiven_;
    std::condition_variable fileFinished_;
    std::condition_variable_any brakeReleased_;  // by Halt
    std::deque<std::unique_ptr<Entry>> given_;   // in the walk's order, until taken back
    std::deque<Entry*> waiting_;                 // given and not yet begun
    uint64_t givenBytes_ = 0;
    bool halted_ = false;
    const CardVolume* volume_;
    const std::chrono::milliseconds brake_;
    std::vector<std::jthread> threads_;  // started with the first file
};
