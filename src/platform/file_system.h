#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace platform {

// File attributes with their Windows values.
enum FileAttribute : uint32_t {
    kAttributeReadOnly = 0x01,
    kAttributeHidden = 0x02,
    kAttributeDirectory = 0x10,
    kAttributeArchive = 0x20,
    kAttributeNormal = 0x80,
    // FindFiles sets it on symbolic links, as Windows marks links and junctions.
    kAttributeReparsePoint = 0x400,
};
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// Every operation takes Windows-form paths and answers a Windows error code
// (0 on success). Read-only files refuse to be written, replaced or deleted
// (error 5) even for a user that Linux would let through, as on Windows.
uint32_t CreateFolder(std::string_view path);
uint32_t RemoveFolder(std::string_view path);
uint32_t DeleteFile(std::string_view path);
// The same for a path already mapped: exactly that entry, never another case of it.
uint32_t DeleteFile(const NativePath& path);
// Copies contents, permission bits and modification time. With failIfExists
// an existing target gives error 80; otherwise it is replaced unless read-only.
uint32_t CopyFile(std::string_view source, std::string_view target, bool failIfExists);
// The same with paths already mapped, for walks that map each folder once.
uint32_t CopyFile(const NativePath& source, const NativePath& target, bool failIfExists);
// Renames a file or folder; an existing target gives error 183. A file moved
// to another file system is copied and the original deleted.
uint32_t MoveFile(std::string_view source, std::string_view target);

// The attributes, or kInvalidFileAttributes with `error` set.
uint32_t GetFileAttributes(std::string_view path, uint32_t* error = nullptr);
// Only the read-only bit has an effect: it removes or restores write permission.
uint32_t SetFileAttributes(std::string_view path, uint32_t attributes);

uint32_t GetFileSize(std::string_view path, uint64_t& size);

struct DiskSpace {
    uint64_t freeBytesAvailable = 0;
    uint64_t totalBytes = 0;
    uint64_t totalFreeBytes = 0;
};
uint32_t GetDiskFreeSpace(std::string_view path, DiskSpace& space);

// An identifier of the volume that holds the path, as Windows gives a volume
// serial number: a card taken out of its reader and another one put in, or
// the bare folder a card was mounted on, give another identifier.
uint32_t GetVolumeId(std::string_view path, uint64_t& id);
uint32_t GetVolumeId(const NativePath& path, uint64_t& id);

// The running program's file name in Windows form.
std::string ModuleFileName();

struct FindData {
    std::string name;
    uint32_t attributes = 0;
    uint64_t size = 0;
    bool IsDirectory() const { return (attributes & kAttributeDirectory) != 0; }
};

// Lists the entries of a folder whose names match the wildcard of the last
// component ("E:\Maps\*.hdr"). Like FindFirstFile/FindNextFile, "." and ".."
// come first in every folder but a drive's root; the rest follow in name
// order, ignoring case. No match gives error 2, a missing folder error 3.
uint32_t FindFiles(std::string_view pattern, std::vector<FindData>& entries);

// Opens files with Windows rules: writing a read-only file is refused.
class File {
  public:
    enum class Mode {
        Read,          // existing file, reading
        CreateAlways,  // create or truncate, writing
        OpenExisting,  // existing file, reading and writing
        OpenAlways,    // create when missing, reading and writing, keep contents
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    uint32_t Open(std::string_view path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    // Reads up to `size` bytes; `done` is 0 at the end of the file.
    uint32_t Read(void* buffer, size_t size, size_t& done);
    // Writes everything or fails.
    uint32_t Write(const void* buffer, size_t size);
    uint32_t Seek(uint64_t offset);
    uint32_t Size(uint64_t& size) const;
    uint32_t Close();
    int NativeHandle() const { return fd_; }

  private:
    int fd_ = -1;
};

}  // namespace platform
