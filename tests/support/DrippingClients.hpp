#pragma once
// Hostile clients for the local servers' tests, on 127.0.0.1 only.
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvex::test_support {

// This process's sockets that a server of it accepted on `port`: connections the server holds,
// unlike those still in the kernel's queue.
inline std::size_t accepted_sockets(int port) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET ||
        ntohs(local.sin_port) != port) {
      continue;
    }
    size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0) ++count;
  }
  return count;
}

// Raises this process's limit of open files towards `wanted`; what it is now.
inline std::size_t open_files_allowed(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = std::min<rlim_t>(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

// Clients that open a request and send one more header line now and then, never ending it.
class DrippingClients {
 public:
  DrippingClients(int port, int count, std::chrono::milliseconds every,
                  const char* head = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n") {
    for (int i = 0; i < count; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        continue;
      }
      send(fd, head);
      sockets_.push_back(fd);
      // A server's listen queue may be short: a burst would have connections dropped and retried.
      if (i % 4 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    dripper_ = std::thread([this, every] {
      std::unique_lock lock(mutex_);
      for (int round = 0; round < 200 && !stop_; ++round) {  // bounded: at most 200 lines each
        if (stopped_.wait_for(lock, every, [this] { return stop_; })) break;
        for (int fd : sockets_) send(fd, "X-Slow: 1\r\n");
      }
    });
  }
  ~DrippingClients() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    dripper_.join();
    for (int fd : sockets_) ::close(fd);
  }
  std::size_t connected() const { return sockets_.size(); }
  // How many the server has hung up on.
  std::size_t cut() const {
    std::size_t count = 0;
    for (int fd : sockets_) {
      char byte;
      if (::recv(fd, &byte, 1, MSG_DONTWAIT) == 0) ++count;
    }
    return count;
  }

 private:
  static void send(int fd, const char* text) { (void)::send(fd, text, std::strlen(text), MSG_NOSIGNAL); }
  std::vector<int> sockets_;
  std::thread dripper_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
};


}  // namespace quarvex::test_support
