#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Quarvex/Platform/StopSignal.hpp"

namespace quarvex {
namespace {

using namespace std::chrono_literals;

TEST(StopSignal, OnlyTheRunningCommandIsStoppedAndTheNextOneStartsClear) {
  StopSignal signal;
  EXPECT_EQ(signal.request(), std::nullopt);  // nothing runs: nothing is kept for later
  {
    StopSignal::Running mining(signal, "start_mining_project");
    EXPECT_FALSE(signal.requested());
    EXPECT_EQ(signal.running()->name, "start_mining_project");
    EXPECT_FALSE(signal.running()->stopping);
    EXPECT_NO_THROW(signal.throw_if_requested());
    EXPECT_EQ(signal.request(), "start_mining_project");
    EXPECT_EQ(signal.request(), "start_mining_project");  // a second click changes nothing
    EXPECT_THROW(signal.throw_if_requested(), WorkStopped);
    EXPECT_TRUE(signal.running()->stopping);
  }
  EXPECT_FALSE(signal.requested());
  EXPECT_FALSE(signal.running().has_value());
  StopSignal::Running next(signal, "get_state");
  EXPECT_FALSE(signal.requested());
}

TEST(StopSignal, ARunningCommandIsNamedByWhatItToldItDoes) {
  StopSignal signal;
  signal.describe("the mining of group 31");  // nothing runs: nothing is kept for later
  EXPECT_EQ(signal.request(), std::nullopt);
  {
    StopSignal::Running mining(signal, "start_mining_group");
    signal.describe("the mining of group 31");
    EXPECT_EQ(signal.request(), "the mining of group 31");
    EXPECT_EQ(signal.running()->name, "start_mining_group");  // what a reloaded page matches
  }
  StopSignal::Running next(signal, "start_mining_project");
  EXPECT_EQ(signal.request(), "start_mining_project");
}

TEST(StopSignal, WatchesAreCalledOnceWhileTheyLiveAndAStopCutsASleepShort) {
  StopSignal signal;
  StopSignal::Running running(signal, "analysis");
  int early = 0;
  {
    StopSignal::Watch ended(signal, [&] { ++early; });
  }
  int called = 0;
  StopSignal::Watch watch(signal, [&] { ++called; });

  auto slept = std::async(std::launch::async, [&] {
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(signal.sleep_for(60s), WorkStopped);
    return std::chrono::steady_clock::now() - start;
  });
  std::this_thread::sleep_for(50ms);
  signal.request();
  EXPECT_LT(slept.get(), 30s);
  EXPECT_EQ(called, 1);
  EXPECT_EQ(early, 0);

  int late = 0;
  StopSignal::Watch after(signal, [&] { ++late; });  // a stop asked already: called at once
  EXPECT_EQ(late, 1);
  EXPECT_THROW(signal.sleep_for(0ms), WorkStopped);
}

}  // namespace
}  // namespace quarvex
