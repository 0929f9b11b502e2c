/*
 * Opens one archive, or a volume set given as its volumes in order, through libarchive and reads
 * every entry's header and data into memory. Each entry records whether its data ran to the end
 * and any libarchive message; the listing stops at the end of the archive or at the first status
 * worse than a warning. A ThreadUtf8Locale is held for the whole call, and names are taken with
 * archive_entry_pathname_utf8.
 */
#include "libarchive_readback.h"

#include <archive.h>
#include <archive_entry.h>
#include <memory>

#include "extract/thread_utf8_locale.h"

namespace rarfixture {
namespace {

struct ArchiveCloser {
    // archive_read_free also closes the reader, so no separate close is needed.
    void operator()(archive* reader) const { archive_read_free(reader); }
};

std::string ErrorText(archive* reader) {
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : "unknown libarchive error";
}

}  // namespace

ReadBackResult ReadBackWithLibarchive(const std::vector<std::string>& linuxPaths,
                                      const std::string& nameCharset) {
    ThreadUtf8Locale utf8;
    ReadBackResult result;
    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    // The option is set before opening; a failure returns with opened still false.
    if (!nameCharset.empty() && archive_read_set_format_option(reader.get(), "rar", "hdrcharset",
                                                               nameCharset.c_str()) != ARCHIVE_OK) {
        result.error = ErrorText(reader.get());
        return result;
    }
    std::vector<const char*> names;
    for (const std::string& path : linuxPaths) {
        names.push_back(path.c_str());
    }
    // archive_read_open_filenames needs a null-terminated list; the c_str pointers stay valid as
    // linuxPaths outlives the call.
    names.push_back(nullptr);
    if (archive_read_open_filenames(reader.get(), names.data(), 64 * 1024) != ARCHIVE_OK) {
        result.error = ErrorText(reader.get());
        return result;
    }
    result.opened = true;
    archive_entry* header = nullptr;
    int status = ARCHIVE_OK;
    // A warning still delivers a header, so the entry is kept with the message attached.
    while ((status = archive_read_next_header(reader.get(), &header)) == ARCHIVE_OK ||
           status == ARCHIVE_WARN) {
        ReadBackEntry entry;
        const char* name = archive_entry_pathname_utf8(header);
        entry.name = name != nullptr ? name : "";
        if (status == ARCHIVE_WARN) {
            entry.error = ErrorText(reader.get());
        }
        entry.isDirectory = archive_entry_filetype(header) == AE_IFDIR;
        entry.isLink = archive_entry_filetype(header) == AE_IFLNK;
        entry.size = archive_entry_size(header);
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int dataStatus = ARCHIVE_OK;
        // Blocks are appended in the order read; the offset is not used.
        while ((dataStatus = archive_read_data_block(reader.get(), &block, &size, &offset)) ==
               ARCHIVE_OK) {
            entry.data.append(static_cast<const char*>(block), size);
        }
        // Only ARCHIVE_EOF counts as complete; a data failure replaces any warning kept from the
        // header.
        entry.dataComplete = dataStatus == ARCHIVE_EOF;
        if (!entry.dataComplete) {
            entry.error = ErrorText(reader.get());
        }
        result.entries.push_back(std::move(entry));
    }
    // A status other than EOF ends the listing early, and its message becomes the result's error.
    result.endedCleanly = status == ARCHIVE_EOF;
    if (!result.endedCleanly && result.error.empty()) {
        result.error = ErrorText(reader.get());
    }
    return result;
}

}  // namespace rarfixture
