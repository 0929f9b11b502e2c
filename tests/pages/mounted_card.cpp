/*
 * Runs one test of this same program in a forked child on a freshly mounted private tmpfs, and
 * gathers what it reports. The child mounts the card, writes the files and checks them by reading
 * them back. It records a setup= line in a report file in the parent's temporary folder, then sets
 * the environment and the report path variable and execs /proc/self/exe with a gtest filter. The
 * child test appends its lines to that file; the parent waits, takes the setup value and keeps the
 * rest as lines.
 */
#include "mounted_card.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/private_tmpfs.h"
#include "support/test_folder.h"
#include "working_pages_support.h"

namespace {

constexpr const char* kReportVariable = "QUORVA_MOUNTED_CARD_REPORT";

}  // namespace

// Matches by prefix: with key "size=", the line "size=12" gives "12". Every match is kept, in
// order.
std::vector<std::string> MountedCardReport::Values(const std::string& key) const {
    std::vector<std::string> values;
    for (const std::string& line : lines) {
        if (line.rfind(key, 0) == 0) {
            values.push_back(line.substr(key.size()));
        }
    }
    return values;
}

MountedCardReport RunOnMountedCard(const std::string& mountPoint, const char* size, bool locked,
                                   const std::map<std::string, std::string>& files,
                                   const std::string& childTest,
                                   const std::map<std::string, std::string>& environment) {
    MountedCardReport report;
    TestFolder folder;
    const std::string reportPath = folder.path() + "/report.txt";
    const std::string filter = "--gtest_filter=" + childTest;
    // On fork failure, setup stays ~0u.
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "no fork";
        return report;
    }
    if (child == 0) {
        // Only plain system calls here: the forked copy has none of the
        // parent's other threads.
        const uint32_t setup = MountPrivateTmpfs(mountPoint, size, locked, [&] {
            WriteFiles(mountPoint, files);
            return ReadFiles(mountPoint) == files;
        });
        {
            std::ofstream out(reportPath, std::ios::binary);
            out << "setup=" << setup << "\n";
        }
        // A failed setup still exits with 0, so the parent reads the setup value instead of
        // failing on the exit status.
        if (setup != kReady) {
            _exit(0);
        }
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        setenv(kReportVariable, reportPath.c_str(), 1);
        // The copy made by dup2 lacks close-on-exec, so the exec'd test stays silent on stdout
        // while the original descriptor closes.
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
        }
        char program[] = "pages_tests";
        std::string filterArgument = filter;
        char* argv[] = {program, filterArgument.data(), nullptr};
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::ifstream in(reportPath, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("setup=", 0) == 0) {
            report.setup = static_cast<uint32_t>(std::stoul(line.substr(6)));
        } else {
            report.lines.push_back(line);
        }
    }
    return report;
}

bool RunsOnMountedCard() {
    return std::getenv(kReportVariable) != nullptr;
}

std::string MountedCardValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::string() : std::string(value);
}

void ReportFromMountedCard(const std::vector<std::string>& lines) {
    std::ofstream out(std::getenv(kReportVariable), std::ios::binary | std::ios::app);
    for (const std::string& line : lines) {
        out << line << "\n";
    }
}
