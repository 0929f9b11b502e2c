// The windowless page queue: order of messages, a worker's box shown on the
// loop's thread in its place among the messages, and the end of pumping.
#include "install/page_message_loop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/events.h"

namespace {

// A worker posts 1000 messages while this thread takes them; each wParam and lParam must equal the
// count received so far, so the 5th message arrives as 2004 with wParam 4 and lParam -4.
TEST(PageMessageLoop, HandsOverMessagesInPostOrder) {
    PageMessageLoop loop;
    std::thread worker([&] {
        for (uint32_t i = 0; i < 1000; ++i) {
            loop.Post(2000 + i, i, -static_cast<intptr_t>(i));
        }
    });
    std::vector<uint32_t> received;
    while (received.size() < 1000) {
        // The long wait only guards against a hang; an empty optional means nothing arrived in
        // time.
        const auto message = loop.Next(10000);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->wParam, received.size());
        EXPECT_EQ(message->lParam, -static_cast<intptr_t>(received.size()));
        received.push_back(message->message);
    }
    worker.join();
    EXPECT_EQ(received.front(), 2000u);
    EXPECT_EQ(received.back(), 2999u);
    // Once all 1000 have been taken, a zero wait finds the queue empty.
    EXPECT_FALSE(loop.Next(0).has_value());
}

// Invoke from the worker blocks until this thread runs the task between messages 1 and 3, and
// returns the task's value to the worker.
TEST(PageMessageLoop, RunsAWorkersTaskOnItsOwnThreadAfterEarlierMessages) {
    PageMessageLoop loop;
    const std::thread::id loopThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::vector<int> order;
    int answer = 0;
    std::thread worker([&] {
        loop.Post(1, 0, 0);
        answer = loop.Invoke([&] {
            ranOn = std::this_thread::get_id();
            order.push_back(2);
            return 7;
        });
        loop.Post(3, 0, 0);
    });
    // The task's own push counts toward the three entries, so the loop ends after message 3.
    while (order.size() < 3) {
        const auto message = loop.Next(10000);
        ASSERT_TRUE(message.has_value());
        order.push_back(static_cast<int>(message->message));
    }
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ranOn, loopThread);
    EXPECT_EQ(answer, 7);
}

// Invoke on the loop's own thread runs the task directly and queues nothing.
TEST(PageMessageLoop, RunsATaskOfItsOwnThreadAtOnce) {
    PageMessageLoop loop;
    EXPECT_EQ(loop.Invoke([] { return 5; }), 5);
    EXPECT_FALSE(loop.Next(0).has_value());
}

// With no worker started in state, pumping ends as soon as both queued messages have been handled.
TEST(PumpUntilIdle, EndsWhenNothingIsQueuedAndNoWorkerRuns) {
    PageMessageLoop loop;
    WizardState state;
    loop.Post(1, 0, 0);
    loop.Post(2, 0, 0);
    std::vector<uint32_t> handled;
    EXPECT_TRUE(PumpUntilIdle(
        loop, state,
        [&](const PageMessageLoop::Message& message) {
            handled.push_back(message.message);
            return true;
        },
        10000));
    EXPECT_EQ(handled, (std::vector<uint32_t>{1, 2}));
}

// StartWorker marks a worker as running in state, so the pump keeps waiting after message 1
// empties the queue; setting go lets the worker post 9.
TEST(PumpUntilIdle, WaitsForTheLastMessageOfARunningWorker) {
    PageMessageLoop loop;
    WizardState state;
    auto go = platform::CreateEvent(platform::Event::ResetMode::Manual);
    StartWorker(state, [&] {
        go->Wait(10000);
        loop.Post(9, 0, 0);
    });
    loop.Post(1, 0, 0);
    std::vector<uint32_t> handled;
    // The worker posts only after the queue has been emptied once.
    EXPECT_TRUE(PumpUntilIdle(
        loop, state,
        [&](const PageMessageLoop::Message& message) {
            handled.push_back(message.message);
            go->Set();
            return true;
        },
        10000));
    EXPECT_EQ(handled, (std::vector<uint32_t>{1, 9}));
}

// A handler returning false stops the pump at once, yet the result is still true and message 2 is
// left queued.
TEST(PumpUntilIdle, StopsWhenThePageEnds) {
    PageMessageLoop loop;
    WizardState state;
    loop.Post(1, 0, 0);
    loop.Post(2, 0, 0);
    std::vector<uint32_t> handled;
    EXPECT_TRUE(PumpUntilIdle(
        loop, state,
        [&](const PageMessageLoop::Message& message) {
            handled.push_back(message.message);
            return false;
        },
        10000));
    EXPECT_EQ(handled, std::vector<uint32_t>{1});
    EXPECT_TRUE(loop.Next(0).has_value()) << "the rest stays queued";
}

}  // namespace
