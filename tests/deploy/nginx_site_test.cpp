// The published site served by a real nginx, against the running service:
// the same replies, the same package files, the same wizard outputs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>

#include "deploy_support.h"
#include "nginx_process.h"
#include "nginx_site.h"
#include "support/named_case.h"
#include "support/test_keys.h"
#include "support/update_service.h"

namespace fs = std::filesystem;

namespace {

// Each test suite built on this class creates one NginxSite before its first test and destroys it
// after its last. The site is built only when an nginx binary is found; otherwise SetUp skips
// every test.
class NginxSiteTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!FindNginx().empty()) {
            keys = std::make_unique<TestFolder>();
            shared = std::make_unique<NginxSite>(TestRunSigningKey().privateKey);
        }
    }
    static void TearDownTestSuite() {
        // The site goes first, stopping nginx before the key folder object is destroyed.
        shared.reset();
        keys.reset();
    }

    void SetUp() override {
        if (shared == nullptr) {
            GTEST_SKIP() << kNoNginx;
        }
        // Any server that did not start fails the test here with the reason Problem gives.
        ASSERT_EQ(shared->Problem(), "");
    }

    static std::unique_ptr<TestFolder> keys;
    static std::unique_ptr<NginxSite> shared;
};

std::unique_ptr<TestFolder> NginxSiteTest::keys;
std::unique_ptr<NginxSite> NginxSiteTest::shared;

class NginxQueryTest : public NginxSiteTest, public ::testing::WithParamInterface<QueryRequest> {};

TEST_P(NginxQueryTest, AnswersLikeTheService) {
    const QueryRequest& request = GetParam();
    const HttpAnswer fromService = HttpRequest(shared->service->baseUrl() + request.target);
    const HttpAnswer fromNginx = HttpRequest(shared->base + request.target);
    ASSERT_TRUE(fromService.received) << fromService.error;
    ASSERT_TRUE(fromNginx.received) << fromNginx.error;
    // Status and content type must match for every request, signature or not.
    EXPECT_EQ(fromNginx.status, fromService.status);
    EXPECT_EQ(fromNginx.Header("content-type"), fromService.Header("content-type"));
    if (IsSignatureRequest(request) && fromService.status == 200) {
        // Each signature covers its reply, whose addresses (file addresses,
        // a verbatim reply's {base}) name its own server; the wizard's check
        // of nginx's replies is in the HTTPS tests.
        EXPECT_EQ(fromNginx.body.size(), fromService.body.size());
    } else {
        // Other bodies match once the service's base address is rewritten to nginx's, since file
        // addresses in replies name the server that gave them.
        EXPECT_EQ(fromNginx.body, shared->AsFromNginx(fromService.body));
    }
    if (fromNginx.status == 200) {
        // Only successful replies must carry no-cache.
        EXPECT_EQ(fromNginx.Header("cache-control"), "no-cache");
    }
    // server_tokens off: the name without the version.
    EXPECT_EQ(fromNginx.Header("server"), "nginx");
}

// One test per request, signature twins included.
INSTANTIATE_TEST_SUITE_P(Requests, NginxQueryTest, ::testing::ValuesIn(DeployQueryRequests()),
                         CaseName());

// The expected status is checked on both servers; the range is sent only when it is non-empty.
struct FileCase {
    const char* name;
    std::string file;
    std::string method;
    std::string range;  // Range header value, or empty
    long status;
    // Off where the service's framework answers a path it has no route for
    // with an empty body and nginx with the site's error page.
    bool sameBody = true;
};

class NginxFileTest : public NginxSiteTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(NginxFileTest, ServesPackagesLikeTheService) {
    const FileCase& c = GetParam();
    std::vector<std::string> headers;
    if (!c.range.empty()) {
        headers.push_back("Range: " + c.range);
    }
    const HttpAnswer fromService = HttpRequest(shared->service->FileUrl(c.file), c.method, headers);
    const HttpAnswer fromNginx = HttpRequest(shared->base + "/files/" + c.file, c.method, headers);
    ASSERT_TRUE(fromService.received) << fromService.error;
    ASSERT_TRUE(fromNginx.received) << fromNginx.error;
    EXPECT_EQ(fromService.status, c.status);
    EXPECT_EQ(fromNginx.status, c.status);
    // Content-Range must agree even on refusals, such as the 416 for part2, whose 20000 bytes end
    // before offset 20000.
    EXPECT_EQ(fromNginx.Header("content-range"), fromService.Header("content-range"));
    if (c.status == 416 || !c.sameBody) {
        return;  // nginx explains a refusal in a body of its own
    }
    EXPECT_EQ(fromNginx.body, fromService.body);
    EXPECT_EQ(fromNginx.Header("content-length"), fromService.Header("content-length"));
    EXPECT_EQ(fromNginx.Header("content-type"), fromService.Header("content-type"));
    if (c.status != 404) {
        EXPECT_EQ(fromNginx.Header("cache-control"), "public, max-age=31536000");
    }
}

// part1 is 70000 bytes, so bytes=69000- asks for its last 1000. part2 is 20000 bytes, so
// bytes=-500 means 19500-19999 and bytes=20000- starts past the end. Both servers are expected to
// answer two ranges with the whole file.
INSTANTIATE_TEST_SUITE_P(
    Files, NginxFileTest,
    ::testing::Values(
        FileCase{"Whole", "TRV5MAPDATA24xx03.part1.rar", "GET", "", 200},
        FileCase{"Head", "TRV5MAPDATA24xx03.part1.rar", "HEAD", "", 200},
        FileCase{"RangeInside", "TRV5MAPDATA24xx03.part1.rar", "GET", "bytes=100-199", 206},
        FileCase{"RangeToTheEnd", "TRV5MAPDATA24xx03.part1.rar", "GET", "bytes=69000-", 206},
        FileCase{"LastBytes", "TRV5MAPDATA24xx03.part2.rar", "GET", "bytes=-500", 206},
        FileCase{"RangePastTheEnd", "TRV5MAPDATA24xx03.part2.rar", "GET", "bytes=20000-", 416},
        FileCase{"SeveralRangesGetTheWholeBody", "NaviProgram.rar", "GET", "bytes=0-9,20-29", 200},
        FileCase{"MissingFile", "nosuch.rar", "GET", "", 404},
        FileCase{"FolderOfTheFiles", "", "GET", "", 404, false},
        FileCase{"NameLeavingTheFolder", "..%2Fnginx.conf.example", "GET", "", 404, false}),
    CaseName());

// The wizard's own requests through quorva-cli print the same lines against
// nginx as against the service.
class NginxCliTest : public NginxSiteTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NginxCliTest, QueryPrintsTheSameAsAgainstTheService) {
    TestFolder card;
    card.WriteFile("Maps/KEYS_24x01.key", "k");  // older than the update's 2403
    card.WriteFile("ProductID.txt", std::string(GetParam()) + "\r\n");
    // The card is shared by both runs, and 2>&1 makes error messages part of the compared output.
    const auto query = [&card](const std::string& base) {
        return RunCommand(ShellQuote(QUORVA_CLI_PATH) + " query --card " + ShellQuote(card.path()) +
                          " --service " + base + " 2>&1");
    };
    const CommandResult fromService = query(shared->service->baseUrl());
    const CommandResult fromNginx = query(shared->base);
    EXPECT_EQ(fromNginx.exitCode, fromService.exitCode);
    // The service's address in its output is rewritten to nginx's before the comparison.
    EXPECT_EQ(fromNginx.output, shared->AsFromNginx(fromService.output));
    // Rules out both runs printing nothing and still matching.
    EXPECT_NE(fromNginx.output, "");
}

INSTANTIATE_TEST_SUITE_P(Products, NginxCliTest,
                         ::testing::Values("VLMRE002", "TR V5+UNIT", "LOWERY", "NOSUCH"),
                         [](const ::testing::TestParamInfo<const char*>& testInfo) {
                             std::string name;
                             for (const char c : std::string(testInfo.param)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Fetches the update list for brand 1, model 11, TRV5 from each server and downloads every listed
// uri=hash pair into a folder of its own. It then compares the printed lines and the kept files.
TEST_F(NginxSiteTest, DownloadPrintsTheSameAndKeepsTheSameFiles) {
    const std::string list = "/quorva/quorup_NewOBU.aspx?BID=1&MID=11&Version=TRV5&PID=VLMRE002";
    TestFolder fromService;
    TestFolder fromNginx;
    const auto download = [&list](const std::string& base, const std::string& dest) {
        std::string arguments = " download --dest " + ShellQuote(dest);
        // Each record of the list reply becomes one quoted uri=hash argument.
        for (const UpdateRecord& record : UpdateRecordsOf(HttpRequest(base + list).body)) {
            arguments += " " + ShellQuote(record.uri + "=" + record.hash);
        }
        return RunCommand(ShellQuote(QUORVA_CLI_PATH) + arguments + " 2>&1");
    };
    const CommandResult serviceRun = download(shared->service->baseUrl(), fromService.path());
    const CommandResult nginxRun = download(shared->base, fromNginx.path());
    EXPECT_EQ(serviceRun.exitCode, 0) << serviceRun.output;
    EXPECT_EQ(nginxRun.exitCode, 0) << nginxRun.output;
    // Destination paths become DEST and rates become N before comparing, and the service's output
    // first has its address turned into nginx's.
    EXPECT_EQ(WithoutRates(ReplacedAll(nginxRun.output, fromNginx.path(), "DEST")),
              WithoutRates(
                  ReplacedAll(shared->AsFromNginx(serviceRun.output), fromService.path(), "DEST")));
    for (const char* name :
         {"TRV5MAPDATA24xx03.part1.rar", "TRV5MAPDATA24xx03.part2.rar", "NaviProgram.rar"}) {
        // Both downloads must keep each package, byte for byte equal to the catalog's copy, under
        // the same subfolder of the destination.
        const std::string kept = std::string("/更新精靈/") + name;
        EXPECT_EQ(ReadWholeFile(fromNginx.path() + kept), shared->catalog.ReadFile(name)) << name;
        EXPECT_EQ(ReadWholeFile(fromService.path() + kept), shared->catalog.ReadFile(name)) << name;
    }
}

}  // namespace
