#include "extract/extract_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/strings.h"
#include "app/wizard_state.h"
#include "extract/archive_error_kind.h"
#include "extract/archive_report.h"
#include "extract/ascii_text.h"
#include "extract/decompress_log.h"
#include "extract/decompress_session.h"
#include "extract/entry_path.h"
#include "extract/fast_crc32.h"
#include "extract/output_tree.h"
#include "extract/rar_headers.h"
#include "extract/thread_utf8_locale.h"
#include "extract/volume_set.h"
#include "install/card_space_check.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

// Bytes libarchive reads from a volume at a time. Small enough that a block is
// still in the processor's cache when it is checked and written: 1 MiB blocks
// made large files a third slower.
constexpr size_t kReadBlockSize = 64 * 1024;

struct ArchiveCloser {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveCloser>;

std::string FileNameOf(std::string_view path) {
    const size_t separator = path.find_last_of("\\/");
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

// An entry's stored path as the log names it.
std::string LoggedName(std::string_view storedName) {
    std::string name(storedName);
    for (char& c : name) {
        if (c == '/') {
            c = '\\';
        }
    }
    return name;
}

std::string Reason(int id, std::initializer_list<std::string_view> values) {
    return FillTemplate(LoadString(id), values);
}

bool IsDiskFull(uint32_t error) {
    return error == platform::kErrorDiskFull || error == platform::kErrorHandleDiskFull;
}

// What the entries unpack to, as their headers declare: the writing stops at
// these sizes, so a compression bomb is caught before its first byte.
uint64_t UnpackedTotal(const RarListing& listing) {
    uint64_t total = 0;
    for (const RarEntry& entry : listing.entries) {
        if (!entry.isDirectory) {
            total =
                entry.unpackedSize > UINT64_MAX - total ? UINT64_MAX : total + entry.unpackedSize;
        }
    }
    return total;
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string WithoutTrailingSlash(std::string name) {
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
        name.pop_back();
    }
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return name;
}

// A symbolic or hard link, a junction or a file copy: any entry that names
// another place instead of holding its own data, as either reader sees it.
bool IsLinkEntry(archive_entry* entry, const RarEntry& known) {
    return known.isLink || archive_entry_filetype(entry) == AE_IFLNK ||
           archive_entry_symlink(entry) != nullptr || archive_entry_hardlink(entry) != nullptr;
}

// Whether libarchive's entry and the header reader's entry of the same index
// describe the same thing. Names that are not plain ASCII may differ in how
// they were decoded, so only ASCII names are compared.
bool SameEntry(archive_entry* entry, const RarEntry& known) {
    if ((archive_entry_filetype(entry) == AE_IFDIR) != known.isDirectory) {
        return false;
    }
    if (!known.isDirectory && archive_entry_size_is_set(entry) &&
        static_cast<uint64_t>(archive_entry_size(entry)) != known.unpackedSize) {
        return false;
    }
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr) {
        return true;
    }
    const std::string theirs = WithoutTrailingSlash(name);
    const std::string ours = WithoutTrailingSlash(known.name);
    return !IsAscii(theirs) || !IsAscii(ours) || theirs == ours;
}

class ArchiveRun {
  public:
    ArchiveRun(DecompressSession& session, std::string_view destination)
        : session_(session),
          destination_(destination),
          cancel_(CurrentCancelEvent(session.state())) {
        if (destination_.empty() || (destination_.back() != '\\' && destination_.back() != '/')) {
            destination_ += '\\';
        }
    }

    ExtractOutcome Run(std::string_view archivePath);

  private:
    ExtractOutcome Fail(int code, std::string_view reason) {
        ReportArchiveError(session_, code, reason);
        return ExtractOutcome::Failed;
    }
    void NoteDiskFull(uint32_t error);
    ExtractOutcome FailWriting(std::string_view logged, uint32_t error);
    ExtractOutcome CheckRoom(const RarListing& listing);
    ExtractOutcome FailFromLibarchive(std::string_view subject);
    ExtractOutcome FailFromListing(const RarListing& listing);
    ExtractOutcome ExtractVolumes(size_t firstVolume, const RarListing& listing, size_t& index);
    ExtractOutcome ExtractEntry(archive_entry* entry, const RarEntry& known,
                                const std::vector<std::string>& components);
    ExtractOutcome WriteData(const std::string& nativePath, archive_entry* entry,
                             const RarEntry& known, const std::vector<std::string>& components);

    DecompressSession& session_;
    std::string destination_;
    platform::EventHandle cancel_;
    std::vector<std::string> volumes_;
    ArchiveReader reader_;
    OutputTree tree_;
};

void ArchiveRun::NoteDiskFull(uint32_t error) {
    if (IsDiskFull(error)) {
        session_.SetFailureBox(FillTemplate(LoadString(IDS_EXTRACT_DISK_FULL), {destination_}));
    }
}

ExtractOutcome ArchiveRun::FailWriting(std::string_view logged, uint32_t error) {
    NoteDiskFull(error);
    return Fail(kArchiveWrite,
                Reason(IDS_REASON_WRITE, {logged, platform::FormatMessageText(error)}));
}

ExtractOutcome ArchiveRun::CheckRoom(const RarListing& listing) {
    const uint64_t needed = UnpackedTotal(listing);
    platform::DiskSpace space;
    if (platform::GetDiskFreeSpace(destination_, space) != platform::kErrorSuccess ||
        space.freeBytesAvailable >= needed) {
        // A folder whose space cannot be read is left to the writes, whose
        // full-disk error is reported as such.
        return ExtractOutcome::Succeeded;
    }
    const std::string neededText = ByteSizeText(needed);
    const std::string freeText = ByteSizeText(space.freeBytesAvailable);
    session_.SetFailureBox(
        FillTemplate(LoadString(IDS_EXTRACT_NO_ROOM), {neededText, destination_, freeText}));
    return Fail(kArchiveWrite, Reason(IDS_REASON_NO_ROOM, {neededText, freeText}));
}

ExtractOutcome ArchiveRun::FailFromLibarchive(std::string_view subject) {
    const char* text = archive_error_string(reader_.get());
    const std::string message = text != nullptr ? text : "";
    const int code = ArchiveCodeForLibarchiveError(archive_errno(reader_.get()), message);
    const std::string lower = LowerAscii(message);
    if (code == kArchiveCrc) {
        return Fail(code, Reason(IDS_REASON_CRC, {subject}));
    }
    if (code != kArchiveFatal) {
        return Fail(code, std::string_view());
    }
    if (lower.find("encrypt") != std::string::npos ||
        lower.find("passphrase") != std::string::npos ||
        lower.find("password") != std::string::npos) {
        return Fail(code, Reason(IDS_REASON_PASSWORD, {subject}));
    }
    return Fail(code, Reason(IDS_REASON_DAMAGED, {subject}));
}

ExtractOutcome ArchiveRun::FailFromListing(const RarListing& listing) {
    const int code = ArchiveCodeForHeaderStatus(listing.status);
    const std::string volume =
        FileNameOf(volumes_[std::min(listing.failedVolume, volumes_.size() - 1)]);
    if (code != kArchiveFatal) {
        return Fail(code, std::string_view());
    }
    const int reason =
        listing.status == RarHeaderStatus::Encrypted ? IDS_REASON_PASSWORD : IDS_REASON_DAMAGED;
    return Fail(code, Reason(reason, {volume}));
}

ExtractOutcome ArchiveRun::ExtractVolumes(size_t firstVolume, const RarListing& listing,
                                          size_t& index) {
    const std::string archiveName = FileNameOf(volumes_[firstVolume]);
    reader_.reset(archive_read_new());
    if (!reader_) {
        return Fail(kArchiveMemory, std::string_view());
    }
    // Entry names come from our header reader, which reads RAR 4 names stored
    // without the Unicode flag as Big5. libarchive is left without a name
    // conversion, so that link targets reach us as the bytes stored.
    archive_read_support_format_rar(reader_.get());
    archive_read_support_format_rar5(reader_.get());
    std::vector<std::string> nativePaths;
    for (size_t i = firstVolume; i < volumes_.size(); ++i) {
        nativePaths.push_back(platform::ToNativePath(volumes_[i]).path);
    }
    std::vector<const char*> names;
    for (const std::string& path : nativePaths) {
        names.push_back(path.c_str());
    }
    names.push_back(nullptr);
    if (archive_read_open_filenames(reader_.get(), names.data(), kReadBlockSize) != ARCHIVE_OK) {
        return FailFromLibarchive(archiveName);
    }
    for (;;) {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(reader_.get(), &entry);
        if (result == ARCHIVE_EOF) {
            return ExtractOutcome::Succeeded;
        }
        if (result < ARCHIVE_WARN) {
            if (listing.status != RarHeaderStatus::Ok && index >= listing.entries.size()) {
                return FailFromListing(listing);
            }
            return FailFromLibarchive(archiveName);
        }
        if (index >= listing.entries.size()) {
            return listing.status != RarHeaderStatus::Ok
                       ? FailFromListing(listing)
                       : Fail(kArchiveFatal, Reason(IDS_REASON_DAMAGED, {archiveName}));
        }
        const RarEntry& known = listing.entries[index++];
        // A memory card holds no links and no update needs one. A link made
        // here could lead a later entry, or the copy onto the card, anywhere:
        // checked one by one, a chain of them can climb out of the image.
        if (IsLinkEntry(entry, known)) {
            return Fail(kArchiveFatal, Reason(IDS_REASON_UNSAFE_PATH, {LoggedName(known.name)}));
        }
        if (!SameEntry(entry, known)) {
            return Fail(kArchiveFatal, Reason(IDS_REASON_DAMAGED, {LoggedName(known.name)}));
        }
        const auto components = SafeEntryComponents(known.name);
        if (!components) {
            return Fail(kArchiveFatal, Reason(IDS_REASON_UNSAFE_PATH, {LoggedName(known.name)}));
        }
        const ExtractOutcome outcome = ExtractEntry(entry, known, *components);
        if (outcome != ExtractOutcome::Succeeded) {
            return outcome;
        }
    }
}

ExtractOutcome ArchiveRun::Run(std::string_view archivePath) {
    session_.SetLogIsToday(ReadLogDate(session_.state()));

    RarArchiveInfo info;
    const RarHeaderStatus status = ReadRarArchiveInfo(archivePath, info);
    // An archive that cannot be opened, or a file that is no archive, ends
    // the call before any entry, without a log line.
    if (status == RarHeaderStatus::OpenFailed || status == RarHeaderStatus::NotRar) {
        return ExtractOutcome::Failed;
    }
    volumes_ = info.isVolume && status == RarHeaderStatus::Ok
                   ? FindVolumeFiles(archivePath, info.newNumbering)
                   : std::vector<std::string>{std::string(archivePath)};
    if (status != RarHeaderStatus::Ok) {
        RarListing failed;
        failed.status = status;
        return FailFromListing(failed);
    }
    if (info.isVolume && !CheckVolumeSetSizes(volumes_)) {
        return Fail(kArchiveVolumeCheck, std::string_view());
    }

    // The header reader gives every entry's CRC-32, which libarchive does not
    // check for stored data.
    const RarListing listing = ReadRarEntries(volumes_);

    if (const uint32_t error = tree_.Open(destination_); error != platform::kErrorSuccess) {
        return Fail(kArchiveCreate,
                    Reason(IDS_REASON_CREATE, {ShownPath(session_, destination_),
                                               platform::FormatMessageText(error)}));
    }

    if (const ExtractOutcome room = CheckRoom(listing); room != ExtractOutcome::Succeeded) {
        return room;
    }

    ThreadUtf8Locale utf8;
    size_t index = 0;
    size_t firstVolume = 0;
    for (;;) {
        if (const ExtractOutcome outcome = ExtractVolumes(firstVolume, listing, index);
            outcome != ExtractOutcome::Succeeded) {
            return outcome;
        }
        // libarchive ends a RAR 4 set at the end block of a volume that ends
        // between two entries. When the headers say that the next entry
        // starts in a later volume, go on from there.
        if (index == 0 || index >= listing.entries.size() ||
            listing.entries[index].firstVolume <= listing.entries[index - 1].lastVolume ||
            listing.entries[index].firstVolume <= firstVolume) {
            break;
        }
        firstVolume = listing.entries[index].firstVolume;
    }
    // libarchive ended, but the headers may say that entries or volumes are
    // missing: the set is incomplete.
    if (listing.status != RarHeaderStatus::Ok) {
        return FailFromListing(listing);
    }
    if (index != listing.entries.size()) {
        return Fail(kArchiveFatal, Reason(IDS_REASON_DAMAGED, {FileNameOf(archivePath)}));
    }
    // An archive without entries extracts nothing, which counts as a failure
    // without a log line.
    return index == 0 ? ExtractOutcome::Failed : ExtractOutcome::Succeeded;
}

ExtractOutcome ArchiveRun::ExtractEntry(archive_entry* entry, const RarEntry& known,
                                        const std::vector<std::string>& components) {
    const std::string logged = LoggedName(known.name);
    if (known.isDirectory) {
        const OutputTree::Place place = tree_.MakeFolders(components);
        if (place.status == OutputTree::Status::ThroughLink) {
            return Fail(kArchiveFatal, Reason(IDS_REASON_UNSAFE_PATH, {logged}));
        }
        if (place.status == OutputTree::Status::Failed) {
            return Fail(kArchiveCreate, Reason(IDS_REASON_CREATE,
                                               {logged, platform::FormatMessageText(place.error)}));
        }
        return ExtractOutcome::Succeeded;
    }

    // Everything that refuses the entry comes before its log line, so that a
    // line always stands for a file that is written.
    const OutputTree::Place place = tree_.PlaceEntry(components);
    if (place.status == OutputTree::Status::ThroughLink) {
        return Fail(kArchiveFatal, Reason(IDS_REASON_UNSAFE_PATH, {logged}));
    }
    if (place.status == OutputTree::Status::Failed) {
        NoteDiskFull(place.error);
        return Fail(kArchiveCreate,
                    Reason(IDS_REASON_CREATE, {logged, platform::FormatMessageText(place.error)}));
    }
    if (known.isEncrypted || archive_entry_is_data_encrypted(entry) > 0) {
        return Fail(kArchiveFatal, Reason(IDS_REASON_PASSWORD, {logged}));
    }

    const std::string outputPath = destination_ + JoinWindowsComponents(components);
    if (ReportArchiveEntry(session_, outputPath, true, std::nullopt, cancel_) ==
        EntryReport::Cancelled) {
        return ExtractOutcome::Cancelled;
    }
    return WriteData(place.nativePath, entry, known, components);
}

ExtractOutcome ArchiveRun::WriteData(const std::string& nativePath, archive_entry* entry,
                                     const RarEntry& known,
                                     const std::vector<std::string>& components) {
    const std::string logged = LoggedName(known.name);
    OutputFile file;
    if (const uint32_t error = file.Create(nativePath); error != platform::kErrorSuccess) {
        NoteDiskFull(error);
        return Fail(kArchiveCreate,
                    Reason(IDS_REASON_CREATE, {logged, platform::FormatMessageText(error)}));
    }
    tree_.Added(components, nativePath);
    uint32_t crc = 0;
    uint64_t position = 0;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(reader_.get(), &block, &size, &offset);
        if (result == ARCHIVE_EOF) {
            break;
        }
        if (result != ARCHIVE_OK || offset < 0 || static_cast<uint64_t>(offset) != position) {
            file.Discard();
            return result != ARCHIVE_OK ? FailFromLibarchive(logged)
                                        : Fail(kArchiveFatal, Reason(IDS_REASON_DAMAGED, {logged}));
        }
        // More data than the header declares would outgrow the space check.
        if (size > known.unpackedSize - position) {
            file.Discard();
            return Fail(kArchiveFatal, Reason(IDS_REASON_DAMAGED, {logged}));
        }
        crc = FastCrc32Update(crc, block, size);
        if (const uint32_t error = file.Write(block, size); error != platform::kErrorSuccess) {
            file.Discard();
            return FailWriting(logged, error);
        }
        position += size;
    }
    if (position != known.unpackedSize) {
        file.Discard();
        return Fail(kArchiveFatal, Reason(IDS_REASON_DAMAGED, {logged}));
    }
    if (known.hasCrc && !known.isEncrypted && crc != known.crc32) {
        file.Discard();
        return Fail(kArchiveCrc, Reason(IDS_REASON_CRC, {logged}));
    }
    const bool hasTime = archive_entry_mtime_is_set(entry) != 0;
    const uint32_t error =
        file.Finish(hasTime, archive_entry_mtime(entry), archive_entry_mtime_nsec(entry));
    if (error != platform::kErrorSuccess) {
        file.Discard();
        return FailWriting(logged, error);
    }
    return ExtractOutcome::Succeeded;
}

}  // namespace

ExtractOutcome ExtractArchiveTo(DecompressSession& session, std::string_view destination,
                                std::string_view archivePath) {
    ArchiveRun run(session, destination);
    return run.Run(archivePath);
}
