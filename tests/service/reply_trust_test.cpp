// Whether the wizard acts on a reply: a valid signature by a trusted key,
// within its lifetime, not older than one accepted before; several trusted
// keys at once for a key change.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "reply_signing.h"
#include "service/accepted_replies.h"
#include "service/reply_trust.h"
#include "service/trusted_keys.h"
#include "support/named_case.h"
#include "support/scoped_environment.h"
#include "support/test_folder.h"
#include "support/test_keys.h"

namespace {

// Seconds in a day, used to place signing times days before or after the current time.
constexpr int64_t kDay = 24 * 60 * 60;
// The request that every signature in this file covers.
const std::vector<RequestValue> kValues = UpdateListValues(1, 11, "TRV5", "VLMRE002");
const std::string kBody = "<hash>0123456789abcdef0123456789abcdef01234567</hash><uri>u</uri>";

// The wall clock in whole seconds since the epoch. JudgeSignedReply is given this as the current
// time, so signing times are set relative to it rather than fixed.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A reply as if the signature page answered with HTTP 200, carrying the document as both bytes and
// text.
ServiceReply Received(const std::string& document) {
    ServiceReply reply;
    reply.received = true;
    reply.status = 200;
    reply.bytes = document;
    reply.text = document;
    return reply;
}

// The reply for a missing signature page: status 404 and the service's error text, with received
// left unset.
ServiceReply NotFound() {
    ServiceReply reply;
    reply.status = 404;
    reply.error = "更新服務回應錯誤 (HTTP 404)，請稍後再試。";
    return reply;
}

// Publisher keys "old" and "new" and a stranger's key; the wizard trusts
// what each test configures.
class ReplyTrustTest : public ::testing::Test {
  protected:
    // Three independent key pairs in the fixture's folder. Which of them the wizard trusts depends
    // on the TrustedKeys each test builds.
    void SetUp() override {
        oldKey = MakeTestSigningKey(folder.path(), "old");
        newKey = MakeTestSigningKey(folder.path(), "new");
        strangerKey = MakeTestSigningKey(folder.path(), "stranger");
    }

    // The signature document of the reply, signed by `key` named `keyId`.
    std::string Signed(const TestSigningKey& key, const std::string& keyId, int64_t signedAt,
                       const std::string& body = kBody) const {
        std::string error;
        // A lifetime of 7 days, from which the freshness cases count.
        const std::optional<ReplySigner> signer =
            LoadReplySigner({key.privateKey, keyId, signedAt, 7}, error);
        // A signer that fails to load marks the test failed and yields an empty document instead
        // of dereferencing an empty optional.
        EXPECT_TRUE(signer) << error;
        return signer ? signer->Sign(kUpdateListReplyKind, kValues, body) : std::string();
    }

    TrustVerdict Judge(const TrustedKeys& keys, const ServiceReply& signature,
                       std::optional<int64_t> newestAccepted = std::nullopt,
                       const std::string& body = kBody) const {
        // Checks the document against the update-list request for kValues and body, at the current
        // time. newestAccepted is the signing time of the newest reply accepted before for this
        // request, if there is one.
        return JudgeSignedReply(keys, {kUpdateListReplyKind, {kValues}, body}, signature, Now(),
                                newestAccepted);
    }

    TestFolder folder;
    TestSigningKey oldKey;
    TestSigningKey newKey;
    TestSigningKey strangerKey;
    // Only what a test configures is trusted.
    ScopedEnvironment noEnvironmentKey{"QUORVA_SIGNING_KEY", std::nullopt};
    // Unset for the fixture's life, so an unsigned reply is refused unless a test sets the switch
    // itself.
    ScopedEnvironment noSwitch{"QUORVA_INSECURE_ACCEPT_UNSIGNED_REPLIES", std::nullopt};
};

// One freshness case: where the signing time lies relative to now, optionally the newest accepted
// time relative to the signing time, the expected refusal, and whether its message names the
// clock.
struct FreshnessCase {
    const char* name;
    int64_t signedFromNow = -3600;                              // seconds; the lifetime is 7 days
    // A positive value makes the accepted reply newer than this one, so 1 means one second newer,
    // which is refused. 0 and negative values pass.
    std::optional<int64_t> acceptedFromSigning = std::nullopt;  // newest accepted, relative
    TrustRefusal refusal = TrustRefusal::None;
    bool namesTheClock = false;
};

void PrintTo(const FreshnessCase& c, std::ostream* out) {
    *out << c.name;
}

class FreshnessTest : public ReplyTrustTest, public ::testing::WithParamInterface<FreshnessCase> {};

TEST_P(FreshnessTest, RefusesStaleAndFutureRepliesEachWithItsOwnMessage) {
    const FreshnessCase& c = GetParam();
    const TrustedKeys keys = LoadTrustedKeys({{"new", newKey.publicKey}});
    const int64_t signedAt = Now() + c.signedFromNow;
    std::optional<int64_t> accepted;
    if (c.acceptedFromSigning) {
        // The accepted time is counted from the signing time. For example, −86400 puts it a day
        // before the signature.
        accepted = signedAt + *c.acceptedFromSigning;
    }
    const TrustVerdict verdict = Judge(keys, Received(Signed(newKey, "new", signedAt)), accepted);
    EXPECT_EQ(verdict.refusal, c.refusal) << verdict.message;
    // The clock term appears only in the far-off cases, expired for 30 days or signed 3 days
    // ahead. A reply an hour out either way is refused without it.
    EXPECT_EQ(verdict.message.find("時鐘") != std::string::npos, c.namesTheClock)
        << verdict.message;
    // An accepted verdict carries the parsed header with exactly the signed time. Every refused
    // verdict here must carry the phrase checked in the else branch.
    if (c.refusal == TrustRefusal::None) {
        ASSERT_TRUE(verdict.header);
        EXPECT_EQ(verdict.header->signedAt, signedAt);
    } else {
        EXPECT_NE(verdict.message.find("未下載任何檔案"), std::string::npos) << verdict.message;
    }
}

// In ExpiredAnHourAgo the signing time is 7 × 86400 + 3600 = 608400 seconds ago, so the
// 604800-second lifetime ended 3600 seconds ago. A signature 60 seconds ahead of the clock passes
// and one 3600 seconds ahead is refused, so the allowed clock difference is at least a minute and
// less than an hour.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreshnessTest,
    ::testing::Values(FreshnessCase{.name = "SignedAnHourAgo"},
                      FreshnessCase{.name = "SignedAMinuteAheadOfThePcsClock", .signedFromNow = 60},
                      FreshnessCase{.name = "ExpiredAnHourAgo",
                                    .signedFromNow = -7 * kDay - 3600,
                                    .refusal = TrustRefusal::Expired},
                      FreshnessCase{.name = "ExpiredAMonthAgoNamesTheClock",
                                    .signedFromNow = -37 * kDay,
                                    .refusal = TrustRefusal::Expired,
                                    .namesTheClock = true},
                      FreshnessCase{.name = "SignedAnHourInTheFuture",
                                    .signedFromNow = 3600,
                                    .refusal = TrustRefusal::SignedInFuture},
                      FreshnessCase{.name = "SignedThreeDaysInTheFutureNamesTheClock",
                                    .signedFromNow = 3 * kDay,
                                    .refusal = TrustRefusal::SignedInFuture,
                                    .namesTheClock = true},
                      FreshnessCase{.name = "SameAsTheNewestAccepted", .acceptedFromSigning = 0},
                      FreshnessCase{.name = "NewerThanTheNewestAccepted",
                                    .acceptedFromSigning = -kDay},
                      FreshnessCase{.name = "OlderThanTheNewestAccepted",
                                    .acceptedFromSigning = 1,
                                    .refusal = TrustRefusal::OlderThanAccepted}),
    CaseName());

TEST_F(ReplyTrustTest, KeyRotationAcceptsTheNewKeyOnlyWhileItIsTrusted) {
    // Signed a minute ago, well within the lifetime, so only the key decides the outcome.
    const std::string byNewKey = Signed(newKey, "new", Now() - 60);
    // Trusting the old and the new key together lets replies signed by either one through during a
    // key change.
    const TrustedKeys both =
        LoadTrustedKeys({{"old", oldKey.publicKey}, {"new", newKey.publicKey}});
    ASSERT_EQ(both.keys.size(), 2u);
    EXPECT_TRUE(Judge(both, Received(byNewKey)).accepted());
    EXPECT_TRUE(Judge(both, Received(Signed(oldKey, "old", Now() - 60))).accepted());

    // Once only the old key is trusted, the new key's reply is UnknownKey, and the message names
    // the key id "new" that the document carried.
    const TrustedKeys onlyOld = LoadTrustedKeys({{"old", oldKey.publicKey}});
    const TrustVerdict refused = Judge(onlyOld, Received(byNewKey));
    EXPECT_EQ(refused.refusal, TrustRefusal::UnknownKey);
    EXPECT_NE(refused.message.find("不受信任的金鑰（new）"), std::string::npos) << refused.message;
}

TEST_F(ReplyTrustTest, AKeyIsFoundByItsConfiguredIdOrItsFingerprint) {
    const TrustedKeys keys = LoadTrustedKeys({{"new", newKey.publicKey}});
    ASSERT_EQ(keys.keys.size(), 1u);
    // The fingerprint LoadTrustedKeys computed. A document naming it as key id finds the key just
    // as the configured id "new" does.
    const std::string fingerprint = keys.keys[0].fingerprint;
    EXPECT_TRUE(Judge(keys, Received(Signed(newKey, fingerprint, Now()))).accepted());
    // A key id the wizard trusts does not make another key's signature good.
    const TrustVerdict stranger = Judge(keys, Received(Signed(strangerKey, "new", Now())));
    // The id does find a trusted key, so the refusal is BadSignature, not UnknownKey.
    EXPECT_EQ(stranger.refusal, TrustRefusal::BadSignature);
}

TEST_F(ReplyTrustTest, EnvironmentNamesSeveralKeysAndTheirIdsAreFingerprints) {
    // QUORVA_SIGNING_KEY holds two public key paths joined by a colon. With no configured keys
    // passed in, LoadTrustedKeys takes both, each with its fingerprint as its key id.
    ScopedEnvironment both("QUORVA_SIGNING_KEY", oldKey.publicKey + ":" + newKey.publicKey);
    const TrustedKeys keys = LoadTrustedKeys({});
    ASSERT_EQ(keys.keys.size(), 2u);
    EXPECT_EQ(keys.keys[0].keyId, keys.keys[0].fingerprint);
    EXPECT_NE(keys.keys[0].fingerprint, keys.keys[1].fingerprint);
    EXPECT_TRUE(keys.problems.empty());
}

// The wizard trusts the keys its wizard.conf names; QUORVA_SIGNING_KEY, when
// set, takes their place.
TEST_F(ReplyTrustTest, WizardTrustsTheKeysOfWizardConfUnlessTheEnvironmentNamesOthers) {
    TestFolder config;
    // A config home whose quorva/wizard.conf holds one line of the form "trusted_key = new
    // <path>". XDG_CONFIG_HOME points there, so WizardTrustedKeys reads this file.
    std::filesystem::create_directories(config.path() + "/quorva");
    std::ofstream(config.path() + "/quorva/wizard.conf")
        << "trusted_key = new " << newKey.publicKey << "\n";
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path());
    const std::string byNewKey = Signed(newKey, "new", Now() - 60);
    {
        // Without the variable, the key named "new" in wizard.conf is trusted and the reply is
        // accepted.
        const ScopedEnvironment noVariable("QUORVA_SIGNING_KEY", std::nullopt);
        const TrustedKeys keys = WizardTrustedKeys();
        ASSERT_NE(keys.Find("new"), nullptr);
        EXPECT_TRUE(Judge(keys, Received(byNewKey)).accepted());
    }
    // A variable naming only the old key replaces the wizard.conf keys rather than adding to them,
    // so the new key's reply becomes UnknownKey.
    const ScopedEnvironment variable("QUORVA_SIGNING_KEY", oldKey.publicKey);
    const TrustedKeys keys = WizardTrustedKeys();
    EXPECT_EQ(keys.Find("new"), nullptr);
    EXPECT_EQ(Judge(keys, Received(byNewKey)).refusal, TrustRefusal::UnknownKey);
}

TEST_F(ReplyTrustTest, KeysThatCannotBeUsedAreReportedNotSkipped) {
    // Each entry fails in its own way: a file that does not exist, an id with a blank and '!', and
    // a private key where a public one belongs. None of them loads, and each leaves one problem.
    const TrustedKeys keys = LoadTrustedKeys({{"missing", folder.path() + "/missing.pub.pem"},
                                              {"bad id!", newKey.publicKey},
                                              {"private", newKey.privateKey}});
    EXPECT_TRUE(keys.keys.empty());
    ASSERT_EQ(keys.problems.size(), 3u);
    const TrustVerdict verdict = Judge(keys, Received(Signed(newKey, "new", Now())));
    // With problems and no usable key, the verdict is KeyUnusable rather than NoTrustedKey, and
    // the message names the failing file.
    EXPECT_EQ(verdict.refusal, TrustRefusal::KeyUnusable);
    EXPECT_NE(verdict.message.find("missing.pub.pem"), std::string::npos) << verdict.message;
}

// signature maps the signer's valid document to the reply the signature page gave. refusal is the
// expected verdict, and messagePart is a text the message must contain.
struct SignatureFaultCase {
    const char* name;
    ServiceReply (*signature)(const std::string& document);
    TrustRefusal refusal;
    const char* messagePart;
};

void PrintTo(const SignatureFaultCase& c, std::ostream* out) {
    *out << c.name;
}

class SignatureFaultTest : public ReplyTrustTest,
                           public ::testing::WithParamInterface<SignatureFaultCase> {};

TEST_P(SignatureFaultTest, IsRefusedWithItsOwnMessage) {
    const SignatureFaultCase& c = GetParam();
    const TrustedKeys keys = LoadTrustedKeys({{"new", newKey.publicKey}});
    // A valid document is signed now with the trusted key, and then replaced by what the case's
    // signature function returns.
    const TrustVerdict verdict = Judge(keys, c.signature(Signed(newKey, "new", Now())));
    EXPECT_EQ(verdict.refusal, c.refusal);
    EXPECT_NE(verdict.message.find(c.messagePart), std::string::npos) << verdict.message;
}

// A 404 counts as unsigned and a 500 as a service failure. An HTML page does not parse. A real
// header with a well-formed 88-character signature parses but does not verify. Both of these last
// two are BadSignature, each with a different message part.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureFaultTest,
    ::testing::Values(
        SignatureFaultCase{"NoSignatureDocument", [](const std::string&) { return NotFound(); },
                           TrustRefusal::Unsigned, "更新清單沒有數位簽章"},
        SignatureFaultCase{"ServiceFailsOnTheSignature",
                           [](const std::string&) {
                               ServiceReply reply;
                               reply.status = 500;
                               reply.error = "更新服務回應錯誤 (HTTP 500)，請稍後再試。";
                               return reply;
                           },
                           TrustRefusal::ServiceFailed, "HTTP 500"},
        SignatureFaultCase{"HtmlInsteadOfASignature",
                           [](const std::string&) { return Received("<html></html>"); },
                           TrustRefusal::BadSignature, "格式不正確"},
        SignatureFaultCase{"SignatureOfAnotherBody",
                           [](const std::string& document) {
                               return Received(document.substr(0, document.find("signature: ")) +
                                               "signature: " + std::string(86, 'A') + "==\n");
                           },
                           TrustRefusal::BadSignature, "數位簽章不正確"}),
    CaseName());

TEST_F(ReplyTrustTest, WithoutAnyKeyTheMessageSaysWhereKeysAreConfigured) {
    // No keys at all and no signature give NoTrustedKey, whose message points to wizard.conf and
    // its trusted_key setting.
    const TrustVerdict verdict = Judge(LoadTrustedKeys({}), NotFound());
    EXPECT_EQ(verdict.refusal, TrustRefusal::NoTrustedKey);
    EXPECT_NE(verdict.message.find("wizard.conf"), std::string::npos) << verdict.message;
    EXPECT_NE(verdict.message.find("trusted_key"), std::string::npos) << verdict.message;
}

TEST_F(ReplyTrustTest, DeveloperSwitchTakesUnsignedRepliesButNotBadSignatures) {
    // With the switch set, a missing signature is taken whether or not a key is configured, and
    // takenUnsigned records it.
    ScopedEnvironment developerSwitch("QUORVA_INSECURE_ACCEPT_UNSIGNED_REPLIES", "1");
    const TrustVerdict noKey = Judge(LoadTrustedKeys({}), NotFound());
    EXPECT_TRUE(noKey.accepted());
    EXPECT_TRUE(noKey.takenUnsigned);
    const TrustedKeys keys = LoadTrustedKeys({{"new", newKey.publicKey}});
    EXPECT_TRUE(Judge(keys, NotFound()).takenUnsigned);
    const std::string document = Signed(newKey, "new", Now());
    // A signature that is present still counts. The body with one blank added no longer matches
    // it, so the reply is BadSignature despite the switch.
    EXPECT_EQ(Judge(keys, Received(document), std::nullopt, kBody + " ").refusal,
              TrustRefusal::BadSignature);
}

TEST(AcceptedReplies, KeepTheNewestSigningTimePerReply) {
    TestFolder folder;
    const std::string file = folder.path() + "/quorva/accepted-replies";
    // Record keys for two requests that differ only in the model id, 11 and 12, so each keeps its
    // own time. A key never stored reads as nullopt.
    const std::string altis = AcceptedReplyKey(kUpdateListReplyKind, kValues);
    const std::string camry =
        AcceptedReplyKey(kUpdateListReplyKind, UpdateListValues(1, 12, "TRV5", "VLMRE002"));
    EXPECT_EQ(NewestAcceptedReply(file, altis), std::nullopt);
    EXPECT_TRUE(RememberAcceptedReply(file, altis, 2000));
    EXPECT_TRUE(RememberAcceptedReply(file, altis, 1000));  // an older one lowers nothing
    EXPECT_TRUE(RememberAcceptedReply(file, camry, 500));
    // After 2000 and then 1000 the record stays at 2000, and the 500 of the other request is kept
    // apart from it.
    EXPECT_EQ(NewestAcceptedReply(file, altis), 2000);
    EXPECT_EQ(NewestAcceptedReply(file, camry), 500);
    // Values with blanks, tabs or line ends cannot break the record's lines.
    const std::string odd = AcceptedReplyKey(kVersionReplyKind, {{"pid", "A\tB\nC D"}});
    EXPECT_TRUE(RememberAcceptedReply(file, odd, 7));
    EXPECT_EQ(NewestAcceptedReply(file, odd), 7);
    // Storing the odd key left the earlier records as they were.
    EXPECT_EQ(NewestAcceptedReply(file, altis), 2000);
}

}  // namespace
