// The driver's side of the automation socket against a stand-in wizard that
// answers from a script: replies stay in step with commands even when one
// comes too late, and listings and escapes are read back as sent.
#include "automation_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/test_folder.h"

namespace {

using wizarddrive::AutomationClient;
using wizarddrive::Reply;

// One scripted exchange: the command expected and the reply, sent once
// `release` is ready.
struct Exchange {
    std::string command;
    std::string reply;
    std::shared_future<void> release;
};

// Listens on a socket, takes one client and answers its commands from the
// script, then closes the connection.
class ScriptedWizard {
  public:
    ScriptedWizard(const std::string& path, std::vector<Exchange> script) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, 1), 0);
        thread_ = std::thread([this, script = std::move(script)] { Serve(script); });
    }
    ~ScriptedWizard() {
        // A client that never came must not keep the thread in accept().
        shutdown(listener_, SHUT_RDWR);
        Finish();
        close(listener_);
    }
    // Waits until the script has been played; the commands it received.
    std::vector<std::string> Finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return received_;
    }

  private:
    void Serve(const std::vector<Exchange>& script) {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        std::string input;
        for (const Exchange& exchange : script) {
            size_t end = std::string::npos;
            while ((end = input.find('\n')) == std::string::npos) {
                char buffer[256];
                const ssize_t got = read(client, buffer, sizeof buffer);
                if (got <= 0) {
                    close(client);
                    return;
                }
                input.append(buffer, static_cast<size_t>(got));
            }
            received_.push_back(input.substr(0, end));
            input.erase(0, end + 1);
            // Bounded, so that a test that fails early cannot leave this thread waiting.
            if (exchange.release.valid()) {
                exchange.release.wait_for(std::chrono::seconds(30));
            }
            const std::string reply = exchange.reply + "\n";
            EXPECT_EQ(write(client, reply.data(), reply.size()),
                      static_cast<ssize_t>(reply.size()));
        }
        close(client);
    }

    int listener_ = -1;
    std::thread thread_;
    std::vector<std::string> received_;
};

class AutomationClientTest : public ::testing::Test {
  protected:
    std::string SocketPath() const { return folder_.path() + "/automation.sock"; }
    TestFolder folder_;
};

TEST_F(AutomationClientTest, AReplyThatComesTooLateIsDroppedBeforeTheNextCommand) {
    std::promise<void> slowPage;
    ScriptedWizard wizard(SocketPath(), {{"page", "ok 4\tpage4", slowPage.get_future().share()},
                                         {"box", "ok none", {}}});
    AutomationClient client;
    ASSERT_TRUE(client.TryConnect(SocketPath()));
    const Reply late = client.Send("page", 100);
    EXPECT_FALSE(late.answered);
    EXPECT_FALSE(late.ok);
    EXPECT_NE(late.error.find("no reply to \"page\" within 100 ms"), std::string::npos)
        << late.error;
    slowPage.set_value();
    const Reply box = client.Send("box", 10000);
    EXPECT_TRUE(box.ok) << box.error;
    EXPECT_EQ(box.fields, std::vector<std::string>{"none"});
    EXPECT_EQ(wizard.Finish(), (std::vector<std::string>{"page", "box"}));
}

TEST_F(AutomationClientTest, ListingsErrorsAndEscapesReadBackAsSent) {
    ScriptedWizard wizard(
        SocketPath(), {{"controls",
                        "list 2\nctl1\tQPushButton\tone\\ttab\nctl2\tQLabel\ttwo\\nlines \\\\ end",
                        {}},
                       {"click ctl9", "error no control \"ctl9\" on page 4", {}},
                       {"page", "ok 0\t\t\t0\t0\t", {}}});
    AutomationClient client;
    ASSERT_TRUE(client.TryConnect(SocketPath()));

    const Reply listing = client.Send("controls", 10000);
    ASSERT_TRUE(listing.ok) << listing.error;
    EXPECT_EQ(listing.rows,
              (std::vector<std::vector<std::string>>{{"ctl1", "QPushButton", "one\ttab"},
                                                     {"ctl2", "QLabel", "two\nlines \\ end"}}));

    const Reply refused = client.Send("click ctl9", 10000);
    EXPECT_TRUE(refused.answered);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "no control \"ctl9\" on page 4");

    const Reply between = client.Send("page", 10000);
    ASSERT_TRUE(between.ok) << between.error;
    EXPECT_EQ(between.fields, (std::vector<std::string>{"0", "", "", "0", "0", ""}));
}

TEST_F(AutomationClientTest, AWizardThatEndsClosesTheConversation) {
    ScriptedWizard wizard(SocketPath(), {{"quit", "ok", {}}});
    AutomationClient client;
    ASSERT_TRUE(client.TryConnect(SocketPath()));
    EXPECT_TRUE(client.Send("quit", 10000).ok);
    const Reply after = client.Send("page", 10000);
    EXPECT_FALSE(after.ok);
    EXPECT_TRUE(client.closed());
    EXPECT_NE(after.error.find("closed"), std::string::npos) << after.error;
}

}  // namespace
