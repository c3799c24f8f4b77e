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
  std::filesystem::path cwd;                         // the child's working directory; empty = ours
  std::optional<std::filesystem::path> stdout_file;  // standard output into this file, else captured
  std::optional<std::filesystem::path> stdin_file;   // standard input from this file, else empty
  std::vector<std::pair<std::string, std::string>> extra_env;  // added to (or replacing in) ours
  bool capture_stderr = false;                       // else the child's standard error is ours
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

// posix_spawn with pipes.
class PosixProcessRunner : public ProcessRunner {
 public:
  ProcessResult run(const ProcessSpec& spec) override;
};

// The folder of the running executable (for files installed beside it).
std::filesystem::path executable_dir();

// The first executable named `name` in an absolute folder of PATH, or nullopt.
std::optional<std::filesystem::path> find_on_path(const std::string& name);

}  // namespace quarvex
