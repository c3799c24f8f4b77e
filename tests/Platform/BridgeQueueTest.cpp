#include "Quarvex/Platform/BridgeQueue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Quarvex/Platform/StopSignal.hpp"

namespace quarvex {
namespace {

using namespace std::chrono_literals;

// Commands named by what they do: "fail", "stop", "throw_int", "wait" (until released), else
// they note their name and send one callback.
class ScriptedCommands : public BridgeCommands {
 public:
  void check(const std::string&, const Json&) const override {}
  bool runs_beside_queue(const std::string&) const override { return false; }
  void call(const std::string& name, const Json& args, CallbackSink& callbacks) const override {
    if (name == "fail") throw std::runtime_error("it broke");
    if (name == "stop") throw WorkStopped();
    if (name == "throw_int") throw 7;
    if (name == "wait") {
      started_.set_value();
      release_.get_future().wait();
    }
    {
      std::lock_guard lock(mutex_);
      ran_.push_back(name);
    }
    callbacks.callback("done", args);
  }
  std::vector<std::string> ran() const {
    std::lock_guard lock(mutex_);
    return ran_;
  }
  mutable std::promise<void> started_;
  mutable std::promise<void> release_;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::string> ran_;
};

TEST(BridgeCommand, WhatACommandThrowsBecomesItsOutcome) {
  ScriptedCommands commands;
  BridgeEventStream events;
  struct Case {
    const char* name;
    bool ok;
    bool stopped;
    const char* error;
  };
  for (const Case& c : {Case{"record", true, false, ""}, Case{"fail", false, false, "it broke"},
                        Case{"stop", false, true, "stopped at the user's request"},
                        Case{"throw_int", false, false, "unknown failure"}}) {
    BridgeOutcome outcome = run_bridge_command(commands, events, c.name, Json::array({1}));
    EXPECT_EQ(outcome.ok, c.ok) << c.name;
    EXPECT_EQ(outcome.stopped, c.stopped) << c.name;
    EXPECT_EQ(outcome.error, c.error) << c.name;
  }
  // The one callback went to the stream, and each outcome names the stream's last event.
  EXPECT_EQ(events.last_seq(), 1u);
  std::uint64_t next = events.open_stream(0);
  EXPECT_EQ(*events.take(next, 0ms), "id: 1\nevent: callback\ndata: {\"name\":\"done\",\"args\":[1]}\n\n");
  EXPECT_EQ(run_bridge_command(commands, events, "record", Json::array()).last_event, 2u);
}

// A queue whose first call runs until the test releases it.
class BridgeQueueTest : public ::testing::Test {
 protected:
  BridgeQueueTest() { queue.start(); }
  ~BridgeQueueTest() override { queue.stop(); }
  std::future<BridgeOutcome> submit_running() {
    auto running = queue.submit("wait", Json::array());
    commands.started_.get_future().wait();
    return running;
  }

  ScriptedCommands commands;
  BridgeEventStream events;
  BridgeQueue queue{commands, events};
};

TEST_F(BridgeQueueTest, RunsCallsInArrivalOrderAndRefusesOnceStopping) {
  auto first = submit_running();
  auto second = queue.submit("b", Json::array());
  auto third = queue.submit("c", Json::array());
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);  // behind the running one
  commands.release_.set_value();
  EXPECT_TRUE(first.get().ok);
  EXPECT_TRUE(second.get().ok);
  EXPECT_TRUE(third.get().ok);
  EXPECT_EQ(commands.ran(), (std::vector<std::string>{"wait", "b", "c"}));

  queue.stop();
  BridgeOutcome late = queue.submit("d", Json::array()).get();
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.error, "Quarvex is shutting down");
  EXPECT_EQ(commands.ran().size(), 3u);
}

TEST_F(BridgeQueueTest, CallsStillQueuedAtTheStopAreRefusedWhileTheRunningOneEnds) {
  auto running = submit_running();
  auto queued = queue.submit("never", Json::array());
  std::thread stopper([&] { queue.stop(); });
  // Once stopping, a new call is refused at once; the ones queued before wait with "never".
  while (queue.submit("probe", Json::array()).wait_for(0ms) != std::future_status::ready) {
    std::this_thread::sleep_for(1ms);
  }
  commands.release_.set_value();
  stopper.join();
  EXPECT_TRUE(running.get().ok);
  EXPECT_EQ(queued.get().error, "Quarvex is shutting down");
  EXPECT_EQ(commands.ran(), (std::vector<std::string>{"wait"}));
}

}  // namespace
}  // namespace quarvex
