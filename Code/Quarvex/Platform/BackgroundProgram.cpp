#include "Quarvex/Platform/BackgroundProgram.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "Quarvex/Utils/Errors.hpp"

extern char** environ;

namespace quarvex {

namespace {

// `report` (or -1): a descriptor the program gets as kReportDescriptor.
void start_program(const std::vector<std::string>& argv, const std::filesystem::path& log_file, int report) {
  if (argv.empty()) throw QuarvexError("no program given to start");
  // A link planted in the log's place is not followed.
  int log = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (log < 0) throw QuarvexError("cannot write " + log_file.string() + ": " + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, log, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
  if (report >= 0) posix_spawn_file_actions_adddup2(&actions, report, kReportDescriptor);
  // Our sockets (the page's bridge among them) stay ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, report >= 0 ? kReportDescriptor + 1 : 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // No signal blocked, whatever our threads block.
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(log);
  if (rc != 0) throw QuarvexError("cannot start " + argv[0] + ": " + std::strerror(rc));
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

void start_background_program(const std::vector<std::string>& argv, const std::filesystem::path& log_file) {
  start_program(argv, log_file, -1);
}

ProgramReport start_reporting_program(const std::vector<std::string>& argv, const std::filesystem::path& log_file) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw QuarvexError(std::string("cannot make a pipe: ") + std::strerror(errno));
  ProgramReport report(ends[0]);
  // Above the descriptor it becomes, so that dup2 in the child always makes a new one.
  const int write_end = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kReportDescriptor + 1);
  ::close(ends[1]);
  if (write_end < 0) throw QuarvexError(std::string("cannot make a pipe: ") + std::strerror(errno));
  try {
    start_program(argv, log_file, write_end);
  } catch (...) {
    ::close(write_end);
    throw;
  }
  ::close(write_end);
  return report;
}

ProgramReport::~ProgramReport() {
  if (read_end_ >= 0) ::close(read_end_);
}

std::optional<std::string> ProgramReport::first_line(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    if (std::size_t end = received_.find('\n'); end != std::string::npos) return received_.substr(0, end);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{.fd = read_end_, .events = POLLIN, .revents = 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char buffer[512];
    const ssize_t got = ::read(read_end_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::string();
    received_.append(buffer, static_cast<std::size_t>(got));
    if (received_.size() > 4096) return std::string(received_.substr(0, 4096));
  }
}

void keep_report_descriptor_to_ourselves() { ::fcntl(kReportDescriptor, F_SETFD, FD_CLOEXEC); }

void report_to_starter(const std::string& line) {
  const std::string text = line + "\n";
  // A starter that gave up has closed its end: the SIGPIPE that brings is taken here, not fatal.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  // A pipe: a write this short is whole or fails.
  if (::write(kReportDescriptor, text.data(), text.size()) < 0 && errno == EPIPE) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(kReportDescriptor);
}

std::filesystem::path running_executable() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw QuarvexError("cannot find the running program: " + ec.message());
  return exe;
}

}  // namespace quarvex
