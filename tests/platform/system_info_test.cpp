/*
 * Tests the platform layer's system queries: local time fields and their time zone, the tick
 * counter, GUID text, known folder paths and the module file name. The known folder and module
 * tests expect paths in drive-letter form, with Z: for a plain host path or a drive mapped by
 * ScopedDrive when that drive holds the path. TZ, HOME and the XDG variables are changed only
 * through ScopedEnvironment objects that live for one test or one block.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <set>
#include <string>

#include "platform/events.h"
#include "platform/file_system.h"
#include "platform/guid.h"
#include "platform/known_folders.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "support/named_case.h"
#include "support/scoped_drive.h"
#include "support/scoped_environment.h"
#include "support/test_folder.h"

namespace {

TEST(LocalTime, FieldsAreInRangeAndTheWeekdayMatchesTheDate) {
    const platform::SystemTime now = platform::GetLocalTime();
    // The lower bound 2020 rejects a zero or badly offset year; wSecond may reach 60 to allow a
    // leap second.
    EXPECT_GE(now.wYear, 2020);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_GE(now.wDay, 1);
    EXPECT_LE(now.wDay, 31);
    EXPECT_LE(now.wHour, 23);
    EXPECT_LE(now.wMinute, 59);
    EXPECT_LE(now.wSecond, 60);
    EXPECT_LE(now.wMilliseconds, 999);

    using namespace std::chrono;
    // Rebuilding the date with std::chrono checks that the day exists in its month (31 April fails
    // ok()); c_encoding numbers Sunday as 0, which is how wDayOfWeek must count for the two to
    // match.
    const year_month_day date{year{now.wYear}, month{now.wMonth}, day{now.wDay}};
    ASSERT_TRUE(date.ok());
    EXPECT_EQ(weekday{sys_days{date}}.c_encoding(), now.wDayOfWeek);
}

// The local time in the zone given by a POSIX TZ text.
platform::SystemTime LocalTimeIn(const char* zone) {
    // The C library reads TZ only on tzset, so it is called inside the scope to take the new zone
    // and again after the variable is restored so later calls use the original zone.
    platform::SystemTime result;
    {
        const ScopedEnvironment tz("TZ", zone);
        tzset();
        result = platform::GetLocalTime();
    }
    tzset();
    return result;
}

TEST(LocalTime, FollowsTheTimeZone) {
    // "CST-8" is UTC+8 without daylight saving time, as in Taipei.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const platform::SystemTime before = LocalTimeIn("UTC0");
        const platform::SystemTime taipei = LocalTimeIn("CST-8");
        const platform::SystemTime after = LocalTimeIn("UTC0");
        if (before.wHour != after.wHour) {
            continue;  // the hour turned between the reads; look again
        }
        // For example, a UTC reading of hour 20 must read as (20 + 8) % 24 = 4 in the CST-8 zone.
        EXPECT_EQ((before.wHour + 8) % 24, taipei.wHour);
        return;
    }
    FAIL() << "the hour kept turning";
}

TEST(TickCount, GoesForwardAcrossAWait) {
    // A manual-reset event that nothing ever sets, so Wait(30) times out and returns false after
    // about 30 ms.
    platform::Event never(platform::Event::ResetMode::Manual);
    const uint32_t first = platform::GetTickCount();
    EXPECT_FALSE(never.Wait(30));
    const uint32_t second = platform::GetTickCount();
    // Unsigned difference, so a wrap of the counter still counts forwards.
    EXPECT_GE(second - first, 29u);
    // The lower bound of 29 allows a millisecond of rounding; the upper bound of 60 seconds
    // catches a counter that jumped or counts in the wrong units.
    EXPECT_LT(second - first, 60000u);
}

// "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}": upper-case hexadecimal digits,
// version 4 and variant bits 10 (Y is 8, 9, A or B).
bool HasRegistryForm(const std::string& guid) {
    // '#' stands for any upper-case hex digit and 'Y' for the variant digit; every other character
    // must match exactly, so a valid text has exactly 38 characters.
    const std::string shape = "{########-####-4###-Y###-############}";
    if (guid.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = guid[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        const bool ok = shape[i] == '#'   ? hex
                        : shape[i] == 'Y' ? (c == '8' || c == '9' || c == 'A' || c == 'B')
                                          : c == shape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

TEST(Guids, HaveRegistryFormAndDiffer) {
    // Each wrong sample breaks one rule: lower-case digits, no braces, and version digit 3 instead
    // of 4.
    for (const char* wrong :
         {"{f5942734-76df-411d-b9b7-1e1c9f2e3410}", "F5942734-76DF-411D-B9B7-1E1C9F2E3410",
          "{F5942734-76DF-311D-B9B7-1E1C9F2E3410}"}) {
        EXPECT_FALSE(HasRegistryForm(wrong)) << wrong;
    }
    std::set<std::string> seen;
    // All 200 fresh GUIDs must have the form, and the set catches any two that are equal.
    for (int i = 0; i < 200; ++i) {
        const std::string guid = platform::NewGuidText();
        ASSERT_EQ(guid.size(), 38u) << guid;
        EXPECT_TRUE(HasRegistryForm(guid)) << guid;
        EXPECT_TRUE(seen.insert(guid).second) << "repeated " << guid;
    }
}

// variable is the XDG variable that sets the folder; underHome is the path below HOME expected
// when that variable is unset, empty or relative.
struct KnownFolderCase : NamedCase {
    platform::KnownFolder folder;
    const char* variable;
    const char* underHome;
};

class KnownFolders : public testing::TestWithParam<KnownFolderCase> {
  protected:
    // The Windows form of a folder below the test folder, on Z:.
    std::string OnZ(const std::string& relative) const {
        std::string result = "Z:";
        // For example, a test folder "/tmp/x" with relative "/xdg" becomes "Z:\tmp\x\xdg".
        for (char c : folder_.path() + relative) {
            result += (c == '/') ? '\\' : c;
        }
        return result;
    }

    TestFolder folder_;
};

TEST_P(KnownFolders, HonourTheXdgVariable) {
    const KnownFolderCase& c = GetParam();
    // The variable carries a trailing slash but the expected path has none, so KnownFolderPath
    // must drop it.
    const ScopedEnvironment variable(c.variable, folder_.path() + "/xdg/");
    EXPECT_EQ(platform::KnownFolderPath(c.folder), OnZ("/xdg"));
}

TEST_P(KnownFolders, FallBackToTheHomeFolder) {
    const KnownFolderCase& c = GetParam();
    const ScopedEnvironment home("HOME", folder_.path() + "/home");
    // Unset, relative and empty values all count as absent, so each one must fall back to HOME
    // plus the default subfolder.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("relative/ignored"),
          std::optional<std::string>("")}) {
        const ScopedEnvironment variable(c.variable, value);
        EXPECT_EQ(platform::KnownFolderPath(c.folder), OnZ("/home" + std::string(c.underHome)))
            << value.value_or("(unset)");
    }
}

TEST_P(KnownFolders, UseTheDriveThatHoldsThem) {
    const KnownFolderCase& c = GetParam();
    // With H: mapped to the test folder, the path must be given on H: rather than Z:, and the
    // doubled slash must collapse to one backslash.
    const ScopedDrive drive('H', folder_.path());
    const ScopedEnvironment variable(c.variable, folder_.path() + "/profile//data");
    EXPECT_EQ(platform::KnownFolderPath(c.folder), "H:\\profile\\data");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, KnownFolders,
    testing::Values(KnownFolderCase{"LocalAppData", platform::KnownFolder::LocalAppData,
                                    "XDG_DATA_HOME", "/.local/share"},
                    KnownFolderCase{"RoamingAppData", platform::KnownFolder::RoamingAppData,
                                    "XDG_CONFIG_HOME", "/.config"}),
    CaseName());

TEST(KnownFolders, CommonAppDataIsVarLib) {
    // CommonAppData is not set through any variable here; the expected value is /var/lib in Z:
    // form.
    EXPECT_EQ(platform::KnownFolderPath(platform::KnownFolder::CommonAppData), "Z:\\var\\lib");
}

TEST(ModuleFile, IsThisProgramInWindowsForm) {
    const std::string name = platform::ModuleFileName();
    ASSERT_GE(name.size(), 3u);
    EXPECT_TRUE(name[0] >= 'A' && name[0] <= 'Z') << name;
    EXPECT_EQ(name.substr(1, 2), ":\\") << name;
    // The test binary must be named platform_tests, and its name must use backslashes only.
    const std::string suffix = "\\platform_tests";
    ASSERT_GT(name.size(), suffix.size());
    EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix) << name;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;

    char buffer[4096];
    // readlink writes no terminator, so the returned length bounds the string; one byte of the
    // buffer is kept unused.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(length, 0);
    // Converting the Windows name back must give the path the kernel reports for this process, and
    // the file must be found by its Windows name.
    EXPECT_EQ(platform::ToNativePath(name).path, std::string(buffer, static_cast<size_t>(length)));
    EXPECT_NE(platform::GetFileAttributes(name), platform::kInvalidFileAttributes);
}

}  // namespace
