#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An update is marked before it first changes the card, on the card (a small
// file in its root) and on the PC (a journal in the wizard's data folder),
// both named by the update's GUID. Both stay until the driver's files are
// back and stored; a mark nobody holds is an update that was interrupted,
// and the next install finishes it from what they recorded.

constexpr const char* kUpdateMarkerName = ".quorva-update";

// What the marker and the journal record.
struct UpdateJournalRecord {
    std::string id;            // the update's GUID, "{…}"
    std::string backupFolder;  // the driver's saved files (Windows form), or empty
    std::string naviFolder;    // "\KT_Way", or empty for data in the card's root
    std::string productId;
    std::string modelCode;  // the card's model code and map date before the update
    int cardMapDate = 0;
    // The driver's saved files: the card file without its drive
    // ("\KT_Way\Save\…") and its copy in the backup folder.
    struct SavedFile {
        std::string cardFile;
        std::string backupFile;
    };
    std::vector<SavedFile> saved;
    std::vector<std::string> steps;  // the steps reached (journal only)
};

// Steps the journal records.
inline constexpr const char* kStepBackupDone = "backup done";
inline constexpr const char* kStepDeleteStarted = "delete started";
inline constexpr const char* kStepCopyDone = "copy done";
inline constexpr const char* kStepPutBackDone = "put-back done";

// Whether a Windows path names the marker in a drive's root.
bool IsUpdateMarkerPath(std::string_view path);

// The record's text, and the record read back from it (nothing when it is
// not a record: empty, cut short, or another file).
std::string RecordText(const UpdateJournalRecord& record);
std::optional<UpdateJournalRecord> ParseRecord(std::string_view text);

// Reads the marker in a card's root (Windows form), without locking it.
std::optional<UpdateJournalRecord> ReadUpdateMarker(const std::string& cardRoot);

// The marker and the journal of one install, held locked while it runs.
class UpdateLock {
  public:
    enum class Outcome {
        New,          // no update was marked: this one is, from now on
        Interrupted,  // an earlier update nobody runs any more: `Found()` says what it recorded
        Busy,         // another install holds this card
        Failed,       // the marker cannot be made; `Error()` says why
    };

    UpdateLock() = default;
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    // Takes the card's marker (cardRoot in Windows form, "E:\"): creates and
    // locks it, or locks the one there. Never waits for another install.
    Outcome Take(const std::string& cardRoot);
    const UpdateJournalRecord& Found() const { return found_; }
    uint32_t Error() const { return error_; }

    // Records a new update in the marker and in its journal and flushes both
    // (after Take answered New). Answers a Windows error.
    uint32_t Record(const UpdateJournalRecord& record);
    // Takes over the journal of an interrupted update (after Take answered
    // Interrupted); a journal that is gone is written anew.
    uint32_t Resume();
    // Appends a step to the journal, flushed.
    uint32_t Step(const char* step);
    // The update is complete: the marker and the journal go. The caller
    // flushes the card afterwards.
    void Finish();
    // Lets go without removing anything (the update did not complete).
    void Release();
    // Nothing was changed on the card: a marker made by this install goes.
    void Withdraw();

    bool Held() const { return marker_ >= 0; }

  private:
    int marker_ = -1;
    int journal_ = -1;
    bool madeMarker_ = false;
    std::string markerPath_;   // Linux form
    std::string journalPath_;  // Linux form
    UpdateJournalRecord found_;
    UpdateJournalRecord record_;
    uint32_t error_ = 0;

    uint32_t OpenJournal(bool create);
    // Appends to the journal and flushes it.
    uint32_t Append(const std::string& text);
};
