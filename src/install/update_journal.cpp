/*
 * Marks one update with a file in the card's root and a journal on the PC, both holding the same
 * line-based record and each locked with flock, so one install at a time works on a card. Take
 * creates or opens and locks the marker; Record for a new update or Resume for an interrupted one
 * then opens and locks the journal, Step appends to it, Finish removes both, and Release only
 * closes them. A record is a header line, key=value lines and an "end" line, followed in the
 * journal only by step lines.
 */
#include "install/update_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/app_folders.h"
#include "install/file_utils.h"
#include "install/user_data_backup.h"
#include "platform/flush.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

constexpr const char* kRecordHeader = "quorva-update 1";
// Reading stops once at least this many bytes are held (it may overshoot by less than one buffer),
// so a longer file loses its tail, and an end line there is not seen.
constexpr size_t kMaxRecord = 64 * 1024;

// Loops because write may put only part of the text; EINTR retries the same rest, any other error
// is answered converted by ErrorFromErrno.
uint32_t WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = write(fd, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return platform::ErrorFromErrno(errno);
        }
        text.remove_prefix(static_cast<size_t>(put));
    }
    return platform::kErrorSuccess;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    // Reads by offset from 0, so the descriptor's position does not matter; a read error counts
    // like end of file and simply ends the text.
    for (off_t at = 0; text.size() < kMaxRecord;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
        at += got;
    }
    return text;
}

// Whether the open descriptor is still the file at `path`: another install
// may have removed the file between our open and our lock.
bool StillThere(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    // Device and inode tell the locked file apart from a new one made at the same path; lstat
    // keeps a symlink put there from matching.
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// An empty folder gives an empty path, which OpenJournal answers as path-not-found.
std::string JournalFile(const std::string& id) {
    std::string folder = UpdateJournalFolder();
    if (folder.empty()) {
        return folder;
    }
    if (folder.back() != '\\') {
        folder += '\\';
    }
    return folder + id + ".journal";
}

}  // namespace

bool IsUpdateMarkerPath(std::string_view path) {
    const size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos || path.substr(slash + 1) != kUpdateMarkerName) {
        return false;
    }
    std::string_view folder = path.substr(0, slash);
    // Trailing backslashes are dropped, so "E:\" and "E:\\" leave "E:" and match, while "E:\Dir"
    // or a bare name do not.
    while (!folder.empty() && folder.back() == '\\') {
        folder.remove_suffix(1);
    }
    return folder.size() == 2 && folder[1] == ':';
}

std::string RecordText(const UpdateJournalRecord& record) {
    std::string text = std::string(kRecordHeader) + "\n";
    // Values are written as they are, one per line; step lines come after "end", where ParseRecord
    // accepts them and where Step's appended lines land.
    text += "id=" + record.id + "\n";
    text += "backup=" + record.backupFolder + "\n";
    text += "navi=" + record.naviFolder + "\n";
    text += "product=" + record.productId + "\n";
    text += "model=" + record.modelCode + "\n";
    text += "mapdate=" + std::to_string(record.cardMapDate) + "\n";
    for (const UpdateJournalRecord::SavedFile& file : record.saved) {
        text += "saved=" + file.cardFile + "\t" + file.backupFile + "\n";
    }
    text += "end\n";
    for (const std::string& step : record.steps) {
        text += "step=" + step + "\n";
    }
    return text;
}

std::optional<UpdateJournalRecord> ParseRecord(std::string_view text) {
    UpdateJournalRecord record;
    bool header = false;
    bool end = false;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            break;  // a line cut short is not part of the record
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (!header) {
            if (line != kRecordHeader) {
                return std::nullopt;
            }
            header = true;
            continue;
        }
        const size_t equals = line.find('=');
        const std::string_view key = line.substr(0, equals);
        // A line without '=' keeps its whole text as key and an empty value, so it matches nothing
        // but "end".
        const std::string value(equals == std::string_view::npos ? std::string_view()
                                                                 : line.substr(equals + 1));
        if (line == "end") {
            end = true;
        } else if (key == "id") {
            record.id = value;
        } else if (key == "backup") {
            record.backupFolder = value;
        } else if (key == "navi") {
            record.naviFolder = value;
        } else if (key == "product") {
            record.productId = value;
        } else if (key == "model") {
            record.modelCode = value;
        } else if (key == "mapdate") {
            // atoi gives 0 for a value that is not a number.
            record.cardMapDate = std::atoi(value.c_str());
        } else if (key == "saved" && value.find('\t') != std::string::npos) {
            const size_t tab = value.find('\t');
            record.saved.push_back({value.substr(0, tab), value.substr(tab + 1)});
        } else if (key == "step" && end) {
            record.steps.push_back(value);
        }
    }
    // A braced GUID is 38 characters, 36 plus the braces; only the length and the braces are
    // checked.
    if (!end || record.id.size() != 38 || record.id.front() != '{' || record.id.back() != '}') {
        return std::nullopt;
    }
    return record;
}

std::optional<UpdateJournalRecord> ReadUpdateMarker(const std::string& cardRoot) {
    const platform::NativePath marker = platform::ToNativePath(cardRoot + kUpdateMarkerName);
    if (marker.error != 0) {
        return std::nullopt;
    }
    // A missing file, a failed path conversion or a symlink in the marker's place (O_NOFOLLOW) all
    // read as no marker.
    const int fd = open(marker.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    const std::string text = ReadAll(fd);
    close(fd);
    return ParseRecord(text);
}

UpdateLock::~UpdateLock() {
    Release();
}

UpdateLock::Outcome UpdateLock::Take(const std::string& cardRoot) {
    // Any marker or journal held from an earlier Take is let go first, so one object holds one
    // card at a time.
    Release();
    const platform::NativePath marker = platform::ToNativePath(cardRoot + kUpdateMarkerName);
    if (marker.error != 0) {
        error_ = marker.error;
        return Outcome::Failed;
    }
    markerPath_ = marker.path;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Set before the exclusive create so it tells whether this install made the file; finding
        // one already there clears it.
        madeMarker_ = true;
        int fd =
            open(markerPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) {
            madeMarker_ = false;
            fd = open(markerPath_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            // ELOOP is what O_NOFOLLOW gives for a symlink at the path, and it is answered as
            // access denied.
            error_ =
                errno == ELOOP ? platform::kErrorAccessDenied : platform::ErrorFromErrno(errno);
            return Outcome::Failed;
        }
        // Non-blocking: a lock held by another install answers Busy at once instead of waiting.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            close(fd);
            if (err == EWOULDBLOCK) {
                return Outcome::Busy;
            }
            error_ = platform::ErrorFromErrno(err);
            return Outcome::Failed;
        }
        if (!StillThere(fd, markerPath_)) {
            close(fd);  // another install withdrew it meanwhile: look again
            continue;
        }
        marker_ = fd;
        // A marker this install just made is empty, so there is nothing to read.
        if (madeMarker_) {
            return Outcome::New;
        }
        if (std::optional<UpdateJournalRecord> record = ParseRecord(ReadAll(fd))) {
            found_ = *record;
            return Outcome::Interrupted;
        }
        // A marker without a whole record was left before the update
        // recorded itself, so before anything on the card changed.
        unlink(markerPath_.c_str());
        close(fd);
        marker_ = -1;
    }
    // Reached only when all three tries lost the file to another install between open and lock.
    error_ = platform::kErrorSharingViolation;
    return Outcome::Failed;
}

uint32_t UpdateLock::OpenJournal(bool create) {
    const std::string journal = JournalFile(record_.id);
    if (journal.empty()) {
        return platform::kErrorPathNotFound;
    }
    // Parent folders are made each time, since Finish removes the journals' folder with the last
    // journal.
    if (const uint32_t error = MakeParentFolders(journal); error != platform::kErrorSuccess) {
        return error;
    }
    const platform::NativePath native = platform::ToNativePath(journal);
    if (native.error != 0) {
        return native.error;
    }
    journalPath_ = native.path;
    if (create) {
        // With `create`, an existing journal of the same id is emptied, so the record written next
        // starts it afresh.
        const int made =
            open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (made < 0) {
            return platform::ErrorFromErrno(errno);
        }
        close(made);
    }
    // Held only for its lock: each step opens the journal to write, so the
    // PC's disk is never kept busy between steps.
    journal_ = open(journalPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (journal_ < 0) {
        return platform::ErrorFromErrno(errno);
    }
    // A journal locked by another process answers a sharing violation, the same error Take gives
    // after three lost races.
    if (flock(journal_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(journal_);
        journal_ = -1;
        return err == EWOULDBLOCK ? platform::kErrorSharingViolation
                                  : platform::ErrorFromErrno(err);
    }
    return platform::kErrorSuccess;
}

uint32_t UpdateLock::Record(const UpdateJournalRecord& record) {
    record_ = record;
    // Steps in the caller's record are dropped; the journal starts with none.
    record_.steps.clear();
    const std::string text = RecordText(record_);
    if (const uint32_t error = OpenJournal(true); error != platform::kErrorSuccess) {
        return error;
    }
    if (const uint32_t error = Append(text); error != platform::kErrorSuccess) {
        return error;
    }
    // Journal first, marker second: by the time the marker holds a record, the journal already has
    // it flushed.
    if (const uint32_t error = platform::FlushEntry(journalPath_);
        error != platform::kErrorSuccess) {
        return error;
    }
    // The marker was made empty by this install and is written once.
    if (const uint32_t error = WriteAll(marker_, text); error != platform::kErrorSuccess) {
        return error;
    }
    return platform::FlushEntry(markerPath_);
}

uint32_t UpdateLock::Resume() {
    // The record Take read from the marker, steps cleared, becomes this install's; an existing
    // journal keeps its text and earlier steps and only gets "resumed" appended.
    record_ = found_;
    record_.steps.clear();
    const std::string journal = JournalFile(record_.id);
    const platform::NativePath native = platform::ToNativePath(journal);
    struct stat info {};
    // A path that cannot be converted counts as missing, so OpenJournal is asked to create it.
    const bool exists = native.error == 0 && lstat(native.path.c_str(), &info) == 0;
    if (const uint32_t error = OpenJournal(!exists); error != platform::kErrorSuccess) {
        return error;
    }
    if (!exists) {
        if (const uint32_t error = Append(RecordText(record_)); error != platform::kErrorSuccess) {
            return error;
        }
    }
    return Step("resumed");
}

uint32_t UpdateLock::Step(const char* step) {
    return Append(std::string("step=") + step + "\n");
}

uint32_t UpdateLock::Append(const std::string& text) {
    // journal_ only has to be open, as proof this install holds the journal's lock; the write goes
    // through a descriptor of its own.
    if (journal_ < 0) {
        return platform::kErrorInvalidHandle;
    }
    const int fd = open(journalPath_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return platform::ErrorFromErrno(errno);
    }
    uint32_t error = WriteAll(fd, text);
    if (error == platform::kErrorSuccess && fsync(fd) != 0) {
        error = platform::ErrorFromErrno(errno);
    }
    // A failed close is reported only when nothing failed before it, so the first error is the one
    // answered.
    if (close(fd) != 0 && error == platform::kErrorSuccess) {
        error = platform::ErrorFromErrno(errno);
    }
    return error;
}

void UpdateLock::Finish() {
    // Each file is removed only when its descriptor is held, and the locks last until Release
    // closes them after the unlinks.
    if (marker_ >= 0) {
        unlink(markerPath_.c_str());
    }
    if (journal_ >= 0) {
        unlink(journalPath_.c_str());
        // The journals' folder goes with the last journal, and the wizard's
        // data folder with it when nothing else is kept there.
        std::string folder = journalPath_;
        // rmdir fails on a folder that still holds anything, which ends the walk; a path with no
        // '/' or only the root also stops it.
        for (int level = 0; level < 2; ++level) {
            const size_t slash = folder.rfind('/');
            if (slash == std::string::npos || slash == 0) {
                break;
            }
            folder.resize(slash);
            if (rmdir(folder.c_str()) != 0) {
                break;
            }
        }
    }
    Release();
}

void UpdateLock::Withdraw() {
    // A marker left by an earlier update stays on the card for the next install.
    if (madeMarker_) {
        Finish();
    } else {
        Release();
    }
}

void UpdateLock::Release() {
    if (journal_ >= 0) {
        close(journal_);
        journal_ = -1;
    }
    if (marker_ >= 0) {
        close(marker_);
        marker_ = -1;
    }
    // Reset with the descriptors, so the object is as if newly made and Take can run again.
    madeMarker_ = false;
}
