#pragma once
// The connections of a local server, each on a thread of its own once its request head is in, so
// that slow clients cannot take the threads the page needs. A fixed pool of 24 was held by 40
// clients that sent a header line now and then and never ended their request: each line restarts
// the read timeout. So a connection waits for its head on one watching thread (the head is looked
// at in the socket's buffer, not read); it gets a thread only once the head is whole, and is cut
// when the head is not whole within a deadline. A head that does not show the session key gets a
// thread from a small budget of its own, and its connection ends after the answer.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace quarvex {

struct ConnectionLimits {
  // Connections whose head showed the key (every one, where no key is asked for), served at once.
  std::size_t keyed_threads = 256;
  std::size_t keyless_threads = 16;
  // Connections still sending their first head; past this many the oldest is cut.
  std::size_t waiting_heads = 2048;
  // A head (line and headers) must be in within this; a browser sends it at once.
  std::chrono::milliseconds head_deadline{std::chrono::seconds(5)};
};

class ConnectionThreads : public httplib::TaskQueue {
 public:
  // The complete head as received; true when it shows the key.
  using KeyCheck = std::function<bool(const std::string& head)>;

  // `port`: the server's own, to tell its accepted sockets from others of the process. Without
  // `shows_key` every connection counts as keyed. Over TLS the head cannot be seen: a connection
  // gets its thread when its first bytes are in.
  ConnectionThreads(int port, ConnectionLimits limits, KeyCheck shows_key = {}, bool tls = false);
  ~ConnectionThreads() override;

  void enqueue(std::function<void()> job) override;
  // Cuts the connections that wait for a request, and waits for those that answer one.
  void shutdown() override;

  // Called on the connection's own thread: a request head is in (its handler may run for long,
  // such as the event stream), or its answer is out (the next head's deadline starts).
  static void head_read();
  static void answer_sent();

  struct Connection;  // one accepted socket and the state of its request

 private:
  struct Lane {
    std::size_t max_threads;
    std::deque<std::shared_ptr<Connection>> ready;
    std::size_t running = 0;
  };

  std::shared_ptr<Connection> newest_connection(bool skip_known);
  // By value: the waiting list it leaves may hold the only other reference.
  void dispatch(std::shared_ptr<Connection> connection, bool keyed);
  void cut_waiting(const std::shared_ptr<Connection>& connection);
  void look_at_head(const std::shared_ptr<Connection>& connection);
  void work(Lane& lane);
  void watch();
  void cut_late_heads(bool all);
  bool idle() const;

  const int port_;
  const ConnectionLimits limits_;
  const KeyCheck shows_key_;
  const bool tls_;
  const int epoll_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Lane keyed_;
  Lane keyless_;
  std::map<int, std::shared_ptr<Connection>> waiting_;           // by socket, until the head is in
  std::map<std::uint64_t, std::shared_ptr<Connection>> open_;    // by the client's address and port
  std::map<int, std::uint64_t> open_sockets_;
  std::set<int> foreign_sockets_;  // other files of the process, when last looked at
  bool stopping_ = false;
  std::thread watchdog_;
};

}  // namespace quarvex
