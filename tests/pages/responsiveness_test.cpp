// The page's own thread stays free while a worker downloads or copies: a
// timer on it is never late by more than 200 ms. Timing under the sanitizers
// says nothing about the program, so these run in the plain build only.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "app/page_table.h"
#include "install_scene.h"
#include "page_harness.h"
#include "pages/CDownLoadDlg.h"
#include "pages/CInstallToCardDlg.h"
#include "support/scoped_drive.h"
#include "working_pages_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC reports sanitizers through these macros. Clang reports them through __has_feature, which is
// tested only where that builtin exists.
#define QUORVA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVA_SANITIZED 1
#endif
#endif

namespace {

// A tick is late by however much the gap since the previous tick exceeds the 10 ms interval. The
// limit is 200 ms of such lateness.
constexpr int kTickMs = 10;
constexpr qint64 kLateLimitMs = 200;

// Ticks on the page's thread while it is shown and keeps the longest wait
// beyond the tick.
class LatenessProbe {
  public:
    // The timer's parent and the lambda's context are the page, so ticks run on the page's thread
    // and stop with the page.
    explicit LatenessProbe(QObject* owner) : timer_(owner) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, owner, [this] {
            const qint64 now = clock_.elapsed();
            // For ticks at 0 and 35 ms, the lateness is 35 - 0 - 10 = 25 ms. worst_ starts at 0,
            // so an early tick never lowers it.
            worst_ = std::max(worst_, now - last_ - kTickMs);
            last_ = now;
            ++ticks_;
        });
        clock_.start();
        timer_.start();
    }
    qint64 worstLateMs() const { return worst_; }
    int ticks() const { return ticks_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
    int ticks_ = 0;
};

void SkipUnderSanitizers() {
#ifdef QUORVA_SANITIZED
    GTEST_SKIP() << "timing is not checked under the sanitizers";
#endif
}

TEST(Responsiveness, DownloadPageAnswersWhileASlowDownloadRuns) {
    SkipUnderSanitizers();
    // GTEST_SKIP returns only from SkipUnderSanitizers, so the test must check for the skip itself
    // and return.
    if (testing::Test::IsSkipped()) {
        return;
    }
    // 600 << 10 is 614400 bytes.
    const std::string body = RarLikeBody(600 << 10, 3);
    ServedCatalog catalog(
        {CatalogProductEntry{kProduct, 1, "豐田", 1, {{"Altis", 11}}, {"SLOW.rar"}}},
        {{"SLOW.rar", body}}, {"slow=200"});
    ASSERT_TRUE(catalog.running()) << catalog.startError();
    TestFolder program;
    PageUnderTest t;
    t.state.ExeFolder = WindowsFolder(program.path());
    t.state.ModelCode = kVersion;
    catalog.FillUpdateLists(t.state);
    t.Build(7);
    auto* page = qobject_cast<CDownLoadDlg*>(t.page.get());
    ASSERT_NE(page, nullptr);
    LatenessProbe probe(page);
    // No action is taken: the page must end by itself once its worker has finished, with the
    // download's next result.
    const uint32_t result = RunPage(
        *page, [](CKioskDialog&) {}, 60000);
    // The worker is waited out before the page and the probe go out of scope.
    ASSERT_TRUE(WaitForWorkerEnd(page->Worker()));
    EXPECT_EQ(result, ResultOf(PageEnd::DownloadNext));
    // More than 100 ticks of 10 ms means the download lasted over a second, long enough for the
    // lateness figure to mean something.
    EXPECT_GT(probe.ticks(), 100) << "the download took a while";
    testing::Test::RecordProperty("worst_late_ms", static_cast<int>(probe.worstLateMs()));
    EXPECT_LE(probe.worstLateMs(), kLateLimitMs);
}

TEST(Responsiveness, InstallPageAnswersWhileALargeImageIsCopied) {
    SkipUnderSanitizers();
    if (testing::Test::IsSkipped()) {
        return;
    }
    InstallScene scene;
    PageUnderTest& t = scene.t;
    std::map<std::string, std::string> image;
    // 48 files of 4 MiB each, 192 MiB in all, keep the copy running long enough to measure.
    const std::string block = RarLikeBody(4 << 20, 4);
    for (int i = 0; i < 48; ++i) {
        image["KT_Way/Maps/big" + std::to_string(i) + ".dat"] = block;
    }
    WriteFiles(scene.Image(), image);
    scene.WriteSmallCard();
    // Message boxes are answered OK in advance, so none of them waits on a person.
    t.boxes.Answer(kAnswerOk);
    CInstallToCardDlg* page = &scene.BuildPage();
    LatenessProbe probe(page);
    std::vector<int> positions;
    auto* bar = page->ControlAs<QProgressBar>(CInstallToCardDlg::kProgressBar);
    QObject::connect(bar, &QProgressBar::valueChanged, page,
                     [&positions](int value) { positions.push_back(value); });
    const uint32_t result = RunPage(
        *page,
        [&](CKioskDialog& shown) {
            // The second control is pressed only once the install reports that it has completed.
            WhenReady(
                shown, [&] { return page->Install().Completed(); },
                [&] { Press(shown, kControlSecond); }, 120000);
        },
        150000);
    EXPECT_EQ(result, ResultOf(PageEnd::InstallUpdateContents));
    EXPECT_GT(positions.size(), 5u) << "the bar moved on the way";
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scene.card.path())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    // The small card written beforehand already holds one file, so one more file than the image is
    // expected.
    EXPECT_EQ(files, image.size() + 1) << "the image and the user's file";
    testing::Test::RecordProperty("worst_late_ms", static_cast<int>(probe.worstLateMs()));
    EXPECT_LE(probe.worstLateMs(), kLateLimitMs);
}

}  // namespace
