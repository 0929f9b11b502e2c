// The update service cannot be reached: Next on the card page says why in a
// box, and the card page stays for another try. The card is left as it was.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "demo_road.h"
#include "e2e_support.h"
#include "road_steps.h"
#include "wizard_driver.h"

namespace {

// A port on 127.0.0.1 that refuses connections for the life of the object:
// bound, so nobody else gets it, but never listening.
class ClosedPort {
  public:
    ClosedPort() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ >= 0 &&
            bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~ClosedPort() {
        if (socket_ >= 0) {
            close(socket_);
        }
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }

  private:
    int socket_ = -1;
    int port_ = 0;
};

TEST(ServiceUnreachable, NextOnTheCardPageShowsTheCauseAndTheCardPageStays) {
    e2e::DemoRoad road;
    ClosedPort closed;
    ASSERT_GT(closed.port(), 0) << "no port could be bound";
    road.options().serviceBase = "http://127.0.0.1:" + std::to_string(closed.port());
    wizarddrive::WizardDriver driver(road.options());
    ASSERT_NO_FATAL_FAILURE(e2e::DriveToCardPage(driver));
    ASSERT_TRUE(driver.WaitForPage(4, e2e::kPageWaitMs)) << driver.error() << driver.Log();

    // Twice: the page stays usable after the box.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
        const auto box = driver.WaitForBox(e2e::kPageWaitMs);
        ASSERT_TRUE(box) << driver.error() << driver.Log();
        EXPECT_EQ(box->text, "無法與伺服器建立連線") << "attempt " << attempt;
        EXPECT_EQ(box->icon, "critical");
        EXPECT_EQ(box->buttons.size(), 1u);
        ASSERT_TRUE(driver.Answer("ok")) << driver.error();
        ASSERT_TRUE(driver.WaitForPage(4, e2e::kPageWaitMs)) << driver.error();
        const auto next = driver.FindControl("ctl1");
        ASSERT_TRUE(next) << driver.error();
        EXPECT_TRUE(next->enabled);
    }
    const auto shown = driver.PagesShown();
    ASSERT_TRUE(shown) << driver.error();
    EXPECT_EQ(*shown, (std::vector<int>{1, 2, 3, 4}));
    const auto history = driver.History();
    ASSERT_TRUE(history) << driver.error();
    size_t boxes = 0;
    for (const wizarddrive::Shown& item : *history) {
        boxes += item.kind == "box" ? 1 : 0;
    }
    EXPECT_EQ(boxes, 2u);

    ASSERT_TRUE(driver.Quit()) << driver.error();
    ASSERT_TRUE(driver.WaitForExit(e2e::kExitWaitMs)) << driver.error();
    EXPECT_EQ(e2e::FilesOf(road.card()), road.cardBefore());
}

}  // namespace
