#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The destination folder of one extraction on the real file system. Names are
// looked up ignoring ASCII letter case, as on Windows, with one listing per
// folder kept for the run, so thousands of small files do not each rescan
// their folder. A link found in the tree (the extraction makes none) is never
// followed: writing through it could land anywhere.
class OutputTree {
  public:
    enum class Status {
        Ok,
        ThroughLink,  // a folder on the way is a symbolic link
        Failed,       // a folder could not be created, or a file stands in its place
    };
    struct Place {
        Status status = Status::Ok;
        uint32_t error = 0;      // Windows error code when Failed
        std::string nativePath;  // the Linux path of the entry
    };

    // Creates the destination (Windows form) with its parents; a Windows error code.
    uint32_t Open(std::string_view destination);

    // A folder entry: every component is a folder, created when missing.
    Place MakeFolders(const std::vector<std::string>& components);
    // A file or link entry: the folders before the last component are made;
    // the last resolves to an existing name in another case when there is one.
    Place PlaceEntry(const std::vector<std::string>& components);
    // The entry at `nativePath` (from PlaceEntry) now exists.
    void Added(const std::vector<std::string>& components, const std::string& nativePath);

  private:
    struct Folder {
        std::string nativePath;
        std::unordered_map<std::string, std::string> names;  // folded name -> name on disk
    };

    Folder* FolderAt(const std::vector<std::string>& components, size_t count, bool create,
                     Place& place);
    Folder* Listed(const std::string& key, const std::string& nativePath);

    std::unordered_map<std::string, Folder> folders_;  // folded relative path -> folder
};

// One output file: created in place of whatever file or link had the name
// (a read-only file included, as the extraction overwrites without asking).
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    uint32_t Create(const std::string& nativePath);
    uint32_t Write(const void* data, size_t size);
    // Sets the modification time (when `hasTime`) and closes.
    uint32_t Finish(bool hasTime, time_t seconds, long nanoseconds);
    // Closes and removes the file: a broken file must not pass for the entry.
    void Discard();

  private:
    int fd_ = -1;
    std::string path_;
};
