#pragma once
// Child processes: an argument vector, never a shell; our own working directory never changes.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarvex {

struct ProcessSpec {
  std::vector<std::string> argv;  // argv[0] looked up in PATH's absolute folders unless it has a '/'
  std::filesystem::path cwd;      // the child's working directory; empty = ours
  // Standard output into this file, else captured. The file is replaced once the program has
  // ended; one stopped midway leaves the earlier file as it was.
  std::optional<std::filesystem::path> stdout_file;
  std::optional<std::filesystem::path> stdin_file;             // standard input from this file, else empty
  std::vector<std::pair<std::string, std::string>> extra_env;  // added to (or replacing in) ours
  bool capture_stderr = false;                                 // else the child's standard error is ours
  // False for a run that changes what it works on (a checkout): a stop lets it finish, as a kill
  // could leave the repository half changed and locked; the stop is noticed at the next boundary.
  bool ends_on_stop = true;
};

struct ProcessResult {
  int exit_code = 0;  // 128 + signal number when the child was killed
  std::string out;    // captured standard output (empty when it went into a file)
  std::string err;    // captured standard error, when asked for
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts the program and waits for its end. Throws QuarvexError, naming the program, when it
  // cannot be started at all (not found, not executable, bad working directory).
  virtual ProcessResult run(const ProcessSpec& spec) = 0;
};

class StopSignal;

// posix_spawn with pipes.
class PosixProcessRunner : public ProcessRunner {
 public:
  // With `stop`, no child starts once a stop was asked, and each child leads a process group of
  // its own, which a stop kills whole (its own children too) before the child is reaped and
  // WorkStopped thrown. Without, children stay in our group, so whatever ends us ends them.
  explicit PosixProcessRunner(StopSignal* stop = nullptr) : stop_(stop) {}
  ProcessResult run(const ProcessSpec& spec) override;

 private:
  StopSignal* stop_;
};

// The folder of the running executable (for files installed beside it).
std::filesystem::path executable_dir();

// The first executable named `name` in an absolute folder of PATH, or nullopt.
std::optional<std::filesystem::path> find_on_path(const std::string& name);

}  // namespace quarvex
