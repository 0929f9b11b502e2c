/*
 * Tests UpdateServiceProcess, an HTTP service started over a catalog folder that holds
 * catalog.json and the files it names. The service answers version queries on quorup_Version.aspx,
 * update lists on quorup_NewOBU.aspx, and downloads under /files/. A list of fault names can
 * change the bodies it sends. A fixture writes two RAR bodies and a catalog with four products.
 * The tests send raw HttpRequest calls and check statuses, headers, bodies, the UpdateRecords
 * parsed from lists, and the per-file FileStats counters. A separate suite checks that the service
 * starts only with a valid catalog.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "download/sha1.h"
#include "download_test_support.h"
#include "platform/paths.h"
#include "service/xml_file.h"
#include "support/named_case.h"

namespace {

using nlohmann::json;

constexpr const char* kToolVersion = "V2.0.0.34";

// A catalog with a regular product, one whose tool is outdated, one with a
// blank in its model code and one whose reply is given verbatim.
class UpdateServiceTest : public ::testing::Test {
  protected:
    // The two bodies differ in length (20000 and 7000 bytes), so a reply of the wrong file shows
    // up in sizes and Content-Length.
    void SetUp() override {
        first_ = RarBody(20000, 11);
        second_ = RarBody(7000, 12);
        folder_.WriteFile("catalog/TRV5_2401_15.part1.rar", first_);
        folder_.WriteFile("catalog/TRV5_2401_15.part2.rar", second_);
        // Shared by all products. The version reply flattens it into name,id pairs for each brand
        // and model, in order.
        const json brands = json::array(
            {{{"name", "豐田"},
              {"id", 1},
              {"models", {{{"name", "Altis"}, {"id", 11}}, {{"name", "Camry"}, {"id", 12}}}}},
             {{"name", "本田"}, {"id", 2}, {"models", {{{"name", "Civic"}, {"id", 21}}}}}});
        // Brand 2 model 21 is listed under version "TR V5" with a blank, which is reached only
        // through a percent-encoded query. In the raw replies of brand 9 and ODDITY, {base} is
        // replaced by the service's base URL.
        const json catalog = {
            {"products",
             {{"KLTRV5",
               {{"versions", {"TRV5", "TR27"}},
                {"upgrade_flag", 1},
                {"brands", brands},
                {"updates",
                 {{{"brand_id", 1},
                   {"model_id", 11},
                   {"version", "TRV5"},
                   {"files", {"TRV5_2401_15.part1.rar", "TRV5_2401_15.part2.rar"}}},
                  {{"brand_id", 2},
                   {"model_id", 21},
                   {"version", "TR V5"},
                   {"files", {"TRV5_2401_15.part2.rar"}}},
                  {{"brand_id", 9},
                   {"model_id", 9},
                   {"version", "TRV5"},
                   {"raw_reply", "<hash>0</hash><uri>{base}/files/x.rar</uri>"}}}}}},
              {"OLDTOOL",
               {{"versions", {"TR8"}},
                {"upgrade_flag", 3},
                {"brands", brands},
                {"latest_tool_version", "V2.0.0.40"},
                {"exception_message", "請下載新版更新精靈"},
                {"tool_url", "http://example.invalid/tool.exe"}}},
              {"KL V5", {{"versions", {"TR V5"}}, {"upgrade_flag", 2}, {"brands", brands}}},
              {"ODDITY",
               {{"raw_version_reply", "<Version>TRV5</Version><APUrl>{base}</APUrl>"}}}}}};
        folder_.WriteFile("catalog/catalog.json", catalog.dump());
    }

    // The folder UpdateServiceProcess is started on; catalog.json and the served files sit
    // directly in it.
    std::string catalogFolder() const { return folder_.path() + "/catalog"; }

    // Hex SHA-1 of a fixture file, used as the expected hash in update lists. The helper is
    // expected to return 0; on a failure, the digest is hex-encoded as it stands.
    std::string DigestOf(const std::string& relative) const {
        Sha1Digest digest{};
        EXPECT_EQ(ComputeFileSha1(platform::ToWindowsPath(folder_.path() + "/" + relative), digest),
                  0u);
        return Sha1Hex(digest);
    }

    TestFolder folder_;
    std::string first_;
    std::string second_;
};

// A version query with substrings that must appear in the reply body and substrings that must not.
struct VersionCase : NamedCase {
    const char* query;  // after "?"
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

// gtest prints the case by its name.
class VersionReplyTest : public UpdateServiceTest,
                         public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionReplyTest, AnswersWhatTheProductIs) {
    UpdateServiceProcess service(catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    const HttpAnswer answer =
        HttpRequest(service.baseUrl() + "/quorva/quorup_Version.aspx?" + GetParam().query);
    ASSERT_TRUE(answer.received) << answer.error;
    EXPECT_EQ(answer.status, 200);
    for (const std::string& text : GetParam().present) {
        EXPECT_NE(answer.body.find(text), std::string::npos) << text << "\n" << answer.body;
    }
    for (const std::string& text : GetParam().absent) {
        EXPECT_EQ(answer.body.find(text), std::string::npos) << text << "\n" << answer.body;
    }
    // The wizard only reads a reply its XML reader accepts.
    CXMLFile reader;
    EXPECT_TRUE(reader.Load(answer.body.size(), answer.body.data())) << answer.body;
}

// An unknown product still gets a 200 reply that the XML reader accepts, just without Version,
// BrandModel or LatestVersion. KL%20V5 decodes to the product "KL V5".
INSTANTIATE_TEST_SUITE_P(
    Products, VersionReplyTest,
    ::testing::Values(
        VersionCase{"KnownProductLatestTool",
                    "pid=KLTRV5&apversion=V2.0.0.34",
                    {"<Version>TRV5,TR27</Version>", "<UpgradeFlag>1</UpgradeFlag>",
                     "<BrandModel>豐田,1,Altis,11,豐田,1,Camry,12,本田,2,Civic,21</BrandModel>",
                     "<LatestVersion>Y</LatestVersion>"},
                    {"<ExecptionMsg>", "<APUrl>"}},
        VersionCase{
            "OutdatedTool",
            "pid=OLDTOOL&apversion=V2.0.0.34",
            {"<Version>TR8</Version>", "<UpgradeFlag>3</UpgradeFlag>",
             "<LatestVersion>N</LatestVersion>", "<ExecptionMsg>請下載新版更新精靈</ExecptionMsg>",
             "<APUrl>http://example.invalid/tool.exe</APUrl>"},
            {}},
        VersionCase{"UnknownProductHasNoVersionElement",
                    "pid=NOSUCH&apversion=V2.0.0.34",
                    {},
                    {"<Version>", "<BrandModel>", "<LatestVersion>"}},
        VersionCase{"PercentEncodedProductId",
                    "pid=KL%20V5&apversion=V2.0.0.34",
                    {"<Version>TR V5</Version>", "<UpgradeFlag>2</UpgradeFlag>"},
                    {}}),
    CaseName());

TEST_F(UpdateServiceTest, VerbatimRepliesGetTheServiceAddress) {
    UpdateServiceProcess service(catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    const HttpAnswer answer = HttpRequest(
        service.baseUrl() + "/quorva/quorup_Version.aspx?pid=ODDITY&apversion=" + kToolVersion);
    // The whole reply is compared, so nothing may be added around the raw text apart from the
    // replaced {base}.
    EXPECT_EQ(answer.body, "<Version>TRV5</Version><APUrl>" + service.baseUrl() + "</APUrl>");
    const HttpAnswer list = HttpRequest(
        service.baseUrl() + "/quorva/quorup_NewOBU.aspx?BID=9&MID=9&Version=TRV5&PID=KLTRV5");
    // The raw_reply of the brand 9 model 9 entry is sent in place of a generated list, with {base}
    // filled in the same way.
    EXPECT_EQ(list.body, "<hash>0</hash><uri>" + service.baseUrl() + "/files/x.rar</uri>");
}

// Records come in the catalog's file order. Each URI is the service's file URL and each hash is
// the SHA-1 of the file as it lies in the catalog folder.
TEST_F(UpdateServiceTest, UpdateListNamesEveryFileWithItsDigest) {
    UpdateServiceProcess service(catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    const HttpAnswer answer = HttpRequest(
        service.baseUrl() + "/quorva/quorup_NewOBU.aspx?BID=1&MID=11&Version=TRV5&PID=KLTRV5");
    const std::vector<UpdateRecord> records = UpdateRecordsOf(answer.body);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].uri, service.FileUrl("TRV5_2401_15.part1.rar"));
    EXPECT_EQ(records[0].hash, DigestOf("catalog/TRV5_2401_15.part1.rar"));
    EXPECT_EQ(records[1].uri, service.FileUrl("TRV5_2401_15.part2.rar"));
    EXPECT_EQ(records[1].hash, DigestOf("catalog/TRV5_2401_15.part2.rar"));
}

// A list query and the number of records its reply must parse into.
struct ListCase : NamedCase {
    const char* query;
    size_t records;
};

// gtest prints the case by its name.
class UpdateListTest : public UpdateServiceTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(UpdateListTest, FindsTheUpdateOrAnswersAnEmptyList) {
    UpdateServiceProcess service(catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    const HttpAnswer answer =
        HttpRequest(service.baseUrl() + "/quorva/quorup_NewOBU.aspx?" + GetParam().query);
    ASSERT_TRUE(answer.received) << answer.error;
    // Queries that match nothing still get status 200, with an empty list rather than an error.
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(UpdateRecordsOf(answer.body).size(), GetParam().records) << answer.body;
}

// OtherVersion asks for TR27, which KLTRV5 lists among its versions but has no update for. A brand
// id that is not a number, or no query at all, gives an empty list as well.
INSTANTIATE_TEST_SUITE_P(
    Queries, UpdateListTest,
    ::testing::Values(ListCase{"Known", "BID=1&MID=11&Version=TRV5&PID=KLTRV5", 2},
                      ListCase{"PercentEncodedVersion", "BID=2&MID=21&Version=TR%20V5&PID=KLTRV5",
                               1},
                      ListCase{"UnknownModel", "BID=1&MID=99&Version=TRV5&PID=KLTRV5", 0},
                      ListCase{"OtherVersion", "BID=1&MID=11&Version=TR27&PID=KLTRV5", 0},
                      ListCase{"UnknownProduct", "BID=1&MID=11&Version=TRV5&PID=NOSUCH", 0},
                      ListCase{"BrandNotANumber", "BID=x&MID=11&Version=TRV5&PID=KLTRV5", 0},
                      ListCase{"NoQuery", "", 0}),
    CaseName());

TEST_F(UpdateServiceTest, BadHashListsDigestsThatNeverMatch) {
    UpdateServiceProcess service(catalogFolder(), {"bad-hash"});
    ASSERT_TRUE(service.running()) << service.startError();
    const HttpAnswer answer = HttpRequest(
        service.baseUrl() + "/quorva/quorup_NewOBU.aspx?BID=1&MID=11&Version=TRV5&PID=KLTRV5");
    const std::vector<UpdateRecord> records = UpdateRecordsOf(answer.body);
    ASSERT_EQ(records.size(), 2u);
    const std::string real = DigestOf("catalog/TRV5_2401_15.part1.rar");
    // Same length as the real digest, and each hex digit differs, so no prefix or position can
    // match by chance.
    ASSERT_EQ(records[0].hash.size(), real.size());
    for (size_t i = 0; i < real.size(); ++i) {
        EXPECT_NE(records[0].hash[i], real[i]) << "digit " << i;
    }
}

// HEAD is counted apart from GET and sends no body, but announces the full length.
TEST_F(UpdateServiceTest, HeadGivesTheLengthWithoutABody) {
    UpdateServiceProcess service(catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    const HttpAnswer answer = HttpRequest(service.FileUrl("TRV5_2401_15.part1.rar"), "HEAD");
    ASSERT_TRUE(answer.received) << answer.error;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.Header("content-length"), std::to_string(first_.size()));
    EXPECT_TRUE(answer.body.empty());
    const UpdateServiceProcess::FileStats stats = service.Stats("TRV5_2401_15.part1.rar");
    EXPECT_EQ(stats.heads, 1u);
    EXPECT_EQ(stats.gets, 0u);
}

// A Range request against the 20000-byte first file, with the expected status, the slice of the
// file in the body and the Content-Range header.
struct RangeCase : NamedCase {
    std::vector<std::string> faults;
    const char* range;  // the Range header's value
    long status;
    size_t first;  // the part of the 20000-byte file expected in the body
    size_t count;
    const char* contentRange;  // expected Content-Range header, empty for none
};

// gtest prints the case by its name.
class RangeTest : public UpdateServiceTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, AnswersTheRangeOrTheWholeBody) {
    const RangeCase& c = GetParam();
    UpdateServiceProcess service(catalogFolder(), c.faults);
    ASSERT_TRUE(service.running()) << service.startError();
    const std::string name = "TRV5_2401_15.part1.rar";
    const HttpAnswer answer =
        HttpRequest(service.FileUrl(name), "GET", {std::string("Range: ") + c.range});
    ASSERT_TRUE(answer.received) << answer.error;
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, first_.substr(c.first, c.count));
    EXPECT_EQ(answer.Header("content-range"), c.contentRange);
    const UpdateServiceProcess::FileStats stats = service.Stats(name);
    // Each request counts once as a GET and as a ranged GET, even when the range is ignored or
    // refused. bytesSent is the body actually sent, so 0 for a 416.
    EXPECT_EQ(stats.gets, 1u);
    EXPECT_EQ(stats.rangeGets, 1u);
    EXPECT_EQ(stats.lastRange, c.range);
    EXPECT_EQ(stats.bytesSent, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeTest,
    ::testing::Values(
        RangeCase{"Bounded", {}, "bytes=4-9", 206, 4, 6, "bytes 4-9/20000"},
        RangeCase{"ToTheEnd", {}, "bytes=19990-", 206, 19990, 10, "bytes 19990-19999/20000"},
        RangeCase{"LastBytes", {}, "bytes=-10", 206, 19990, 10, "bytes 19990-19999/20000"},
        RangeCase{
            "EndPastTheFile", {}, "bytes=19000-90000", 206, 19000, 1000, "bytes 19000-19999/20000"},
        RangeCase{"StartAtTheEnd", {}, "bytes=20000-", 416, 0, 0, "bytes */20000"},
        RangeCase{"StartPastTheEnd", {}, "bytes=25000-", 416, 0, 0, "bytes */20000"},
        RangeCase{"SeveralRangesGiveTheWholeBody", {}, "bytes=0-1,5-6", 200, 0, 20000, ""},
        RangeCase{"NoRangeFaultGivesTheWholeBody", {"no-range"}, "bytes=4-9", 200, 0, 20000, ""},
        RangeCase{"ChunkedBodyIsAlwaysWhole", {"no-length"}, "bytes=4-9", 200, 0, 20000, ""},
        RangeCase{"AnnouncedLengthBoundsTheRange",
                  {"announce-length=30000"},
                  "bytes=30000-",
                  416,
                  0,
                  0,
                  "bytes */30000"}),
    CaseName());

TEST_F(UpdateServiceTest, ServerWithoutRangesIgnoresThemOnEveryRequest) {
    // faulty-requests limits the body faults, not the server's lack of ranges.
    UpdateServiceProcess service(catalogFolder(), {"no-range", "faulty-requests=1"});
    ASSERT_TRUE(service.running()) << service.startError();
    // Two requests: the second is already past faulty-requests=1 and must still get the whole body
    // with 200.
    for (int request = 0; request < 2; ++request) {
        const HttpAnswer answer =
            HttpRequest(service.FileUrl("TRV5_2401_15.part1.rar"), "GET", {"Range: bytes=4-9"});
        ASSERT_TRUE(answer.received) << answer.error;
        EXPECT_EQ(answer.status, 200) << request;
        EXPECT_EQ(answer.body, first_) << request;
    }
}

TEST_F(UpdateServiceTest, OnlyCatalogFilesAreServed) {
    UpdateServiceProcess service(catalogFolder());
    ASSERT_TRUE(service.running()) << service.startError();
    for (const char* path : {"/files/catalog.json", "/files/nothing.rar",
                             "/files/%2E%2E%2Fcatalog%2Fcatalog.json", "/catalog.json"}) {
        const HttpAnswer answer = HttpRequest(service.baseUrl() + path);
        EXPECT_EQ(answer.status, 404) << path;
    }
}

// Whole is the file unchanged, ForeignSignature the file with its first four bytes replaced, and
// Prefix the file's first prefixBytes bytes.
enum class BodyExpected { Whole, ForeignSignature, Prefix };

// A set of body faults, whether the transfer ends without error, the body expected and the headers
// it comes with.
struct BodyFaultCase : NamedCase {
    std::vector<std::string> faults;
    bool complete;  // the transfer ends without an error
    BodyExpected body;
    bool chunked;                   // no Content-Length, chunked transfer instead
    size_t prefixBytes = 0;         // the body's length for BodyExpected::Prefix
    const char* lengthHeader = "";  // Content-Length, when not the file's size
};

// gtest prints the case by its name.
class BodyFaultTest : public UpdateServiceTest,
                      public ::testing::WithParamInterface<BodyFaultCase> {};

TEST_P(BodyFaultTest, ServesTheBodyTheFaultAsksFor) {
    const BodyFaultCase& c = GetParam();
    UpdateServiceProcess service(catalogFolder(), c.faults);
    ASSERT_TRUE(service.running()) << service.startError();
    const HttpAnswer answer = HttpRequest(service.FileUrl("TRV5_2401_15.part1.rar"));
    // A cut body still arrived under status 200, because the status line was sent before the body
    // was broken off.
    EXPECT_EQ(answer.received, c.complete) << answer.error;
    EXPECT_EQ(answer.status, 200);
    switch (c.body) {
        case BodyExpected::Whole:
            EXPECT_EQ(answer.body, first_);
            break;
        case BodyExpected::ForeignSignature:
            ASSERT_EQ(answer.body.size(), first_.size());
            // Only the four signature bytes differ; the rest of the body is the file unchanged.
            EXPECT_NE(answer.body.substr(0, 4), "Rar!");
            EXPECT_EQ(answer.body.substr(4), first_.substr(4));
            break;
        case BodyExpected::Prefix:
            EXPECT_EQ(answer.body, first_.substr(0, c.prefixBytes));
            break;
    }
    if (c.chunked) {
        EXPECT_EQ(answer.headers.count("content-length"), 0u);
        EXPECT_EQ(answer.Header("transfer-encoding"), "chunked");
    } else {
        // An empty lengthHeader means Content-Length must equal the file's 20000 bytes.
        EXPECT_EQ(answer.Header("content-length"),
                  *c.lengthHeader ? c.lengthHeader : std::to_string(first_.size()));
    }
}

// drip=5 with drop-after=40 still ends after exactly 40 bytes. Slow bodies arrive whole. An
// announced length beyond the file delivers all 20000 bytes, yet the transfer ends in error
// because fewer bytes arrived than announced.
INSTANTIATE_TEST_SUITE_P(
    Faults, BodyFaultTest,
    ::testing::Values(
        BodyFaultCase{"Plain", {}, true, BodyExpected::Whole, false},
        BodyFaultCase{"Slow", {"slow=400"}, true, BodyExpected::Whole, false},
        BodyFaultCase{"NoLength", {"no-length"}, true, BodyExpected::Whole, true},
        BodyFaultCase{"NotRar", {"not-rar"}, true, BodyExpected::ForeignSignature, false},
        BodyFaultCase{"DropAfter", {"drop-after=1000"}, false, BodyExpected::Prefix, false, 1000},
        BodyFaultCase{
            "DripCutShort", {"drip=5", "drop-after=40"}, false, BodyExpected::Prefix, false, 40},
        BodyFaultCase{"AnnouncedLengthLongerThanTheFile",
                      {"announce-length=3221225472"},
                      false,
                      BodyExpected::Whole,
                      false,
                      0,
                      "3221225472"}),
    CaseName());

// The fault replaces every file's body with an HTML page, status 500 and a text/html content type.
TEST_F(UpdateServiceTest, HtmlErrorAnswersEveryFileWithA500Page) {
    UpdateServiceProcess service(catalogFolder(), {"html-error"});
    ASSERT_TRUE(service.running()) << service.startError();
    for (const char* name : {"TRV5_2401_15.part1.rar", "TRV5_2401_15.part2.rar"}) {
        const HttpAnswer answer = HttpRequest(service.FileUrl(name));
        EXPECT_EQ(answer.status, 500);
        EXPECT_NE(answer.body.find("<html>"), std::string::npos);
        EXPECT_EQ(answer.Header("content-type").rfind("text/html", 0), 0u);
    }
}

// The first two GETs of part2 are cut and the third is served whole. part1 keeps its own count, so
// its first request is still cut. Failed requests count too, giving 3 GETs.
TEST_F(UpdateServiceTest, FaultyRequestsLimitsTheFaultToTheFirstRequests) {
    UpdateServiceProcess service(catalogFolder(), {"drop-after=1000", "faulty-requests=2"});
    ASSERT_TRUE(service.running()) << service.startError();
    const std::string url = service.FileUrl("TRV5_2401_15.part2.rar");
    EXPECT_FALSE(HttpRequest(url).received);
    EXPECT_FALSE(HttpRequest(url).received);
    const HttpAnswer third = HttpRequest(url);
    EXPECT_TRUE(third.received) << third.error;
    EXPECT_EQ(third.body, second_);
    // The count is kept per file.
    EXPECT_FALSE(HttpRequest(service.FileUrl("TRV5_2401_15.part1.rar")).received);
    EXPECT_EQ(service.Stats("TRV5_2401_15.part2.rar").gets, 3u);
}

// Catalog text written next to a four-byte a.rar, and whether the service must start on it.
struct CatalogCase : NamedCase {
    const char* catalog;
    bool starts;
};

// gtest prints the case by its name.
class CatalogCheckTest : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(CatalogCheckTest, StartsOnlyWithAValidCatalog) {
    TestFolder folder;
    folder.WriteFile("catalog/a.rar", "Rar!");
    folder.WriteFile("catalog/catalog.json", GetParam().catalog);
    UpdateServiceProcess service(folder.path() + "/catalog");
    // startError is printed so a valid catalog that fails to start shows why.
    EXPECT_EQ(service.running(), GetParam().starts) << service.startError();
}

// A catalog is refused when it is not JSON, names a file missing from the folder, names a path
// leaving the folder, or has an unknown key ("version" instead of "versions"). BrandModel lists
// names separated by commas, and a model name containing a comma is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Catalogs, CatalogCheckTest,
    ::testing::Values(
        CatalogCase{
            "Valid",
            R"({"products":{"P":{"brands":[{"name":"B","id":1,"models":[{"name":"M","id":2}]}],"updates":[{"brand_id":1,"model_id":2,"version":"V","files":["a.rar"]}]}}})",
            true},
        CatalogCase{"NotJson", "{products", false},
        CatalogCase{
            "MissingFile",
            R"({"products":{"P":{"updates":[{"brand_id":1,"model_id":1,"version":"V","files":["b.rar"]}]}}})",
            false},
        CatalogCase{
            "NameLeavingTheFolder",
            R"({"products":{"P":{"updates":[{"brand_id":1,"model_id":1,"version":"V","files":["../x.rar"]}]}}})",
            false},
        CatalogCase{
            "CommaInModelName",
            R"({"products":{"P":{"brands":[{"name":"B","id":1,"models":[{"name":"a,b","id":2}]}]}}})",
            false},
        CatalogCase{"UnknownKey", R"({"products":{"P":{"version":["V"]}}})", false}),
    CaseName());

}  // namespace
