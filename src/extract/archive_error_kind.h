#pragma once

#include <string_view>

#include "extract/rar_headers.h"

// The log's error code (see ArchiveErrorCode) for a failure libarchive
// reports, chosen by its kind: out of memory, cancelled, a CRC or checksum
// mismatch, a file that cannot be opened; anything else (damaged data, a
// missing or cut volume, an unsupported feature, a password) is fatal.
int ArchiveCodeForLibarchiveError(int archiveErrno, std::string_view message);

// The code for a header reader status: a file that cannot be read cannot be
// opened; everything else about the headers is damaged data. Ok gives 0.
int ArchiveCodeForHeaderStatus(RarHeaderStatus status);
