#pragma once
// The page server's connections, each on a thread of its own, so that slow clients cannot take
// every thread from the page. A fixed pool of 24 was held by 40 clients that sent a header line
// now and then and never ended their request: each line restarts the read timeout. So a request
// head must also arrive whole within a deadline; a connection still sending one after it is cut.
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
#include <thread>

namespace quarvex {

class ConnectionThreads : public httplib::TaskQueue {
 public:
  // `port`: the server's own, to tell its accepted sockets from others of the process. Past
  // `max_threads` open connections, new ones wait for a thread.
  ConnectionThreads(int port, std::size_t max_threads, std::chrono::milliseconds head_deadline);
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
  struct Job {
    std::shared_ptr<Connection> connection;
    std::function<void()> run;
  };

  std::shared_ptr<Connection> newest_connection();
  void work();
  void watch();
  void cut_late_heads(bool all_waiting);

  const int port_;
  const std::size_t max_threads_;
  const std::chrono::milliseconds head_deadline_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> waiting_;
  std::map<std::uint64_t, std::shared_ptr<Connection>> open_;  // by the client's address and port
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::thread watchdog_;
};

}  // namespace quarvex
