#include "Quarvex/Platform/BridgeEventStream.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quarvex {
namespace {

using namespace std::chrono_literals;

std::string frame(int seq, const std::string& kind, const std::string& data) {
  return "id: " + std::to_string(seq) + "\nevent: " + kind + "\ndata: " + data + "\n\n";
}

TEST(BridgeEventStream, FramesAreNumberedAndAStreamResumesAfterWhatItSaw) {
  BridgeEventStream events;
  events.push("progress", Json{{"kind", "line"}, {"text", "a"}});
  events.push_callback("callbackProjects", Json::array({"\xff"}));  // invalid UTF-8 is replaced
  events.push("progress", Json{{"kind", "detail"}, {"text", "c"}});

  std::uint64_t next = events.open_stream(std::nullopt);
  EXPECT_EQ(next, 1u);
  EXPECT_EQ(*events.take(next, 0ms),
            frame(1, "progress", R"({"kind":"line","text":"a"})") +
                frame(2, "callback", "{\"name\":\"callbackProjects\",\"args\":[\"\xEF\xBF\xBD\"]}") +
                frame(3, "progress", R"({"kind":"detail","text":"c"})"));
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(*events.take(next, 0ms), "");  // nothing new: empty, the caller sends a keep-alive

  std::uint64_t resumed = events.open_stream(2);
  EXPECT_EQ(*events.take(resumed, 0ms), frame(3, "progress", R"({"kind":"detail","text":"c"})"));
  // A new stream without a last id starts after what a page already got.
  events.push("progress", Json{{"kind", "line"}, {"text", "d"}});
  std::uint64_t fresh = events.open_stream(std::nullopt);
  EXPECT_EQ(*events.take(fresh, 0ms), frame(4, "progress", R"({"kind":"line","text":"d"})"));
}

TEST(BridgeEventStream, OnlyTheNewestThousandAreKeptForALateStream) {
  BridgeEventStream events;
  for (int i = 1; i <= 1500; ++i) events.push("progress", Json(i));
  std::uint64_t next = events.open_stream(0);
  std::string frames = *events.take(next, 0ms);
  EXPECT_EQ(frames.rfind(frame(501, "progress", "501"), 0), 0u);
  EXPECT_EQ(frames.find(frame(500, "progress", "500")), std::string::npos);
  EXPECT_EQ(next, 1501u);
}

TEST(BridgeEventStream, ATakeWaitsForTheNextEventAndEndsOnStop) {
  BridgeEventStream events;
  std::uint64_t next = events.open_stream(std::nullopt);
  std::thread pusher([&] {
    std::this_thread::sleep_for(30ms);
    events.push("progress", Json("late"));
  });
  EXPECT_EQ(*events.take(next, 10s), frame(1, "progress", "\"late\""));
  pusher.join();
  events.stop();
  EXPECT_FALSE(events.take(next, 10s).has_value());
}

TEST(BridgeEventStream, TheWindowIsClosedOnlyAfterAStreamWasOpenAndNoneForTheGrace) {
  {
    BridgeEventStream never_opened;
    std::thread stopper([&] {
      std::this_thread::sleep_for(150ms);
      never_opened.stop();
    });
    EXPECT_FALSE(never_opened.wait_closed(0ms));
    stopper.join();
  }
  BridgeEventStream events;
  events.open_stream(std::nullopt);
  events.open_stream(std::nullopt);
  events.close_stream();
  std::thread last([&] {
    std::this_thread::sleep_for(100ms);
    events.close_stream();
  });
  auto since = std::chrono::steady_clock::now();
  EXPECT_TRUE(events.wait_closed(200ms));
  EXPECT_GE(std::chrono::steady_clock::now() - since, 300ms);  // the last close, then the grace
  last.join();
}

// Nobody was told the address of a demo started from a page that has gone: it ends by itself.
TEST(BridgeEventStream, NoPageWithinTheLimitCountsAsClosedButAPageThatCameStays) {
  BridgeEventStream never_opened;
  EXPECT_TRUE(never_opened.wait_closed(0ms, 100ms));
  EXPECT_FALSE(never_opened.ever_opened());

  BridgeEventStream opened;
  opened.open_stream(std::nullopt);
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    opened.stop();
  });
  EXPECT_FALSE(opened.wait_closed(0ms, 50ms));  // stopped, not closed: the open page kept it
  EXPECT_TRUE(opened.ever_opened());
  stopper.join();
}

}  // namespace
}  // namespace quarvex
