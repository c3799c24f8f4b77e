#include "Quarvex/Platform/ConnectionThreads.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quarvex {

using SteadyClock = std::chrono::steady_clock;

struct ConnectionThreads::Connection {
  int fd;
  std::uint64_t client;
  std::chrono::milliseconds head_deadline;
  std::atomic<bool> handling{false};
  std::atomic<SteadyClock::rep> head_due;
  bool cut = false;

  Connection(int fd_in, std::uint64_t client_in, std::chrono::milliseconds deadline)
      : fd(fd_in), client(client_in), head_deadline(deadline), head_due(due_from_now(deadline)) {}

  static SteadyClock::rep due_from_now(std::chrono::milliseconds deadline) {
    return (SteadyClock::now() + deadline).time_since_epoch().count();
  }
};

namespace {

thread_local ConnectionThreads::Connection* current_connection = nullptr;

std::uint64_t address_key(const sockaddr_in& address) {
  return (static_cast<std::uint64_t>(ntohl(address.sin_addr.s_addr)) << 16) | ntohs(address.sin_port);
}

// The client of `fd` when it is a socket that our server accepted on `port`.
bool accepted_client(int fd, int port, std::uint64_t& client) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET ||
      ntohs(local.sin_port) != port) {
    return false;
  }
  sockaddr_in peer{};
  size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;  // the listener
  client = address_key(peer);
  return true;
}

}  // namespace

ConnectionThreads::ConnectionThreads(int port, std::size_t max_threads, std::chrono::milliseconds head_deadline)
    : port_(port), max_threads_(max_threads), head_deadline_(head_deadline), watchdog_([this] { watch(); }) {}

ConnectionThreads::~ConnectionThreads() { shutdown(); }

// httplib hands over the job, not the socket: the socket it has just accepted is the one of ours
// whose client is not known yet. The accepting thread calls enqueue right after each accept.
std::shared_ptr<ConnectionThreads::Connection> ConnectionThreads::newest_connection() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = std::atoi(name.c_str());
    std::uint64_t client = 0;
    if (!accepted_client(fd, port_, client) || open_.count(client)) continue;
    auto connection = std::make_shared<Connection>(fd, client, head_deadline_);
    open_[client] = connection;
    return connection;
  }
  return nullptr;
}

void ConnectionThreads::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back({newest_connection(), std::move(job)});
    if (running_ >= max_threads_) return;
    ++running_;
  }
  std::thread([this] { work(); }).detach();
}

void ConnectionThreads::work() {
  std::unique_lock lock(mutex_);
  while (!waiting_.empty()) {
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    current_connection = job.connection.get();
    job.run();
    current_connection = nullptr;
    lock.lock();
    if (job.connection) open_.erase(job.connection->client);
  }
  // shutdown() can only return once this thread has let go of the lock: nothing of ours is
  // touched after that.
  --running_;
  changed_.notify_all();
}

void ConnectionThreads::head_read() {
  if (current_connection) current_connection->handling = true;
}

void ConnectionThreads::answer_sent() {
  if (!current_connection) return;
  current_connection->head_due = Connection::due_from_now(current_connection->head_deadline);
  current_connection->handling = false;
}

// Shutting the socket down wakes the thread that reads from it; the thread closes it as usual.
void ConnectionThreads::cut_late_heads(bool all_waiting) {
  const auto now = SteadyClock::now().time_since_epoch().count();
  for (auto& [client, connection] : open_) {
    if (connection->cut || connection->handling || (!all_waiting && now < connection->head_due)) continue;
    std::uint64_t still = 0;
    // The socket may be closed already and its number taken by a newer one.
    if (accepted_client(connection->fd, port_, still) && still == client) ::shutdown(connection->fd, SHUT_RDWR);
    connection->cut = true;
  }
}

void ConnectionThreads::watch() {
  std::unique_lock lock(mutex_);
  const auto interval = std::max(std::chrono::milliseconds(20), head_deadline_ / 5);
  while (true) {
    changed_.wait_for(lock, interval);
    cut_late_heads(stopping_);
    if (stopping_ && running_ == 0) return;
  }
}

void ConnectionThreads::shutdown() {
  {
    std::unique_lock lock(mutex_);
    if (!stopping_) {
      stopping_ = true;
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return running_ == 0; });
  }
  if (watchdog_.joinable()) watchdog_.join();
}

}  // namespace quarvex
