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
#include <utility>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex::test_support {

struct Event {
  std::string id;
  std::string kind;
  Json data;
};

// What the page gets from loading the address Quarvex opened: the load's status and, when its
// script could trade the address's ticket, the session key and the ticket for the next load.
struct OpenedPage {
  int status = 0;
  std::string key;
  std::string next_ticket;
  httplib::Headers session() const { return {{"X-Quarvex-Key", key}}; }
};

inline std::string ticket_of(const std::string& target) { return target.substr(target.find("ticket=") + 7); }

// Trades `ticket` as the page's script does: {status, body}.
inline std::pair<int, std::string> trade_ticket(int port, const std::string& ticket, httplib::Headers headers = {}) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  headers.emplace("X-Quarvex-Ticket", ticket);
  auto res = client.Post("/bridge/session", headers, "", "text/plain");
  if (!res) return {0, ""};
  return {res->status, res->body};
}

inline OpenedPage open_page(int port, const std::string& target, const httplib::Headers& headers = {}) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  auto res = client.Get(target.c_str(), headers);
  if (!res) return {};
  OpenedPage page{res->status, "", ""};
  if (res->status != 200) return page;
  auto [status, body] = trade_ticket(port, ticket_of(target));
  if (status != 200) return page;
  Json answer = Json::parse(body);
  page.key = answer["key"].get<std::string>();
  page.next_ticket = answer["ticket"].get<std::string>();
  return page;
}

class EventReader {
 public:
  // `key` goes in X-Quarvex-Key unless empty (then `headers` carry what is tried instead).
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
