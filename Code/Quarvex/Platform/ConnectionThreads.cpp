#include "Quarvex/Platform/ConnectionThreads.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {

using SteadyClock = std::chrono::steady_clock;

struct ConnectionThreads::Connection {
  int fd;
  std::uint64_t client;
  std::chrono::milliseconds head_deadline;
  std::function<void()> job;
  std::atomic<bool> handling{false};
  std::atomic<SteadyClock::rep> head_due;
  std::atomic<bool> keyless{false};
  bool cut = false;

  Connection(int fd_in, std::uint64_t client_in, std::chrono::milliseconds deadline)
      : fd(fd_in), client(client_in), head_deadline(deadline), head_due(due_from_now(deadline)) {}

  static SteadyClock::rep due_from_now(std::chrono::milliseconds deadline) {
    return (SteadyClock::now() + deadline).time_since_epoch().count();
  }
};

namespace {

// Larger heads are refused: httplib itself takes no longer lines than this.
constexpr std::size_t kLargestHead = 16 * 1024;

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

// httplib listens with a backlog of 5: a burst of connections, such as a flood, would have the
// page's own connect wait for the retransmission of its dropped SYN, a second or more. Listening
// again on the socket only lengthens its queue.
void widen_backlog(int port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = std::atoi(entry.path().filename().string().c_str());
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET ||
        ntohs(local.sin_port) != port) {
      continue;
    }
    int listening = 0;
    size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening) ::listen(fd, SOMAXCONN);
  }
}

int new_epoll() {
  int fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (fd < 0) throw QuarvexError("the local server cannot watch its connections");
  return fd;
}

}  // namespace

ConnectionThreads::ConnectionThreads(int port, ConnectionLimits limits, KeyCheck shows_key, bool tls)
    : port_(port),
      limits_(limits),
      shows_key_(std::move(shows_key)),
      tls_(tls),
      epoll_(new_epoll()),
      keyed_{limits.keyed_threads, {}, 0},
      keyless_{limits.keyless_threads, {}, 0},
      watchdog_([this] { watch(); }) {
  widen_backlog(port);
}

ConnectionThreads::~ConnectionThreads() {
  shutdown();
  ::close(epoll_);
}

// httplib hands over the job, not the socket: the socket it has just accepted is the one of ours
// whose client is not known yet. The accepting thread calls enqueue right after each accept, and
// must be quick about it, as the listener's backlog is short: the sockets known to be ours or not
// to be are passed over unasked, unless nothing else is found (a number may have been reused).
std::shared_ptr<ConnectionThreads::Connection> ConnectionThreads::newest_connection(bool skip_known) {
  if (!skip_known) foreign_sockets_.clear();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = std::atoi(entry.path().filename().string().c_str());
    if (skip_known && (open_sockets_.count(fd) || foreign_sockets_.count(fd))) continue;
    std::uint64_t client = 0;
    if (!accepted_client(fd, port_, client)) {
      foreign_sockets_.insert(fd);
      continue;
    }
    if (open_.count(client)) continue;
    foreign_sockets_.erase(fd);
    auto connection = std::make_shared<Connection>(fd, client, limits_.head_deadline);
    open_[client] = connection;
    open_sockets_[fd] = client;
    return connection;
  }
  return skip_known ? newest_connection(false) : nullptr;
}

void ConnectionThreads::enqueue(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  auto connection = newest_connection(true);
  if (!connection) {
    // Not one of ours to watch: it is served, but from the small budget.
    connection = std::make_shared<Connection>(-1, 0, limits_.head_deadline);
    connection->job = std::move(job);
    return dispatch(connection, false);
  }
  connection->job = std::move(job);
  epoll_event watched{};
  watched.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
  watched.data.fd = connection->fd;
  waiting_[connection->fd] = connection;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, connection->fd, &watched) != 0) return cut_waiting(connection);
  if (waiting_.size() > limits_.waiting_heads) {
    auto oldest = std::min_element(waiting_.begin(), waiting_.end(), [](const auto& a, const auto& b) {
      return a.second->head_due < b.second->head_due;
    });
    cut_waiting(oldest->second);
  }
}

void ConnectionThreads::dispatch(std::shared_ptr<Connection> connection, bool keyed) {
  if (connection->fd >= 0 && waiting_.erase(connection->fd)) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, connection->fd, nullptr);
  }
  connection->keyless = !keyed;
  connection->head_due = Connection::due_from_now(connection->head_deadline);
  Lane& lane = keyed ? keyed_ : keyless_;
  lane.ready.push_back(connection);
  if (lane.running >= lane.max_threads) return;
  ++lane.running;
  std::thread([this, &lane] { work(lane); }).detach();
}

// The job then reads the end of the stream at once and closes the socket as usual.
void ConnectionThreads::cut_waiting(const std::shared_ptr<Connection>& connection) {
  ::shutdown(connection->fd, SHUT_RDWR);
  connection->cut = true;
  dispatch(connection, false);
}

void ConnectionThreads::look_at_head(const std::shared_ptr<Connection>& connection) {
  std::array<char, kLargestHead> buffer;
  ssize_t got = ::recv(connection->fd, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got <= 0) return dispatch(connection, false);  // gone: the job only closes it
  if (tls_) return dispatch(connection, true);
  std::string seen(buffer.data(), static_cast<std::size_t>(got));
  std::size_t end = seen.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (seen.size() == buffer.size()) cut_waiting(connection);
    return;  // more is to come: the socket reports it
  }
  seen.resize(end + 2);
  dispatch(connection, !shows_key_ || shows_key_(seen));
}

void ConnectionThreads::work(Lane& lane) {
  std::unique_lock lock(mutex_);
  while (!lane.ready.empty()) {
    auto connection = std::move(lane.ready.front());
    lane.ready.pop_front();
    lock.unlock();
    current_connection = connection.get();
    connection->job();
    current_connection = nullptr;
    lock.lock();
    if (connection->fd >= 0) {
      open_.erase(connection->client);
      open_sockets_.erase(connection->fd);
    }
  }
  // shutdown() can only return once this thread has let go of the lock: nothing of ours is
  // touched after that.
  --lane.running;
  changed_.notify_all();
}

void ConnectionThreads::head_read() {
  if (current_connection) current_connection->handling = true;
}

// A keyless connection ends after its answer, so that it never waits on a thread for a next
// request; the browser opens a new one.
void ConnectionThreads::answer_sent() {
  if (!current_connection) return;
  current_connection->head_due = Connection::due_from_now(current_connection->head_deadline);
  current_connection->handling = false;
  if (current_connection->keyless && current_connection->fd >= 0) ::shutdown(current_connection->fd, SHUT_RD);
}

// Running connections that wait too long for their next head; shutting the socket down wakes the
// thread that reads from it, and the thread closes it as usual.
void ConnectionThreads::cut_late_heads(bool all) {
  const auto now = SteadyClock::now().time_since_epoch().count();
  std::vector<std::shared_ptr<Connection>> late_waiting;
  for (auto& [fd, connection] : waiting_) {
    if (all || now >= connection->head_due) late_waiting.push_back(connection);
  }
  for (const auto& connection : late_waiting) cut_waiting(connection);
  for (auto& [client, connection] : open_) {
    if (connection->cut || connection->handling || (!all && now < connection->head_due)) continue;
    std::uint64_t still = 0;
    // The socket may be closed already and its number taken by a newer one.
    if (accepted_client(connection->fd, port_, still) && still == client) ::shutdown(connection->fd, SHUT_RDWR);
    connection->cut = true;
  }
}

bool ConnectionThreads::idle() const { return waiting_.empty() && keyed_.running == 0 && keyless_.running == 0; }

void ConnectionThreads::watch() {
  const auto interval =
      std::clamp(limits_.head_deadline / 5, std::chrono::milliseconds(20), std::chrono::milliseconds(200));
  std::array<epoll_event, 64> ready;
  while (true) {
    int count = ::epoll_wait(epoll_, ready.data(), static_cast<int>(ready.size()), static_cast<int>(interval.count()));
    std::unique_lock lock(mutex_);
    for (int i = 0; i < count; ++i) {
      auto found = waiting_.find(ready[static_cast<std::size_t>(i)].data.fd);
      if (found != waiting_.end()) look_at_head(found->second);
    }
    cut_late_heads(stopping_);
    if (stopping_ && idle()) return;
  }
}

void ConnectionThreads::shutdown() {
  {
    std::unique_lock lock(mutex_);
    if (!stopping_) {
      stopping_ = true;
      changed_.notify_all();
    }
    // The watcher cuts what waits; the threads then end one by one.
    while (!idle()) changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (watchdog_.joinable()) watchdog_.join();
}

}  // namespace quarvex
