// quorva-cli extract: the page's log text, then "ok" or "failed", and the exit status.
// DESTDIR is the extraction root and there is no card-image folder, so the
// shown paths are relative to DESTDIR.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "extract_test_support.h"
#include "support/run_command.h"
#include "support/test_folder.h"

namespace {

using extracttest::FileEntry;
using extracttest::ReadAll;

// The program, archive and destination are each wrapped in single quotes, so a path with spaces
// reaches the program as one argument. RunCommand hands back the captured standard output and the
// exit code.
CommandResult Extract(const std::string& archive, const std::string& destination) {
    return RunCommand(std::string("'") + QUORVA_CLI_PATH + "' extract '" + archive + "' '" +
                      destination + "'");
}

TEST(ExtractCommand, PrintsTheLogThenOkAndWritesTheFiles) {
    TestFolder folder;
    rarfixture::Rar4Options options;
    options.volumeSize = 4096;
    const std::string data = extracttest::RandomBytes(10000, 31);
    const auto volumes = extracttest::WriteArchive(
        folder.path() + "/in/set.rar", {FileEntry("Maps/a.key", data), FileEntry("b.txt", "b")},
        options);
    // With 4096-byte volumes, the 10000-byte file spreads over several volumes. Extraction is
    // started from the first one.
    const CommandResult result = Extract(volumes.front(), folder.path() + "/out");
    // Log lines end in CRLF and use backslashes even on Linux, while the final status line ends in
    // a plain LF.
    EXPECT_EQ(result.output, "解壓縮 Maps\\a.key\r\n解壓縮 b.txt\r\nok\n");
    EXPECT_EQ(result.exitCode, 0);
    // The folder stored in the entry name is recreated under the destination.
    EXPECT_EQ(ReadAll(folder.path() + "/out/Maps/a.key"), data);
}

TEST(ExtractCommand, PrintsTheErrorLineThenFailed) {
    TestFolder folder;
    rarfixture::Rar4Options options;
    options.badCrcEntry = "a.txt";
    const auto volumes =
        extracttest::WriteArchive(folder.path() + "/bad.rar", {FileEntry("a.txt", "a")}, options);
    const CommandResult result = Extract(volumes.front(), folder.path() + "/out");
    EXPECT_EQ(result.output,
              "解壓縮 a.txt\r\n\r\n!!!!!!!\r\n錯誤代碼:3L - CRC_ERROR\r\n"
              "錯誤原因:a.txt 的資料未通過 CRC 檢查，檔案已刪除\r\n解壓縮中止\r\nfailed\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST(ExtractCommand, MissingArchivePrintsOnlyFailed) {
    TestFolder folder;
    const CommandResult result = Extract(folder.path() + "/none.rar", folder.path() + "/out");
    EXPECT_EQ(result.output, "failed\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST(ExtractCommand, WrongArgumentsExitWithTwo) {
    // One argument instead of two. Standard error is discarded, so only standard output, which
    // stays empty, is compared.
    const CommandResult result =
        RunCommand(std::string("'") + QUORVA_CLI_PATH + "' extract only-one 2>/dev/null");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.exitCode, 2);
}

}  // namespace
