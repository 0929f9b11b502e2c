// A card that cannot be written: the card page's write test fails and the
// card failure page says the card is read-only; Leave ends the wizard and
// the service is never asked.
//
// The card must be read-only for the wizard, a process of its own, so it is
// a small tmpfs mounted read-only in a private mount namespace. A forked
// child makes the mount and drives the wizard from inside (the wizard
// inherits the namespace) and writes what it saw to a report for the test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "demo_road.h"
#include "e2e_support.h"
#include "road_steps.h"
#include "support/private_tmpfs.h"
#include "wizard_driver.h"

namespace {

constexpr const char* kReadOnlyText = "卡片唯讀，請排除唯讀狀態才可繼續更新。";

std::string Numbers(const std::vector<int>& numbers) {
    std::string text;
    for (const int number : numbers) {
        text += (text.empty() ? "" : ",") + std::to_string(number);
    }
    return text;
}

// Runs in the child, inside the namespace: the road as a person drives it,
// with what was seen as report lines. Writes no gtest results of its own.
std::vector<std::string> DriveOnLockedCard(e2e::DemoRoad& road) {
    std::vector<std::string> report;
    wizarddrive::WizardDriver driver(road.options());
    const auto fail = [&](const std::string& what) {
        report.push_back("error=" + what + ": " + driver.error());
        return report;
    };
    if (!driver.Start()) {
        return fail("start");
    }
    for (const int page : {1, 2, 3, 4}) {
        if (!driver.WaitForPage(page, e2e::kPageWaitMs) || !driver.Click("ctl1")) {
            return fail("page " + std::to_string(page));
        }
    }
    if (!driver.WaitForPage(5, e2e::kPageWaitMs)) {
        return fail("page 5");
    }
    const auto page = driver.Page();
    const auto shown = driver.PagesShown();
    if (!page || !shown) {
        return fail("page 5 state");
    }
    std::string text = page->text;
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    report.push_back("text=" + text);
    report.push_back("pages=" + Numbers(*shown));
    if (!driver.Click("ctl1000")) {
        return fail("leave");
    }
    const auto ended = driver.WaitForExit(e2e::kExitWaitMs);
    if (!ended) {
        return fail("exit");
    }
    report.push_back("ended=" + ended->Describe());
    const bool unchanged = e2e::FilesOf(road.card()) == road.cardBefore();
    report.push_back(std::string("card=") + (unchanged ? "unchanged" : "changed"));
    return report;
}

std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

uint64_t VersionQueries(const UpdateServiceProcess& service) {
    const HttpAnswer answer = HttpRequest(service.baseUrl() + "/stats");
    const nlohmann::json stats = nlohmann::json::parse(answer.body, nullptr, false);
    EXPECT_TRUE(stats.is_object()) << answer.error << answer.body;
    return stats.is_object() ? stats.value("version_queries", uint64_t{0}) : 0;
}

TEST(ReadOnlyCard, CardFailurePageSaysTheCardIsReadOnly) {
    e2e::DemoRoad road;
    ASSERT_TRUE(road.service().running()) << road.service().startError();
    const std::string reportPath = road.options().workFolder + "-report.txt";

    const pid_t child = fork();
    ASSERT_GE(child, 0) << "no fork";
    if (child == 0) {
        // The tmpfs covers the card's folder and gets the demo card's files.
        const std::string card = road.card();
        const std::string source = road.demo().card;
        const uint32_t setup = MountPrivateTmpfs(card, "16m", true, [&] {
            e2e::CopyTree(source, card);
            return e2e::FilesOf(card) == road.cardBefore();
        });
        std::vector<std::string> report{"setup=" + std::to_string(setup)};
        if (setup == kReady) {
            const std::vector<std::string> seen = DriveOnLockedCard(road);
            report.insert(report.end(), seen.begin(), seen.end());
        }
        std::ofstream out(reportPath, std::ios::binary);
        for (const std::string& line : report) {
            out << line << "\n";
        }
        out.close();
        _exit(out ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::map<std::string, std::string> report = ReadReport(reportPath);
    ASSERT_TRUE(report.count("setup")) << "the child wrote no report";
    const uint32_t setup = static_cast<uint32_t>(std::stoul(report["setup"]));
    if (setup != kReady) {
        GTEST_SKIP() << "no read-only card can be made: " << SetupText(setup);
    }

    EXPECT_EQ(report["error"], "");
    EXPECT_EQ(report["pages"], "1,2,3,4,5");
    EXPECT_NE(report["text"].find(kReadOnlyText), std::string::npos) << report["text"];
    EXPECT_EQ(report["ended"], "exit code 0");
    EXPECT_EQ(report["card"], "unchanged");
    // The write test comes before any question to the service.
    EXPECT_EQ(VersionQueries(road.service()), 0u);
    // Outside the namespace the card's folder was never touched.
    EXPECT_EQ(e2e::FilesOf(road.card()), road.cardBefore());
}

}  // namespace
