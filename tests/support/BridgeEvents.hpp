#pragma once
// A page's view of the bridge, for tests: the first load of its address, and its event stream
// read in the background.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex::test_support {

struct Event {
  std::string id;
  std::string kind;
  Json data;
};

// What the browser gets from loading the address Quarvex opened: where it is sent on, and the
// session cookie as a Cookie header for the requests that follow ("" when none was set).
struct OpenedPage {
  int status = 0;
  std::string location;
  std::string cookie;
};

inline OpenedPage open_page(int port, const std::string& target, const httplib::Headers& headers = {}) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  auto res = client.Get(target.c_str(), headers);
  if (!res) return {};
  OpenedPage page{res->status, res->get_header_value("Location"), ""};
  std::string set_cookie = res->get_header_value("Set-Cookie");
  page.cookie = set_cookie.substr(0, set_cookie.find(';'));
  return page;
}

class EventReader {
 public:
  // `key` goes in X-Quarvex-Key unless empty (then `headers` carry the session, as a cookie).
  EventReader(int port, const std::string& key, httplib::Headers headers = {}) : client_("127.0.0.1", port) {
    client_.set_read_timeout(30, 0);
    if (!key.empty()) headers.emplace("X-Quarvex-Key", key);
    thread_ = std::thread([this, headers] {
      client_.Get("/bridge/events", headers, [this](const char* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        buffer_.append(data, size);
        connected_ = true;
        parse();
        changed_.notify_all();
        return !closing_;
      });
    });
  }
  ~EventReader() { close(); }

  // Ends the stream from our side, as a closed window does.
  void close() {
    closing_ = true;
    if (thread_.joinable()) thread_.join();
  }

  bool wait(const std::function<bool(const std::vector<Event>&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done(events_); });
  }
  bool wait_connected() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return connected_; });
  }
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void parse() {
    for (std::size_t end; (end = buffer_.find("\n\n")) != std::string::npos;) {
      std::string frame = buffer_.substr(0, end);
      buffer_.erase(0, end + 2);
      Event event;
      std::istringstream lines(frame);
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("id: ", 0) == 0) event.id = line.substr(4);
        if (line.rfind("event: ", 0) == 0) event.kind = line.substr(7);
        if (line.rfind("data: ", 0) == 0) event.data = Json::parse(line.substr(6));
      }
      if (!event.kind.empty()) events_.push_back(event);
    }
  }

  httplib::Client client_;
  std::thread thread_;
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string buffer_;
  bool connected_ = false;
  std::vector<Event> events_;
};

}  // namespace quarvex::test_support
