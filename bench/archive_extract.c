/* archive_extract: extracts one archive, or one RAR volume set given as its
 * volumes in order, into a folder with libarchive, the way bsdtar would if it
 * could open a volume set. The baseline of bench/whole_update_bench.sh.
 * Usage: archive_extract DESTDIR ARCHIVE [NEXT-VOLUME...]
 * Exit status: 0 extracted, 1 failed, 2 wrong arguments. */
#include <archive.h>
#include <archive_entry.h>
#include <stdio.h>
#include <unistd.h>

static int fail(struct archive* a, const char* what) {
    fprintf(stderr, "archive_extract: %s: %s\n", what, archive_error_string(a));
    return 1;
}

/* Copies the entry's data blocks to the disk writer, holes and all. */
static int copy_data(struct archive* in, struct archive* out) {
    const void* block;
    size_t size;
    la_int64_t offset;
    for (;;) {
        int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF) {
            return ARCHIVE_OK;
        }
        if (r != ARCHIVE_OK) {
            fail(in, "read");
            return r;
        }
        if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK) {
            fail(out, "write");
            return ARCHIVE_FATAL;
        }
    }
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: archive_extract DESTDIR ARCHIVE [NEXT-VOLUME...]\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        perror(argv[1]);
        return 1;
    }
    struct archive* in = archive_read_new();
    archive_read_support_format_all(in);
    archive_read_support_filter_all(in);
    /* archive_read_open_filenames wants a NULL-terminated list: argv has one. */
    if (archive_read_open_filenames(in, (const char**)&argv[2], 1 << 20) != ARCHIVE_OK) {
        return fail(in, argv[2]);
    }
    struct archive* out = archive_write_disk_new();
    archive_write_disk_set_options(out, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                            ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    archive_write_disk_set_standard_lookup(out);
    int status = 0;
    struct archive_entry* entry;
    for (;;) {
        int r = archive_read_next_header(in, &entry);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            status = fail(in, "header");
            break;
        }
        if (archive_write_header(out, entry) != ARCHIVE_OK) {
            status = fail(out, archive_entry_pathname(entry));
            break;
        }
        if (archive_entry_size(entry) > 0 && copy_data(in, out) != ARCHIVE_OK) {
            status = 1;
            break;
        }
        if (archive_write_finish_entry(out) != ARCHIVE_OK) {
            status = fail(out, archive_entry_pathname(entry));
            break;
        }
    }
    archive_read_free(in);
    if (archive_write_close(out) != ARCHIVE_OK) {
        status = fail(out, "close");
    }
    archive_write_free(out);
    return status;
}
