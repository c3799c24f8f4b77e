#pragma once
// The events for the page (callbacks and progress), numbered so that a stream can resume and a
// call can name its last one, and the Server-Sent-Events streams (GET /bridge/events) that carry
// them. The newest 1000 are kept for a stream that opens late or resumes.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

class BridgeEventStream {
 public:
  // `kind` names the event ("callback", "progress"); invalid UTF-8 in `data` is replaced.
  void push(const std::string& kind, const Json& data);
  // A "callback" event: the page function `name` called with `args`.
  void push_callback(const std::string& name, const Json& args);
  std::uint64_t last_seq() const;

  // Where a new stream starts: after the event it last saw, else after what any page already got.
  std::uint64_t open_stream(std::optional<std::uint64_t> last_seen);
  void close_stream();
  // The page made a keyed request: a reload under load may take long to open its stream again.
  void page_seen();
  // The frames from `next` on, waiting up to `wait` for one; empty when none came; nullopt once
  // stopping.
  std::optional<std::string> take(std::uint64_t& next, std::chrono::milliseconds wait);
  // True once a stream has been open and for `grace` none has been, nor has the page been seen, or
  // when none has opened within `no_page_limit` of the call; false when stopping instead.
  bool wait_closed(std::chrono::milliseconds grace,
                   std::optional<std::chrono::milliseconds> no_page_limit = std::nullopt);
  void stop();
  bool ever_opened() const;

 private:
  using SteadyClock = std::chrono::steady_clock;
  struct Event {
    std::uint64_t seq;
    std::string frame;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Event> events_;
  std::uint64_t last_seq_ = 0;
  std::uint64_t delivered_ = 0;
  int open_streams_ = 0;
  bool ever_opened_ = false;
  SteadyClock::time_point last_close_{};
  bool stopping_ = false;
};

// Answers GET /bridge/events with a stream of `events` from the request's Last-Event-ID on, a
// comment every `heartbeat` while none come, until the events stop.
void serve_event_stream(BridgeEventStream& events, std::chrono::milliseconds heartbeat, const httplib::Request& req,
                        httplib::Response& res);

}  // namespace quarvex
