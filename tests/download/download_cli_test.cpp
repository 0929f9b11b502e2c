/*
 * Runs the command-line tool's download command as a child process against a local update service
 * and checks its exit code, printed lines and files. The parameterized cases download two RAR
 * parts with either the service's listed digests or a digest that matches neither. Separate tests
 * cover refused argument sets and resuming a cut transfer, both in a later run and within the same
 * run. Those checks read the service's per-file statistics.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "download/download_texts.h"
#include "download_test_support.h"
#include "support/named_case.h"
#include "support/run_command.h"

namespace {

CommandResult RunCli(const std::string& arguments) {
    // The arguments are appended unquoted, so a test can pass several uri=digest words at once.
    return RunCommand(std::string(QUORVA_CLI_PATH) + " download " + arguments);
}

// A text as the command prints it: line ends shown as "\n".
std::string OneLine(std::string text) {
    // Each newline becomes a backslash followed by n, and the next search starts two characters
    // later, past the inserted pair. For example, "a\nb" becomes "a\\nb".
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.replace(at, 1, "\\n");
    }
    return text;
}

enum class DigestChoice { Listed, Wrong };

struct CliCase : NamedCase {
    DigestChoice digests;
    int exitCode;
    std::vector<std::string> lines;  // lines the output must hold
    std::vector<std::string> absent;
};

class DownloadCliTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(DownloadCliTest, PrintsWhatThePageWouldShowAndExitsWithTheResult) {
    const CliCase& c = GetParam();
    // Two parts of 30000 and 9000 bytes, whose different seeds give different bodies.
    DownloadScene scene({{"m.part1.rar", RarBody(30000, 21)}, {"m.part2.rar", RarBody(9000, 22)}});
    UpdateServiceProcess service(scene.catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    std::string arguments = "--dest " + scene.appFolder();
    for (const UpdateRecord& record : scene.ListedFiles(service)) {
        // The Wrong choice sends forty 'a' characters for every file, a digest the test expects no
        // file to match.
        arguments += " " + record.uri + "=" +
                     (c.digests == DigestChoice::Listed ? record.hash : std::string(40, 'a'));
    }

    const CommandResult result = RunCli(arguments);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    for (const std::string& line : c.lines) {
        // Appending a newline to the search text requires each expected line to end where the
        // output line ends.
        EXPECT_NE(result.output.find(line + "\n"), std::string::npos) << line << "\n"
                                                                      << result.output;
    }
    for (const std::string& text : c.absent) {
        EXPECT_EQ(result.output.find(text), std::string::npos) << text << "\n" << result.output;
    }
    // The second part is expected on disk only when the listed digests were sent.
    EXPECT_EQ(std::filesystem::exists(scene.LocalPath("m.part2.rar")),
              c.digests == DigestChoice::Listed);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DownloadCliTest,
    ::testing::Values(CliCase{"AllFilesAccepted",
                              DigestChoice::Listed,
                              0,
                              {"progress: 0", "progress: 50", "progress: 100",
                               std::string("status: ") + kDownloadFinishedText},
                              {"box: "}},
                      CliCase{"DigestNeverMatches",
                              DigestChoice::Wrong,
                              1,
                              {"progress: 0", "box: " + OneLine(kHeavyTrafficText)},
                              {"progress: 100"}}),
    CaseName());

TEST(DownloadCli, RefusesIncompleteArguments) {
    // Respectively: nothing at all, a destination without files, a file without a destination, a
    // file without "=digest", and an unknown option. Each must exit with 2.
    for (const char* arguments : {"", "--dest /tmp", "http://127.0.0.1:1/a.rar=00",
                                  "--dest /tmp http://127.0.0.1:1/a.rar", "--bogus x"}) {
        EXPECT_EQ(RunCli(arguments).exitCode, 2) << arguments;
    }
}

// The file's body and that no part of it is left beside it.
void ExpectDownloaded(const DownloadScene& scene, const PackageFile& file) {
    // ReadFile takes a path relative to the scene folder, so LocalPath is made relative to that
    // folder first.
    EXPECT_TRUE(scene.folder().ReadFile(std::filesystem::relative(
                    scene.LocalPath(file.name), scene.folder().path())) == file.content);
    EXPECT_FALSE(std::filesystem::exists(PartialPath(scene, file.name)));
}

TEST(DownloadCli, ContinuesACutTransferOfAnEarlierRunWithARangeRequest) {
    DownloadScene scene({{"m.part1.rar", RarBody(60000, 23)}});
    const PackageFile& file = scene.files()[0];
    std::string digest;
    UpdateServiceProcess::FileStats first;
    {
        // Every body is cut after 5000 bytes: six attempts, then the run gives up.
        UpdateServiceProcess cutting(scene.catalogFolder(), {"drop-after=5000"});
        ASSERT_TRUE(cutting.running()) << cutting.startError();
        const std::vector<UpdateRecord> listed = scene.ListedFiles(cutting);
        ASSERT_EQ(listed.size(), 1u);
        const CommandResult cut =
            RunCli("--dest " + scene.appFolder() + " " + listed[0].uri + "=" + listed[0].hash);
        EXPECT_EQ(cut.exitCode, 1) << cut.output;
        EXPECT_NE(cut.output.find("box: " + OneLine(kHeavyTrafficText)), std::string::npos)
            << cut.output;
        first = cutting.Stats(file.name);
        digest = listed[0].hash;
    }
    // Six attempts of 5000 bytes each sent 30000 of the 60000 bytes, and the partial file kept all
    // of them.
    EXPECT_EQ(first.bytesSent, 30000u);
    EXPECT_EQ(std::filesystem::file_size(PartialPath(scene, file.name)), 30000u);

    // A service without faults, so the second run can finish from the partial file.
    UpdateServiceProcess service(scene.catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    const CommandResult result =
        RunCli("--dest " + scene.appFolder() + " " + service.FileUrl(file.name) + "=" + digest);

    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("progress: 100\n"), std::string::npos) << result.output;
    const UpdateServiceProcess::FileStats second = service.Stats(file.name);
    EXPECT_EQ(second.gets, 1u);
    EXPECT_EQ(second.rangeGets, 1u);
    EXPECT_EQ(second.lastRange, "bytes=30000-");
    // Over both runs the body went out once.
    EXPECT_EQ(first.bytesSent + second.bytesSent, file.content.size());
    ExpectDownloaded(scene, file);
}

TEST(DownloadCli, ContinuesATransferCutInTheSameRun) {
    DownloadScene scene({{"m.part1.rar", RarBody(30000, 24)}});
    const PackageFile& file = scene.files()[0];
    // Only the first request is cut, at 12000 bytes. The run retries once with bytes=12000- and
    // receives the remaining 18000 bytes: two GETs, one of them ranged, and 30000 bytes in all.
    UpdateServiceProcess service(scene.catalogFolder(), {"drop-after=12000", "faulty-requests=1"});
    ASSERT_TRUE(service.running()) << service.startError();
    const std::vector<UpdateRecord> listed = scene.ListedFiles(service);
    ASSERT_EQ(listed.size(), 1u);

    const CommandResult result =
        RunCli("--dest " + scene.appFolder() + " " + listed[0].uri + "=" + listed[0].hash);

    EXPECT_EQ(result.exitCode, 0) << result.output;
    const UpdateServiceProcess::FileStats stats = service.Stats(file.name);
    EXPECT_EQ(stats.gets, 2u);
    EXPECT_EQ(stats.rangeGets, 1u);
    EXPECT_EQ(stats.lastRange, "bytes=12000-");
    EXPECT_EQ(stats.bytesSent, file.content.size());
    EXPECT_EQ(stats.completed, 1u);
    ExpectDownloaded(scene, file);
}

}  // namespace
