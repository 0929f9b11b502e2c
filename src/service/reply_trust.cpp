/*
 * Decides whether the wizard may act on a service reply, and gives the refusal text shown to the
 * driver. JudgeSignedReply has no network or file access. In a fixed order, it checks that a key
 * exists and that a signature document came, parses it and verifies it with a trusted key. It then
 * checks the signing time against the clock, the expiry, and the newest signing time accepted
 * before. CheckReplyTrust supplies the keys, the signature fetch, the clock and the record of
 * accepted replies. It records the signing time only after a signed acceptance.
 */
#include "service/reply_trust.h"

#include <chrono>
#include <ctime>

#include "app/app_folders.h"
#include "platform/paths.h"
#include "service/accepted_replies.h"

namespace {

constexpr int64_t kOneDay = 24 * 60 * 60;
constexpr const char* kStopped = "更新已停止，未下載任何檔案。";
constexpr const char* kTryLater = "請稍後再試或與QUORVA客服聯絡。";

// What the driver calls the reply.
std::string ReplyName(const std::string& kind) {
    return kind == kVersionReplyKind ? "更新服務回覆的版本資訊" : "更新清單";
}

// A time as the PC shows it.
std::string LocalTimeText(int64_t seconds) {
    // localtime_r is the POSIX reentrant form, so no shared static tm is involved; the 32-byte
    // buffer holds the 16 characters this format produces.
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &parts);
    return text;
}

std::string ClockHint(int64_t now) {
    return "電腦目前的日期與時間是 " + LocalTimeText(now) +
           "，相差超過一天，很可能是電腦的時鐘設定錯誤，請校正日期與時間後再試。";
}

TrustVerdict Refuse(TrustRefusal refusal, std::string message) {
    TrustVerdict verdict;
    verdict.refusal = refusal;
    verdict.message = std::move(message);
    return verdict;
}

}  // namespace

std::string NoTrustedKeyMessage() {
    return "更新精靈沒有設定用來驗證更新服務的公開金鑰，無法確認資料來自QUORVA，" +
           std::string(kStopped) +
           "請在設定檔 wizard.conf（~/.config/quorva/ 或 /etc/quorva/）的 trusted_key "
           "設定金鑰，或重新安裝更新精靈。";
}

std::string UnsignedRepliesAllowedNotice() {
    return std::string("開發者設定 ") + kAcceptUnsignedSwitch +
           " 已開啟：更新服務的回覆即使沒有數位簽章也會被採用，只能用於測試。";
}

TrustVerdict JudgeSignedReply(const TrustedKeys& keys, const SignedReply& reply,
                              const ServiceReply& signatureReply, int64_t now,
                              std::optional<int64_t> newestAccepted) {
    const std::string name = ReplyName(reply.kind);
    // With no usable key and the switch off, a key that was named but failed is reported first, so
    // a mistyped path does not read as an unconfigured wizard.
    if (keys.keys.empty() && !keys.unsignedAllowed) {
        if (!keys.problems.empty()) {
            return Refuse(TrustRefusal::KeyUnusable, "無法讀取用來驗證更新服務的公開金鑰（" +
                                                         keys.problems.front() + "），" + kStopped +
                                                         "請重新安裝更新精靈或與QUORVA客服聯絡。");
        }
        return Refuse(TrustRefusal::NoTrustedKey, NoTrustedKeyMessage());
    }
    // The developer switch takes what has no signature, or none it could check.
    if (keys.unsignedAllowed && (keys.keys.empty() || !signatureReply.received)) {
        // No header is set, so CheckReplyTrust records nothing for a reply taken this way.
        TrustVerdict verdict;
        verdict.takenUnsigned = true;
        return verdict;
    }
    if (!signatureReply.received) {
        // A service without a signature for the reply says so with 404; any
        // other failure is the service's own and is reported as such.
        if (signatureReply.status == 404 || signatureReply.error.empty()) {
            return Refuse(TrustRefusal::Unsigned,
                          name + "沒有數位簽章，無法確認來自QUORVA，" + kStopped + kTryLater);
        }
        return Refuse(TrustRefusal::ServiceFailed, signatureReply.error);
    }
    const std::optional<ReplySignature> signature = ParseReplySignature(signatureReply.bytes);
    if (!signature) {
        return Refuse(TrustRefusal::BadSignature,
                      name + "的數位簽章格式不正確，內容可能遭到竄改，" + kStopped + kTryLater);
    }
    const TrustedKey* key = keys.Find(signature->header.keyId);
    if (key == nullptr) {
        return Refuse(TrustRefusal::UnknownKey,
                      name + "以不受信任的金鑰（" + signature->header.keyId +
                          "）簽署，無法確認來自QUORVA，" + kStopped + kTryLater);
    }
    bool valid = false;
    // Each set of request values is tried in order and the first that verifies is enough; an empty
    // valueChoices leaves valid false and refuses the reply as BadSignature.
    for (const std::vector<RequestValue>& values : reply.valueChoices) {
        if (VerifyReplySignature(key->key, reply.kind, values, reply.body, *signature)) {
            valid = true;
            break;
        }
    }
    if (!valid) {
        return Refuse(TrustRefusal::BadSignature,
                      name + "的數位簽章不正確，內容可能遭到竄改，" + kStopped + kTryLater);
    }
    const SignatureHeader& header = signature->header;
    // Signing times up to kClockToleranceSeconds ahead are taken: with now = 1000, signedAt = 1500
    // passes and 1700 is refused. The clock hint replaces the try-later text only when the gap
    // exceeds kOneDay.
    if (header.signedAt > now + kClockToleranceSeconds) {
        std::string message = name + "的簽署時間（" + LocalTimeText(header.signedAt) +
                              "）晚於電腦目前的時間，無法採用，" + kStopped;
        message += header.signedAt - now > kOneDay ? ClockHint(now) : kTryLater;
        return Refuse(TrustRefusal::SignedInFuture, message);
    }
    // A now equal to expiresAt already counts as expired.
    if (now >= header.expiresAt) {
        std::string message = name + "已於 " + LocalTimeText(header.expiresAt) +
                              " 過期，可能是被重送的舊資料，" + kStopped;
        message += now - header.expiresAt > kOneDay ? ClockHint(now) : kTryLater;
        return Refuse(TrustRefusal::Expired, message);
    }
    // An equal signing time passes, so the same reply can be fetched and accepted again; only
    // strictly older ones are refused.
    if (newestAccepted && header.signedAt < *newestAccepted) {
        return Refuse(TrustRefusal::OlderThanAccepted,
                      name + "比先前已採用的舊（簽署於 " + LocalTimeText(header.signedAt) +
                          "，先前採用的簽署於 " + LocalTimeText(*newestAccepted) +
                          "），可能是被重送的舊資料，" + kStopped + kTryLater);
    }
    TrustVerdict verdict;
    // The header is set only here, after every check passed; CheckReplyTrust uses it to record the
    // signing time.
    verdict.header = header;
    return verdict;
}

TrustVerdict CheckReplyTrust(const SignedReply& reply, const std::string& signatureUrl,
                             const std::vector<RequestValue>& recordValues) {
    const TrustedKeys keys = WizardTrustedKeys();
    const std::string recordFile = AcceptedRepliesFile();
    const std::string record =
        recordFile.empty() ? std::string() : platform::ToNativePath(recordFile).path;
    const std::string recordKey = AcceptedReplyKey(reply.kind, recordValues);
    // The signature is fetched only when a key exists. Otherwise an empty ServiceReply with
    // received false is judged. The switch takes it as unsigned, and with the switch off it is
    // refused before any signature is read.
    const bool askService = !keys.keys.empty();
    const ServiceReply signatureReply = askService ? ServiceGet(signatureUrl) : ServiceReply{};
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    TrustVerdict verdict =
        JudgeSignedReply(keys, reply, signatureReply, now, NewestAcceptedReply(record, recordKey));
    if (verdict.accepted() && verdict.header) {
        RememberAcceptedReply(record, recordKey, verdict.header->signedAt);
    }
    return verdict;
}
