// A man in the middle between the wizard and the update service: every reply
// it changes, strips or replays is refused with its own box before anything
// is downloaded. quorva-cli query asks as the card and model pages do; when
// it accepts a list, quorva-cli download fetches it as the download page does.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/named_case.h"
#include "support/run_command.h"
#include "support/scoped_environment.h"
#include "support/test_folder.h"
#include "support/test_keys.h"
#include "support/update_service.h"
#include "tampering_proxy.h"

namespace {

using Exchange = TamperingProxy::Exchange;
using Fetch = TamperingProxy::Fetch;

// Two products share brand 1. VLMRE002's Altis (id 11) gets both package files and Camry (id 12)
// only the first, so Camry's genuinely signed list differs from Altis's. VLMTR27 offers only
// version TR27 and is used by the TR27 download case.
const char* kCatalog = R"({
  "products": {
    "VLMRE002": {
      "versions": ["TRV5"],
      "brands": [{"name": "豐田", "id": 1, "models": [
        {"name": "Altis", "id": 11}, {"name": "Camry", "id": 12}]}],
      "latest_tool_version": "V2.0.0.34",
      "updates": [
        {"brand_id": 1, "model_id": 11, "version": "TRV5",
         "files": ["TRV5_Maps_Y24_M07.part1.rar", "TRV5_Navi_Y24_M07.rar"]},
        {"brand_id": 1, "model_id": 12, "version": "TRV5",
         "files": ["TRV5_Maps_Y24_M07.part1.rar"]}
      ]
    },
    "VLMTR27": {
      "versions": ["TR27"],
      "brands": [{"name": "豐田", "id": 1, "models": [{"name": "Altis", "id": 11}]}],
      "latest_tool_version": "V2.0.0.34",
      "updates": [
        {"brand_id": 1, "model_id": 11, "version": "TR27",
         "files": ["TRV5_Maps_Y24_M07.part1.rar"]}
      ]
    }
  }
})";

// SetUp writes these into the catalog folder, and the refused-download checks look for each name
// under the destination.
const std::vector<std::string> kPackageFiles = {"TRV5_Maps_Y24_M07.part1.rar",
                                                "TRV5_Navi_Y24_M07.rar"};
// The attacker's package body. AttackersList lists it with its own correct SHA-1, so only the
// signature, never the digest, can expose the forgery.
const std::string kEvilBody = "Rar!\x1a\x07 KT_Way\\EVIL.txt";

// Seconds in a day, for the signing-time offsets: -8 days lies past the 7-day lifetime, +3 days
// ahead of the clock.
constexpr int64_t kDay = 24 * 60 * 60;

// Wall-clock seconds since the Unix epoch, the unit SigningOptions hands to --signing-time.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Lower-case hex of the 20-byte digest, high nibble first, so a byte 0xA5 gives "a5" and the text
// is always 40 characters.
std::string Sha1Hex(const std::string& bytes) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

// rfind starting at position 0 can only match at index 0, so this is a plain prefix test.
bool Starts(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Replaces the first occurrence only. When `from` is absent, ASSERT_NE records a fatal failure and
// returns from this function alone, leaving the text unchanged while the calling rewrite goes on.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "no '" << from << "' in " << text;
    text.replace(at, from.size(), to);
}

// The rewrites match these by prefix, so the query string after them (such as MID=11) does not
// affect the match.
constexpr const char* kListPage = "/quorva/quorup_NewOBU.aspx";
constexpr const char* kListSignature = "/quorva/quorup_NewOBU.sig";
constexpr const char* kVersionPage = "/quorva/quorup_Version.aspx";
constexpr const char* kVersionSignature = "/quorva/quorup_Version.sig";

// The rewrites, each one attack.
void PassThrough(Exchange&, const Fetch&) {}

// The attacker's own list: its own RAR, with that RAR's correct digest.
void AttackersList(Exchange& exchange) {
    // The whole reply is built from scratch, discarding what the service answered; the file
    // address in it is not the service's.
    exchange.status = 200;
    exchange.contentType = "text/xml; charset=utf-8";
    exchange.body = "<UpdateList><File><hash>" + Sha1Hex(kEvilBody) +
                    "</hash><uri>http://127.0.0.1:9/files/TRV5_Maps_Y24_M07.part1.rar</uri>"
                    "</File></UpdateList>";
}
void StripSignature(Exchange& exchange) {
    // Makes the signature look absent: a 404 with a plain body instead of the signature bytes.
    exchange.status = 404;
    exchange.body = "not found";
}
// Both halves are forged: the list body is replaced and its signature request answers 404.
void ListReplacedAndUnsigned(Exchange& exchange, const Fetch&) {
    if (Starts(exchange.target, kListPage)) {
        AttackersList(exchange);
    } else if (Starts(exchange.target, kListSignature)) {
        StripSignature(exchange);
    }
}
// Only the body changes; the genuine signature, made over the service's own list, still comes with
// it.
void ListReplacedSignatureKept(Exchange& exchange, const Fetch&) {
    if (Starts(exchange.target, kListPage)) {
        AttackersList(exchange);
    }
}
void ListSignatureStripped(Exchange& exchange, const Fetch&) {
    if (Starts(exchange.target, kListSignature)) {
        StripSignature(exchange);
    }
}
void VersionSignatureStripped(Exchange& exchange, const Fetch&) {
    if (Starts(exchange.target, kVersionSignature)) {
        StripSignature(exchange);
    }
}
void VersionModelCodeChanged(Exchange& exchange, const Fetch&) {
    // Replace fails the test if the signed version reply lacks this TRV5 element, so a change in
    // the service's format cannot pass silently.
    if (Starts(exchange.target, kVersionPage)) {
        Replace(exchange.body, "<Version>TRV5</Version>", "<Version>TR27</Version>");
    }
}
void VersionModelIdsChanged(Exchange& exchange, const Fetch&) {
    if (Starts(exchange.target, kVersionPage)) {
        // Gives Altis Camry's id 12 in the version reply's model list, leaving the signature
        // untouched.
        Replace(exchange.body, "Altis,11", "Altis,12");
    }
}
void VersionNewWizardLinkAdded(Exchange& exchange, const Fetch&) {
    if (Starts(exchange.target, kVersionPage)) {
        // Turns the reply into an offer of a newer wizard with a download link, while the
        // signature stays the one made over the original.
        Replace(exchange.body, "<LatestVersion>Y</LatestVersion>",
                "<LatestVersion>N</LatestVersion><ExecptionMsg>請下載新版</ExecptionMsg>"
                "<APUrl>http://127.0.0.1:9/setup.exe</APUrl>");
    }
}
// Camry's genuinely signed list, with its signature, for the Altis request.
void AnotherModelsSignedList(Exchange& exchange, const Fetch& fetch) {
    // The list page and its signature are both refetched with MID=12 in place of MID=11, so the
    // wizard asking about Altis gets Camry's list with Camry's own valid signature. The whole
    // exchange is overwritten, target included.
    if (Starts(exchange.target, kListPage) || Starts(exchange.target, kListSignature)) {
        std::string other = exchange.target;
        Replace(other, "MID=11", "MID=12");
        exchange = fetch(other);
    }
}

// Package bodies on their way: longer than the list says, or one byte changed.
void PackageBodyLonger(Exchange& exchange, const Fetch&) {
    if (Starts(exchange.target, "/files/")) {
        // Appends 4096 bytes to every package body, so each file outgrows the size the signed list
        // records while its start stays intact.
        exchange.body += std::string(4096, 'x');
    }
}
void PackageByteChanged(Exchange& exchange, const Fetch&) {
    // Flips the lowest bit of byte 10 and keeps the length, so only the digest check can notice.
    // The size guard keeps the index inside the body.
    if (Starts(exchange.target, "/files/") && exchange.body.size() > 10) {
        exchange.body[10] ^= 0x01;
    }
}

// One row of both parameterised suites. Fields a case leaves out keep the defaults below, which
// describe an honest exchange.
struct AttackCase {
    const char* name;
    // The proxy's rewrite; PassThrough leaves every answer as the service sent it.
    void (*rewrite)(Exchange&, const Fetch&) = PassThrough;
    // The service's signing time, from now; the lifetime is 7 days.
    int64_t signedFromNow = 0;
    // A run before, straight to a service that signed later, was accepted.
    bool acceptedANewerReplyBefore = false;
    // When false, Cli passes an empty QUORVA_SIGNING_KEY instead of the test run's public key.
    bool wizardTrustsTheKey = true;
    // Written to the card's ProductID.txt; it picks the catalog product the query asks about.
    const char* productId = "VLMRE002";
    // The card's map file: its name gives the card's map date (the update's is 2407).
    const char* cardMaps = "Maps/KEYS_23x01.key";
    // Part of the box the refusal shows; none for the pass-through case.
    const char* boxPart = nullptr;
    // The list is taken and the download refuses the files.
    bool refusedByTheDownload = false;
};

// gtest calls this to print a parameter, so failure messages name the case.
void PrintTo(const AttackCase& c, std::ostream* out) {
    *out << c.name;
}

class ManInTheMiddleTest : public ::testing::TestWithParam<AttackCase> {
  protected:
    // Both package files start with the same six bytes as kEvilBody. The first is 3006 bytes and
    // the second 2006, which is the bound the refused-download check uses.
    void SetUp() override {
        catalog.WriteFile("catalog.json", kCatalog);
        catalog.WriteFile(kPackageFiles[0], "Rar!\x1a\x07" + std::string(3000, 'm'));
        catalog.WriteFile(kPackageFiles[1], "Rar!\x1a\x07" + std::string(2000, 'n'));
    }

    // The service's options: signing, and over HTTPS its certificate.
    std::vector<std::string> SigningOptions(int64_t signedFromNow) const {
        // The signing time is computed on each call, so a case's offset counts from the moment its
        // service starts.
        std::vector<std::string> options = {"--signing-key", TestRunSigningKey().privateKey,
                                            "--signing-time",
                                            std::to_string(Now() + signedFromNow)};
        // Set only after UseHttps; the service then speaks https and its baseUrl() says so.
        if (certificates) {
            options.insert(options.end(), {"--tls-cert", certificates->serverCert, "--tls-key",
                                           certificates->serverKey});
        }
        return options;
    }

    // Over HTTPS: the service and the proxy have certificates the test's CA
    // vouches for, and the wizard (and the proxy) trust that CA.
    void UseHttps() {
        // Must run before any service or proxy is built, since SigningOptions, Cli and Attack read
        // these members. The ScopedEnvironment sets QUORVA_CA_FILE in the test process itself,
        // which is where the proxy's forwarding reads it.
        certificates = MakeTestCertificates(keys.path());
        caFile = std::make_unique<ScopedEnvironment>("QUORVA_CA_FILE", certificates->caFile);
        proxyTls = TamperingProxy::Tls{certificates->serverCert, certificates->serverKey};
    }

    // One attack, over HTTP or (after UseHttps) HTTPS.
    void Attack(const AttackCase& c);

    // quorva-cli with the case's data folder and trusted key.
    CommandResult Cli(const std::string& arguments, bool trustsTheKey) const {
        // XDG_DATA_HOME points quorva-cli's saved data at this case's data folder, which is how an
        // earlier query's accepted reply is remembered. stderr is merged into the output so every
        // box line is searched.
        const std::string key = trustsTheKey ? TestRunSigningKey().publicKey : "";
        const std::string ca =
            certificates ? " QUORVA_CA_FILE=" + ShellQuote(certificates->caFile) : "";
        return RunCommand("XDG_DATA_HOME=" + ShellQuote(data.path()) + ca +
                          " QUORVA_SIGNING_KEY=" + ShellQuote(key) + " " +
                          ShellQuote(QUORVA_CLI_PATH) + " " + arguments + " 2>&1");
    }

    CommandResult Query(const std::string& base, bool trustsTheKey) const {
        return Cli("query --card " + ShellQuote(card.path()) + " --service " + base + " --choose 0",
                   trustsTheKey);
    }

    TestFolder catalog;
    TestFolder card;
    TestFolder data;
    TestFolder downloads;
    TestFolder keys;
    std::optional<TestCertificates> certificates;
    std::optional<TamperingProxy::Tls> proxyTls;
    std::unique_ptr<ScopedEnvironment> caFile;
};

// The value of a `name=value` line of quorva-cli's output.
std::optional<std::string> Line(const std::string& output, const std::string& name) {
    // The leading newline lets the first output line match like any other. The value runs to the
    // next newline, or to the end when there is none. Example: for output "a\nNextPage=7\n" and
    // name "NextPage", at is 2, from is 2+8+2=12, and the result is "7".
    const std::string text = "\n" + output;
    const size_t at = text.find("\n" + name + "=");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const size_t from = at + name.size() + 2;
    return text.substr(from, text.find('\n', from) - from);
}

// Whether a `box: …` line of quorva-cli's output holds `part`.
bool HasBoxWith(const std::string& output, const std::string& part) {
    // Visits each line that starts with "box: ". The taken line drops its leading newline, and the
    // last one may run to the end of the output.
    const std::string text = "\n" + output;
    for (size_t at = text.find("\nbox: "); at != std::string::npos;
         at = text.find("\nbox: ", at + 1)) {
        const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Splits on '|': "a|b" gives {"a","b"} and "a|" gives {"a",""}, while an empty text gives no parts
// at all instead of one empty part.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= text.size() && !text.empty()) {
        const size_t bar = text.find('|', from);
        parts.push_back(text.substr(from, bar - from));
        if (bar == std::string::npos) {
            break;
        }
        from = bar + 1;
    }
    return parts;
}

TEST_P(ManInTheMiddleTest, EveryAttackIsRefusedWithItsOwnBoxBeforeAnyDownload) {
    Attack(GetParam());
}

// A distinct fixture name lets the same cases be instantiated a second time over HTTPS, and it
// hosts the untrusted-proxy test.
class ManInTheMiddleHttpsTest : public ManInTheMiddleTest {};

TEST_P(ManInTheMiddleHttpsTest, EveryAttackIsRefusedWithItsOwnBoxBeforeAnyDownload) {
    UseHttps();
    Attack(GetParam());
}

// A proxy whose certificate no CA the wizard trusts vouches for is not
// talked to at all.
TEST_F(ManInTheMiddleHttpsTest, AProxyWithAnUntrustedCertificateIsRefused) {
    UseHttps();
    card.WriteFile("ProductID.txt", "VLMRE002\r\n");
    card.WriteFile("Maps/KEYS_23x01.key", "k");
    // A second set of certificates, made in its own folder; the proxy presents these instead of
    // the ones UseHttps set up.
    const TestCertificates stranger = MakeTestCertificates(downloads.MakeFolder("stranger"));
    UpdateServiceProcess service(catalog.path(), {}, SigningOptions(0));
    ASSERT_TRUE(service.running()) << service.startError();
    const TamperingProxy::Tls strangersTls{stranger.serverCert, stranger.serverKey};
    TamperingProxy proxy(service.baseUrl(), PassThrough, &strangersTls);
    ASSERT_TRUE(proxy.running());
    const CommandResult query = Query(proxy.baseUrl(), true);
    EXPECT_TRUE(HasBoxWith(query.output, "無法確認更新服務的安全憑證")) << query.output;
    EXPECT_NE(Line(query.output, "NextPage"), "7") << query.output;
    // No target was recorded, so the handshake failed before the proxy handled any request and
    // nothing was forwarded to the service.
    EXPECT_EQ(proxy.targets().size(), 0u);
}

void ManInTheMiddleTest::Attack(const AttackCase& c) {
    // The card comes first, since the query reads the product id and the map file's name from it.
    card.WriteFile("ProductID.txt", std::string(c.productId) + "\r\n");
    card.WriteFile(c.cardMaps, "k");
    // A first query goes straight to a service signed now and must be accepted, so its reply is
    // kept in the data folder. The service that follows signs an hour earlier (-3600 seconds), so
    // its replies are older than the one already taken.
    if (c.acceptedANewerReplyBefore) {
        UpdateServiceProcess newer(catalog.path(), {}, SigningOptions(0));
        ASSERT_TRUE(newer.running()) << newer.startError();
        const CommandResult before = Query(newer.baseUrl(), true);
        ASSERT_EQ(Line(before.output, "NextPage"), "7") << before.output;
    }
    UpdateServiceProcess service(catalog.path(), {}, SigningOptions(c.signedFromNow));
    ASSERT_TRUE(service.running()) << service.startError();
    // The proxy speaks TLS only after UseHttps.
    TamperingProxy proxy(service.baseUrl(), c.rewrite, proxyTls ? &*proxyTls : nullptr);
    ASSERT_TRUE(proxy.running());

    const CommandResult query = Query(proxy.baseUrl(), c.wizardTrustsTheKey);
    const std::optional<std::string> uris = Line(query.output, "UpdateFileUris");
    const std::optional<std::string> hashes = Line(query.output, "UpdateFileHashes");
    const std::optional<std::string> sizes = Line(query.output, "UpdateFileSizes");
    // What the download page would fetch, had the query accepted a list. The
    // man in the middle sits on the way to the files too: their addresses
    // (the service's) lead through the proxy.
    std::optional<CommandResult> download;
    // The download runs only when the query printed a non-empty URI list along with hashes and
    // sizes. A refused query leaves `download` empty.
    if (uris && !uris->empty() && hashes && sizes) {
        std::string arguments = "download --dest " + ShellQuote(downloads.path());
        // A TR27 list is downloaded with its model code passed on; every other case uses the
        // command's default.
        if (Line(query.output, "ModelCode") == "TR27") {
            arguments += " --model TR27";
        }
        const std::vector<std::string> uriList = Split(*uris);
        const std::vector<std::string> hashList = Split(*hashes);
        const std::vector<std::string> sizeList = Split(*sizes);
        // The three lists are paired by position, stopping at the shortest. Each URI is moved onto
        // the proxy's address so the bodies pass through the rewrite too, and each argument takes
        // the form URI=SHA1:SIZE.
        for (size_t i = 0; i < uriList.size() && i < hashList.size() && i < sizeList.size(); ++i) {
            std::string uri = uriList[i];
            Replace(uri, service.baseUrl(), proxy.baseUrl());
            arguments += " " + ShellQuote(uri + "=" + hashList[i] + ":" + sizeList[i]);
        }
        download = Cli(arguments, c.wizardTrustsTheKey);
    }
    // The query must have accepted the list, and the refusal must come from the download with exit
    // code 1 and the case's box.
    if (c.refusedByTheDownload) {
        ASSERT_TRUE(download) << query.output;
        EXPECT_EQ(download->exitCode, 1) << download->output;
        EXPECT_TRUE(HasBoxWith(download->output, c.boxPart)) << download->output;
        EXPECT_EQ(download->output.find("更新檔案下載完成"), std::string::npos);
        // Nothing of the bodies is kept, whole or in part.
        for (const std::string& name : kPackageFiles) {
            const std::string kept = downloads.path() + "/更新精靈/" + name;
            EXPECT_FALSE(std::filesystem::exists(kept)) << kept;
            // A leftover .partial file is allowed only up to 3006 bytes, the larger package file
            // as SetUp writes it; anything more means appended bytes were kept.
            EXPECT_FALSE(std::filesystem::exists(kept + ".partial") &&
                         std::filesystem::file_size(kept + ".partial") > 3006)
                << "a part grew past the signed size";
        }
        return;
    }
    if (download) {
        // A case that expects a box but still reached the download must see it fail, and the
        // pass-through download must succeed.
        EXPECT_EQ(download->exitCode, c.boxPart == nullptr ? 0 : 1) << download->output;
    }

    // File GETs seen by the proxy and by the service are added together. The sum is only compared
    // with zero, so counting one request twice does not matter.
    uint64_t fetched = proxy.FileRequests();
    for (const std::string& name : kPackageFiles) {
        fetched += service.Stats(name).gets;
    }
    // The pass-through case: no box at all, and two file requests through the proxy, one per
    // package file.
    if (c.boxPart == nullptr) {
        EXPECT_EQ(query.output.find("box: "), std::string::npos) << query.output;
        EXPECT_EQ(Line(query.output, "NextPage"), "7") << query.output;
        EXPECT_EQ(proxy.FileRequests(), kPackageFiles.size());
        return;
    }
    // Every other case must be refused at the query with its own box, before any list is taken or
    // any file is asked for.
    EXPECT_TRUE(HasBoxWith(query.output, c.boxPart)) << query.output;
    EXPECT_NE(Line(query.output, "NextPage"), "7") << query.output;
    EXPECT_TRUE(!uris || uris->empty()) << query.output;
    EXPECT_EQ(fetched, 0u) << "nothing may be downloaded";
}

// Each case sets only the fields its attack needs. The card map date 25x01 in
// ListOlderThanTheCardAnsweredNo is later than the update's 2407, while the default 23x01 is
// earlier.
const auto kAttacks = ::testing::Values(
    AttackCase{.name = "NothingChanged"},
    AttackCase{.name = "ListReplacedAndUnsigned",
               .rewrite = ListReplacedAndUnsigned,
               .boxPart = "更新清單沒有數位簽章"},
    AttackCase{.name = "ListReplacedSignatureKept",
               .rewrite = ListReplacedSignatureKept,
               .boxPart = "更新清單的數位簽章不正確"},
    AttackCase{.name = "ListSignatureStripped",
               .rewrite = ListSignatureStripped,
               .boxPart = "更新清單沒有數位簽章"},
    AttackCase{.name = "VersionReplyModelCodeChanged",
               .rewrite = VersionModelCodeChanged,
               .boxPart = "更新服務回覆的版本資訊的數位簽章不正確"},
    AttackCase{.name = "VersionReplyModelIdsChanged",
               .rewrite = VersionModelIdsChanged,
               .boxPart = "更新服務回覆的版本資訊的數位簽章不正確"},
    AttackCase{.name = "VersionReplyNewWizardLinkAdded",
               .rewrite = VersionNewWizardLinkAdded,
               .boxPart = "更新服務回覆的版本資訊的數位簽章不正確"},
    AttackCase{.name = "VersionReplySignatureStripped",
               .rewrite = VersionSignatureStripped,
               .boxPart = "更新服務回覆的版本資訊沒有數位簽章"},
    AttackCase{.name = "AnotherModelsSignedList",
               .rewrite = AnotherModelsSignedList,
               .boxPart = "更新清單的數位簽章不正確"},
    AttackCase{.name = "ExpiredReplies", .signedFromNow = -8 * kDay, .boxPart = "過期"},
    AttackCase{.name = "RepliesSignedInTheFuture",
               .signedFromNow = 3 * kDay,
               .boxPart = "晚於電腦目前的時間"},
    AttackCase{.name = "RepliesOlderThanOnesAcceptedBefore",
               .signedFromNow = -3600,
               .acceptedANewerReplyBefore = true,
               .boxPart = "比先前已採用的舊"},
    AttackCase{.name = "NoTrustedKeyConfigured",
               .wizardTrustsTheKey = false,
               .boxPart = "更新精靈沒有設定用來驗證更新服務的公開金鑰"},
    AttackCase{.name = "ListOlderThanTheCardAnsweredNo",
               .cardMaps = "Maps/KEYS_25x01.key",
               .boxPart = "比記憶卡上的圖資（2025年01月版）舊"},
    AttackCase{.name = "PackageBodyLongerThanTheSignedSize",
               .rewrite = PackageBodyLonger,
               .boxPart = "大小與更新清單記載的不符",
               .refusedByTheDownload = true},
    AttackCase{.name = "Tr27FileWithAWrongDigest",
               .rewrite = PackageByteChanged,
               .productId = "VLMTR27",
               .boxPart = "因流量過大",
               .refusedByTheDownload = true});

// Both instantiations run the same cases; CaseName gives each its name.
INSTANTIATE_TEST_SUITE_P(Http, ManInTheMiddleTest, kAttacks, CaseName());

INSTANTIATE_TEST_SUITE_P(Https, ManInTheMiddleHttpsTest, kAttacks, CaseName());

}  // namespace
