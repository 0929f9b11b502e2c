// The static site that `publish` writes, against the running service, without
// a web server: the published configuration's routing is evaluated here.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "deploy_support.h"
#include "support/named_case.h"
#include "support/test_keys.h"
#include "support/update_service.h"

namespace fs = std::filesystem;

namespace {

// One catalog, its running service and the site published for the service's
// own address, shared by the suite.
class PublishedSiteTest : public ::testing::TestWithParam<QueryRequest> {
  protected:
    // The suite is set up once. The service signs with a new key and a fixed signing time, and
    // publish is then run with the same key, the same time and the service's own base URL. With
    // those inputs each published reply can equal the service's bytes.
    static void SetUpTestSuite() {
        catalog = std::make_unique<TestFolder>();
        sites = std::make_unique<TestFolder>();
        WriteDeployCatalog(*catalog);
        const TestSigningKey key = MakeTestSigningKey(sites->path(), "site");
        service = std::make_unique<UpdateServiceProcess>(
            catalog->path(), std::vector<std::string>{},
            std::vector<std::string>{"--signing-key", key.privateKey, "--signing-time",
                                     DeploySigningTime()});
        // If the service did not start, nothing is published, and SetUp then fails each test with
        // the start error.
        if (!service->running()) {
            return;
        }
        // site is a subfolder that does not exist yet, and publish creates it.
        site = sites->path() + "/site";
        publishRun =
            RunPublish("--catalog " + ShellQuote(catalog->path()) + " --out " + ShellQuote(site) +
                       " --base-url " + service->baseUrl() + " --signing-key " +
                       ShellQuote(key.privateKey) + " --signing-time " + DeploySigningTime());
        // The routes are read from the published example configuration, so routing is evaluated
        // without running a web server.
        routes = std::make_unique<PublishedRoutes>(ReadWholeFile(site + "/nginx.conf.example"));
    }

    // The objects are reset in the reverse order of their creation.
    static void TearDownTestSuite() {
        routes.reset();
        service.reset();
        sites.reset();
        catalog.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(service->running()) << service->startError();
        ASSERT_EQ(publishRun.exitCode, 0) << publishRun.output;
    }

    static std::unique_ptr<TestFolder> catalog;
    static std::unique_ptr<TestFolder> sites;
    static std::unique_ptr<UpdateServiceProcess> service;
    static std::string site;
    // Kept so that SetUp can show the publish output when publishing failed.
    static CommandResult publishRun;
    static std::unique_ptr<PublishedRoutes> routes;
};

std::unique_ptr<TestFolder> PublishedSiteTest::catalog;
std::unique_ptr<TestFolder> PublishedSiteTest::sites;
std::unique_ptr<UpdateServiceProcess> PublishedSiteTest::service;
std::string PublishedSiteTest::site;
CommandResult PublishedSiteTest::publishRun;
std::unique_ptr<PublishedRoutes> PublishedSiteTest::routes;

TEST_P(PublishedSiteTest, TheRoutedFileHoldsTheServicesReplyByteForByte) {
    const QueryRequest& request = GetParam();
    // The service's answer to the request is the reference the published file must equal.
    const HttpAnswer answer = HttpRequest(service->baseUrl() + request.target);
    ASSERT_TRUE(answer.received) << answer.error;
    // ReplyFile gives the site-relative path the configuration maps target to. nullopt means the
    // target is not routed; an empty string means it is routed but names no file.
    const std::optional<std::string> file = routes->ReplyFile(request.target);
    ASSERT_TRUE(file.has_value()) << "the configuration does not route " << request.target;
    if (answer.status == 404) {
        // Only a signature can be missing; the configuration then names no file.
        EXPECT_TRUE(IsSignatureRequest(request));
        EXPECT_EQ(*file, "");
        return;
    }
    ASSERT_EQ(answer.status, 200);
    // The routed path begins with '/', so appending it to site gives the file's path.
    ASSERT_TRUE(fs::is_regular_file(site + *file)) << *file;
    EXPECT_EQ(ReadWholeFile(site + *file), answer.body) << request.target << " -> " << *file;
}

// One test case for each request of DeployQueryRequests, named through CaseName.
INSTANTIATE_TEST_SUITE_P(Requests, PublishedSiteTest, ::testing::ValuesIn(DeployQueryRequests()),
                         CaseName());

// The request table reaches every published reply, so the comparison above
// covers every request the catalog allows.
TEST_F(PublishedSiteTest, EveryPublishedReplyIsReachedByARequest) {
    // Collects each file some request is routed to. Empty routes, which name no file, are skipped.
    std::set<std::string> reached;
    for (const QueryRequest& request : DeployQueryRequests()) {
        if (const auto file = routes->ReplyFile(request.target); file && !file->empty()) {
            reached.insert(*file);
        }
    }
    std::set<std::string> published;
    // Each regular file under replies is named relative to site with a leading '/'. For example,
    // site/replies/x becomes "/replies/x", the same form that ReplyFile returns.
    for (const auto& entry : fs::recursive_directory_iterator(site + "/replies")) {
        if (entry.is_regular_file()) {
            published.insert("/" + fs::relative(entry.path(), site).string());
        }
    }
    // Equal sets mean no published reply is unreachable and no request is routed to a file outside
    // replies.
    EXPECT_EQ(reached, published);
}

TEST_F(PublishedSiteTest, PackageFilesAndTheMissingFilePageAreTheServicesBytes) {
    // Each package file must hold the service's bytes and be a real file, not a symlink.
    for (const std::string& name : DeployPackageNames()) {
        const HttpAnswer answer = HttpRequest(service->FileUrl(name));
        ASSERT_TRUE(answer.received) << answer.error;
        EXPECT_EQ(ReadWholeFile(site + "/files/" + name), answer.body) << name;
        EXPECT_FALSE(fs::is_symlink(site + "/files/" + name)) << name;
    }
    // For a missing package, the service's 404 body must be the published errors/404.html, and no
    // file may be created under the missing name.
    const HttpAnswer missing = HttpRequest(service->FileUrl("nosuch.rar"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(ReadWholeFile(site + "/errors/404.html"), missing.body);
    EXPECT_FALSE(fs::exists(site + "/files/nosuch.rar"));
}

TEST_F(PublishedSiteTest, TheConfigurationNamesTheSitesAbsolutePathAndTheListenAddress) {
    const std::string config = ReadWholeFile(site + "/nginx.conf.example");
    // The root line must give the canonical absolute path in quotes, indented four spaces.
    EXPECT_NE(config.find("    root \"" + fs::canonical(site).string() + "\";\n"),
              std::string::npos)
        << config;
    // publish ran without --listen here, so this address is the one written when none is given.
    EXPECT_NE(config.find("    listen 127.0.0.1:8080;\n"), std::string::npos);
    EXPECT_EQ(config.find("127.0.0.1:" + std::to_string(service->port())), std::string::npos)
        << "the service's own address has no place in the server's configuration";
}

// Publishing again into a site replaces it whole; other folders are never touched.
struct PublishCase {
    const char* name;
    std::vector<std::string> existing;  // files already in the destination
    std::string arguments;              // after --catalog and --out
    // The expected exit status. In the cases below, 0 means published, 1 means a refused
    // destination or an unreadable key, and 2 means invalid arguments.
    int exitCode;
    bool notesKept;  // whether "notes.txt", when there, is there afterwards
};

class PublishDestinationTest : public ::testing::TestWithParam<PublishCase> {};

TEST_P(PublishDestinationTest, PublishesOnlyWhereNothingIsLost) {
    const PublishCase& c = GetParam();
    TestFolder catalog;
    WriteDeployCatalog(catalog);
    TestFolder work;
    const std::string out = work.path() + "/site";
    // Each listed file is written as "keep me" under site, so the destination already exists
    // whenever the list is not empty.
    for (const std::string& name : c.existing) {
        work.WriteFile("site/" + name, "keep me");
    }
    const CommandResult run = RunPublish("--catalog " + ShellQuote(catalog.path()) + " --out " +
                                         ShellQuote(out) + " " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    // Only checked when the destination existed beforehand.
    if (!c.existing.empty()) {
        EXPECT_EQ(fs::exists(out + "/notes.txt"), c.notesKept) << run.output;
    }
    // The configuration exists afterwards exactly when the run succeeded.
    EXPECT_EQ(fs::exists(out + "/nginx.conf.example"), c.exitCode == 0) << run.output;
    // No staging folder is left beside the destination.
    for (const auto& entry : fs::directory_iterator(work.path())) {
        EXPECT_EQ(entry.path().filename(), "site") << entry.path();
    }
}

// ".quorva-site" marks a folder as an earlier site, so it is replaced, and notes.txt goes with it.
// A folder without that marker is refused with 1. A scheme-less or markup-bearing base URL, a
// listen value carrying directives, and a certificate given without a key each exit with 2 and
// leave the folder alone.
INSTANTIATE_TEST_SUITE_P(
    Destinations, PublishDestinationTest,
    ::testing::Values(
        PublishCase{"NewFolder", {}, "--base-url http://cdn.example.com", 0, false},
        PublishCase{"EarlierSiteIsReplacedWhole",
                    {".quorva-site", "notes.txt"},
                    "--base-url http://cdn.example.com",
                    0,
                    false},
        PublishCase{
            "ForeignFolderIsRefused", {"notes.txt"}, "--base-url http://cdn.example.com", 1, true},
        PublishCase{"BaseUrlWithoutScheme", {"notes.txt"}, "--base-url cdn.example.com", 2, true},
        PublishCase{"BaseUrlWithMarkup", {"notes.txt"}, "--base-url 'http://a/<b>'", 2, true},
        PublishCase{"ListenWithDirectives",
                    {"notes.txt"},
                    "--base-url http://a --listen '80; include /etc/passwd'",
                    2,
                    true},
        PublishCase{"UnreadableSigningKey",
                    {"notes.txt"},
                    "--base-url http://a --signing-key /nonexistent/signing-key.pem",
                    1,
                    true},
        PublishCase{"CertificateWithoutKey",
                    {"notes.txt"},
                    "--base-url http://a --tls-cert /tmp/cert.pem",
                    2,
                    true}),
    CaseName());

// The base URL ends with '/', and file addresses must still join it with a single slash.
TEST(PublishBaseUrl, ATrailingSlashIsNotDoubledInFileAddresses) {
    TestFolder catalog;
    WriteDeployCatalog(catalog);
    TestFolder work;
    const CommandResult run =
        RunPublish("--catalog " + ShellQuote(catalog.path()) + " --out " +
                   ShellQuote(work.path() + "/site") + " --base-url https://cdn.example.com/maps/");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const PublishedRoutes routes(ReadWholeFile(work.path() + "/site/nginx.conf.example"));
    // MID=12 selects the update that lists two files.
    const auto file =
        routes.ReplyFile("/quorva/quorup_NewOBU.aspx?BID=1&MID=12&Version=TRV5&PID=VLMRE002");
    ASSERT_TRUE(file.has_value());
    const std::vector<UpdateRecord> records =
        UpdateRecordsOf(ReadWholeFile(work.path() + "/site" + *file));
    ASSERT_EQ(records.size(), 2u);
    // The records keep the catalog's order, with NaviProgram.rar before setup.exe.
    EXPECT_EQ(records[0].uri, "https://cdn.example.com/maps/files/NaviProgram.rar");
    EXPECT_EQ(records[1].uri, "https://cdn.example.com/maps/files/setup.exe");
    // Without a signing key nothing is signed, as by the service without one.
    EXPECT_EQ(
        routes.ReplyFile(std::string(kSignaturePath) + "?BID=1&MID=12&Version=TRV5&PID=VLMRE002"),
        "");
    // No .sig file is written anywhere in the site.
    for (const auto& entry : fs::recursive_directory_iterator(work.path() + "/site")) {
        EXPECT_NE(entry.path().extension(), ".sig") << entry.path();
    }
}

}  // namespace
