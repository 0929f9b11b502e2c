/*
 * Checks that a second start of the wizard hands over to the copy already running and exits. Both
 * copies of the built binary run with the offscreen platform and a private temporary folder, and
 * their stdout and stderr are merged. The test waits for the first copy's listening line, then
 * starts the second and requires it to exit with code 0 within 2 seconds. Finally the first copy
 * must report the raise request and still be running.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Reads the process's output until `text` shows up or the time is over.
bool WaitForOutput(QProcess& process, QByteArray& seen, const QByteArray& text, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Output builds up in seen, so a later call with the same buffer also finds text that arrived
    // earlier.
    while (!seen.contains(text)) {
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        // Gives up once time is over or the process has ended, so waitForReadyRead is never called
        // with zero or less.
        if (left <= 0 || process.state() == QProcess::NotRunning) {
            return false;
        }
        process.waitForReadyRead(left);
        seen += process.readAll();
    }
    return true;
}

TEST(SingleInstance, SecondStartRaisesTheFirstAndLeaves) {
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    // A private temporary folder keeps the instance socket away from a
    // wizard the user may be running on this machine.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", runtime.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", runtime.path());

    QProcess first;
    first.setProcessEnvironment(environment);
    // With merged channels the log lines are found whether they go to stdout or stderr.
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QUORVA_WIZARD_PATH, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    QByteArray firstOutput;
    ASSERT_TRUE(WaitForOutput(first, firstOutput, "instance server listening", 10000))
        << firstOutput.constData();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    second.start(QUORVA_WIZARD_PATH, {});
    ASSERT_TRUE(second.waitForStarted(5000));
    // Only 2 seconds are allowed: a second copy that set up its own server instead of leaving
    // would keep running.
    const bool ended = second.waitForFinished(2000);
    EXPECT_TRUE(ended) << "the second start did not leave within 2 seconds";
    if (ended) {
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_FALSE(second.readAll().contains("instance server listening"));
    } else {
        // A second copy that is still running is killed so it does not outlive the test.
        second.kill();
        second.waitForFinished(2000);
    }

    EXPECT_TRUE(WaitForOutput(first, firstOutput, "raise request received", 5000))
        << firstOutput.constData();
    // The first copy must still be running after the handover.
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
}

}  // namespace
