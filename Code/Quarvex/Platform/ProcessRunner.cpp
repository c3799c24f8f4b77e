#include "Quarvex/Platform/ProcessRunner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>

#include "Quarvex/Platform/StagedFile.hpp"
#include "Quarvex/Platform/StopSignal.hpp"
#include "Quarvex/Utils/Errors.hpp"

extern char** environ;

namespace quarvex {
namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw QuarvexError(std::string("pipe failed: ") + std::strerror(errno));
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
};

std::vector<std::string> child_environment(const ProcessSpec& spec) {
  std::map<std::string, std::string> overrides(spec.extra_env.begin(), spec.extra_env.end());
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos && overrides.count(entry.substr(0, eq))) continue;
    env.push_back(std::move(entry));
  }
  for (const auto& [key, value] : spec.extra_env) env.push_back(key + "=" + value);
  return env;
}

// Reads both pipes to their ends without letting either fill up and block the child.
void drain(int out_fd, std::string& out, int err_fd, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  char buffer[65536];
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// Until the child has ended, leaving it unreaped: while it is a zombie its process id, and so its
// group's, cannot go to another process.
void wait_for_end(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

int reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

}  // namespace

ProcessResult PosixProcessRunner::run(const ProcessSpec& spec) {
  if (spec.argv.empty()) throw QuarvexError("no program given to run");
  const std::string& program = spec.argv[0];

  if (stop_) stop_->throw_if_requested();

  Pipe out_pipe;
  Pipe err_pipe;
  std::unique_ptr<StagedFile> out_file;
  if (spec.stdout_file) out_file = std::make_unique<StagedFile>(*spec.stdout_file);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const char* input = spec.stdin_file ? spec.stdin_file->c_str() : "/dev/null";
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_file ? out_file->descriptor() : out_pipe.write_end, STDOUT_FILENO);
  if (spec.capture_stderr) posix_spawn_file_actions_adddup2(&actions, err_pipe.write_end, STDERR_FILENO);
  if (!spec.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.cwd.c_str());

  std::vector<char*> argv;
  for (const auto& arg : spec.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = child_environment(spec);
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // Looked up here, not by posix_spawnp: that searches after the chdir, so an empty or "." entry
  // of PATH would start a program of that name lying in the folder we run in (a repository's own
  // "git", say).
  std::string executable = program;
  if (program.find('/') == std::string::npos) {
    auto found = find_on_path(program);
    if (!found) {
      posix_spawn_file_actions_destroy(&actions);
      throw QuarvexError("cannot start " + program + ": " + std::strerror(ENOENT));
    }
    executable = found->string();
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with no signal blocked, whatever our threads block.
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (stop_) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    throw QuarvexError("cannot start " + program + ": " + std::strerror(rc));
  }

  out_pipe.close_write();
  err_pipe.close_write();
  std::atomic<bool> stopped{false};
  std::optional<StopSignal::Watch> watch;
  if (stop_ && spec.ends_on_stop) {
    watch.emplace(*stop_, [pid, &stopped] {
      stopped = true;
      ::kill(-pid, SIGKILL);
    });
  }
  ProcessResult result;
  drain(out_pipe.read_end, result.out, spec.capture_stderr ? err_pipe.read_end : -1, result.err);
  wait_for_end(pid);
  watch.reset();
  result.exit_code = reap(pid);
  if (stopped) throw WorkStopped();
  // posix_spawnp reports a failed chdir or exec only through the child's exit status 127.
  if (result.exit_code == 127 && !spec.cwd.empty() && !std::filesystem::is_directory(spec.cwd)) {
    throw QuarvexError("cannot start " + program + " in " + spec.cwd.string() + ": no such folder");
  }
  if (out_file) {
    out_file->finish();
    out_file->replace_target();
  }
  return result;
}

std::filesystem::path executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string all(path);
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::filesystem::path candidate = std::filesystem::path(all.substr(start, end - start)) / name;
    // A relative entry ("", ".") names whatever folder we happen to be in: never searched.
    if (candidate.is_absolute() && ::access(candidate.c_str(), X_OK) == 0 &&
        std::filesystem::is_regular_file(candidate)) {
      return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace quarvex
