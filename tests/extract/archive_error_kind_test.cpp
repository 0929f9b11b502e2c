// libarchive's failures and the header reader's statuses on the log's code table.
#include "extract/archive_error_kind.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "extract/archive_report.h"
#include "support/named_case.h"

namespace {

// libarchive's own error numbers for damaged data and other failures (kept
// in its private headers).
constexpr int kFileFormat = EILSEQ;
// Cases below pair kMisc and kFileFormat each with different messages and expect different codes,
// so for these two numbers the mapping has to read the message text as well as the number.
constexpr int kMisc = -1;

// One libarchive failure as the mapping receives it, the error number and the error string, with
// the log code it must yield; the NamedCase part names the generated test.
struct LibarchiveCase : NamedCase {
    int archiveErrno;
    const char* message;
    int code;
};

class LibarchiveErrorCodeTest : public ::testing::TestWithParam<LibarchiveCase> {};

TEST_P(LibarchiveErrorCodeTest, MapsTheFailureByItsKind) {
    EXPECT_EQ(ArchiveCodeForLibarchiveError(GetParam().archiveErrno, GetParam().message),
              GetParam().code);
}

// ENOMEM gives the memory code and ECANCELED the user break even with an empty message. Both a
// missing volume file (ENOENT) and a denied one (EACCES) are open errors. A CRC or checksum
// message is a CRC error under either number, and every other damaged-data or unsupported-feature
// message is fatal.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibarchiveErrorCodeTest,
    ::testing::Values(
        LibarchiveCase{"OutOfMemory", ENOMEM, "Couldn't allocate memory", kArchiveMemory},
        LibarchiveCase{"Cancelled", ECANCELED, "", kArchiveUserBreak},
        LibarchiveCase{"FileCrc", kMisc, "File CRC error", kArchiveCrc},
        LibarchiveCase{"Checksum", kFileFormat, "Checksum error in data", kArchiveCrc},
        LibarchiveCase{"CannotOpen", ENOENT, "Failed to open 'x.part2.rar'", kArchiveOpen},
        LibarchiveCase{"NoPermission", EACCES, "Failed to open 'x.rar'", kArchiveOpen},
        LibarchiveCase{"Truncated", kFileFormat, "Truncated RAR file data", kArchiveFatal},
        LibarchiveCase{"BadData", kMisc, "Invalid PPMd sequence", kArchiveFatal},
        LibarchiveCase{"Password", kMisc, "Encryption is not supported", kArchiveFatal},
        LibarchiveCase{"Unsupported", kFileFormat, "Unsupported compression method",
                       kArchiveFatal}),
    CaseName());

// No name field here, so gtest numbers these cases; the status name is printed with a failure
// instead.
struct StatusCase {
    RarHeaderStatus status;
    int code;
};

class HeaderStatusCodeTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(HeaderStatusCodeTest, OnlyAnUnreadableFileIsAnOpenError) {
    EXPECT_EQ(ArchiveCodeForHeaderStatus(GetParam().status), GetParam().code)
        << RarHeaderStatusName(GetParam().status);
}

// Only OpenFailed becomes an open error. A MissingVolume from the header reader is fatal, while
// libarchive's ENOENT for a volume file above maps to an open error.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderStatusCodeTest,
                         ::testing::Values(StatusCase{RarHeaderStatus::Ok, kArchiveOk},
                                           StatusCase{RarHeaderStatus::OpenFailed, kArchiveOpen},
                                           StatusCase{RarHeaderStatus::NotRar, kArchiveFatal},
                                           StatusCase{RarHeaderStatus::Truncated, kArchiveFatal},
                                           StatusCase{RarHeaderStatus::Corrupt, kArchiveFatal},
                                           StatusCase{RarHeaderStatus::Encrypted, kArchiveFatal},
                                           StatusCase{RarHeaderStatus::BrokenSet, kArchiveFatal},
                                           StatusCase{RarHeaderStatus::MissingVolume,
                                                      kArchiveFatal}));

}  // namespace
