/*
 * Tests the mapping from errno values to Windows error codes and the Chinese message texts for
 * those codes. Each mapping row is one parameterized case. The text tests check that common codes
 * get distinct single-line texts with CJK characters, pin two of those texts exactly, and check
 * that unknown codes quote their number.
 */
#include "platform/win_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <set>
#include <string>

namespace {

struct ErrnoCase {
    int err;
    uint32_t code;
};

// Lets gtest print a case by its errno number rather than as raw bytes.
void PrintTo(const ErrnoCase& c, std::ostream* out) {
    *out << "errno " << c.err;
}

class ErrnoMapping : public testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMapping, GivesTheWindowsCodeOfTheSameFailure) {
    EXPECT_EQ(platform::ErrorFromErrno(GetParam().err), GetParam().code)
        << "errno " << GetParam().err;
}

using namespace platform;

// Several errno values share one code, e.g. EACCES, EPERM and EISDIR all give access denied, and
// ENOSPC and EDQUOT both give disk full; 0 gives success.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrnoMapping,
    testing::Values(
        ErrnoCase{0, kErrorSuccess}, ErrnoCase{ENOENT, kErrorFileNotFound},
        ErrnoCase{ENOTDIR, kErrorPathNotFound}, ErrnoCase{EACCES, kErrorAccessDenied},
        ErrnoCase{EPERM, kErrorAccessDenied}, ErrnoCase{EISDIR, kErrorAccessDenied},
        ErrnoCase{EROFS, kErrorWriteProtect}, ErrnoCase{EEXIST, kErrorAlreadyExists},
        ErrnoCase{ENOTEMPTY, kErrorDirNotEmpty}, ErrnoCase{ENOSPC, kErrorDiskFull},
        ErrnoCase{EDQUOT, kErrorDiskFull}, ErrnoCase{EBUSY, kErrorSharingViolation},
        ErrnoCase{ETXTBSY, kErrorSharingViolation}, ErrnoCase{EXDEV, kErrorNotSameDevice},
        ErrnoCase{ENAMETOOLONG, kErrorFilenameTooLong}, ErrnoCase{ENOMEM, kErrorNotEnoughMemory},
        ErrnoCase{EMFILE, kErrorTooManyOpenFiles}, ErrnoCase{EBADF, kErrorInvalidHandle},
        ErrnoCase{EINVAL, kErrorInvalidParameter}, ErrnoCase{EIO, kErrorIoDevice},
        ErrnoCase{ENOMEDIUM, kErrorNotReady}, ErrnoCase{ENXIO, kErrorNotReady},
        ErrnoCase{ELOOP, kErrorCantResolveFilename}, ErrnoCase{ECANCELED, kErrorOperationAborted},
        ErrnoCase{EHOSTUNREACH, kErrorInvalidFunction}));

// True when the text holds at least one CJK ideograph (U+4E00..U+9FFF).
bool HasChinese(const std::string& text) {
    // An ideograph in U+4E00..U+9FFF takes three UTF-8 bytes, a lead byte from 0xE4 to 0xE9 and
    // two continuation bytes of the form 10xxxxxx; the bound i + 2 < size keeps all three inside
    // the text.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xE4 && lead <= 0xE9 &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80) {
            return true;
        }
    }
    return false;
}

TEST(ErrorTexts, CommonCodesHaveTheirOwnChineseText) {
    std::set<std::string> seen;
    for (uint32_t code : {kErrorFileNotFound, kErrorPathNotFound, kErrorAccessDenied,
                          kErrorWriteProtect, kErrorNotReady, kErrorSharingViolation,
                          kErrorFileExists, kErrorDiskFull, kErrorDirNotEmpty, kErrorAlreadyExists,
                          kErrorNotSameDevice, kErrorIoDevice, kErrorInvalidName}) {
        const std::string text = FormatMessageText(code);
        EXPECT_TRUE(HasChinese(text)) << code << ": " << text;
        EXPECT_TRUE(text.find('\n') == std::string::npos && text.find('\r') == std::string::npos)
            << code;
        // No two common codes may share a text, so none of them may fall back to one generic
        // message.
        EXPECT_TRUE(seen.insert(text).second) << "text of " << code << " repeats another";
    }
    EXPECT_EQ(FormatMessageText(kErrorWriteProtect), "媒體是防寫的。");
    EXPECT_EQ(FormatMessageText(kErrorDiskFull), "磁碟空間不足。");
}

TEST(ErrorTexts, UnknownCodeNamesItsNumber) {
    // 4294967295 is the largest uint32_t, so the text must show it unsigned and not as -1.
    for (uint32_t code : {12345u, 4294967295u}) {
        const std::string text = FormatMessageText(code);
        EXPECT_NE(text.find(std::to_string(code)), std::string::npos) << text;
        EXPECT_TRUE(HasChinese(text)) << text;
    }
}

}  // namespace
