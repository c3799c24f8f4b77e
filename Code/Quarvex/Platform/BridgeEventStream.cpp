#include "Quarvex/Platform/BridgeEventStream.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace quarvex {
namespace {

constexpr std::size_t kKeptEvents = 1000;

}  // namespace

void BridgeEventStream::push(const std::string& kind, const Json& data) {
  {
    std::lock_guard lock(mutex_);
    std::uint64_t seq = ++last_seq_;
    events_.push_back({seq, "id: " + std::to_string(seq) + "\nevent: " + kind +
                                "\ndata: " + data.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n"});
    while (events_.size() > kKeptEvents) events_.pop_front();
  }
  changed_.notify_all();
}

void BridgeEventStream::push_callback(const std::string& name, const Json& args) {
  push("callback", Json{{"name", name}, {"args", args}});
}

std::uint64_t BridgeEventStream::last_seq() const {
  std::lock_guard lock(mutex_);
  return last_seq_;
}

std::uint64_t BridgeEventStream::open_stream(std::optional<std::uint64_t> last_seen) {
  std::lock_guard lock(mutex_);
  ++open_streams_;
  ever_opened_ = true;
  return (last_seen ? *last_seen : delivered_) + 1;
}

void BridgeEventStream::close_stream() {
  {
    std::lock_guard lock(mutex_);
    --open_streams_;
    last_close_ = SteadyClock::now();
  }
  changed_.notify_all();
}

void BridgeEventStream::page_seen() {
  std::lock_guard lock(mutex_);
  if (open_streams_ == 0) last_close_ = std::max(last_close_, SteadyClock::now());
}

std::optional<std::string> BridgeEventStream::take(std::uint64_t& next, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [&] { return stopping_ || last_seq_ >= next; });
  if (stopping_) return std::nullopt;
  std::string frames;
  for (const auto& event : events_) {
    if (event.seq >= next) frames += event.frame;
  }
  if (last_seq_ >= next) {
    next = last_seq_ + 1;
    delivered_ = std::max(delivered_, last_seq_);
  }
  return frames;
}

bool BridgeEventStream::wait_closed(std::chrono::milliseconds grace,
                                    std::optional<std::chrono::milliseconds> no_page_limit) {
  const SteadyClock::time_point since = SteadyClock::now();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (ever_opened_ && open_streams_ == 0 && SteadyClock::now() - last_close_ >= grace) return true;
    if (!ever_opened_ && no_page_limit && SteadyClock::now() - since >= *no_page_limit) return true;
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  return false;
}

bool BridgeEventStream::ever_opened() const {
  std::lock_guard lock(mutex_);
  return ever_opened_;
}

void BridgeEventStream::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

void serve_event_stream(BridgeEventStream& events, std::chrono::milliseconds heartbeat, const httplib::Request& req,
                        httplib::Response& res) {
  std::optional<std::uint64_t> last_seen;
  if (req.has_header("Last-Event-ID")) {
    try {
      last_seen = std::stoull(req.get_header_value("Last-Event-ID"));
    } catch (const std::exception&) {
    }
  }
  auto next = std::make_shared<std::uint64_t>(events.open_stream(last_seen));
  auto opened = std::make_shared<bool>(false);
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [&events, heartbeat, next, opened](std::size_t, httplib::DataSink& sink) {
        std::string frames;
        if (!*opened) {
          *opened = true;
          frames = "retry: 1000\n\n";
        } else {
          auto taken = events.take(*next, heartbeat);
          if (!taken) return false;
          frames = taken->empty() ? ": keep-alive\n\n" : std::move(*taken);
        }
        return sink.write(frames.data(), frames.size());
      },
      [&events](bool) { events.close_stream(); });
}

}  // namespace quarvex
