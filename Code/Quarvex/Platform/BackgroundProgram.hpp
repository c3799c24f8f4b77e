#pragma once
// A program that outlives the command starting it: the sample server's own Quarvex, started
// from the page of one without a token file.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarvex {

// Starts `argv` (argv[0] a path) in our working directory, in a process group of its own (a
// Ctrl-C meant for us leaves it running), with no input and its output and errors appended to
// `log_file` (created readable by the user alone). A thread of ours reaps it when it ends.
// Throws QuarvexError when it cannot be started.
void start_background_program(const std::vector<std::string>& argv, const std::filesystem::path& log_file);

// The end of a pipe on which a program started below tells its starter one line.
class ProgramReport {
 public:
  explicit ProgramReport(int read_end) : read_end_(read_end) {}
  ~ProgramReport();
  ProgramReport(ProgramReport&& other) noexcept : read_end_(other.read_end_), received_(std::move(other.received_)) {
    other.read_end_ = -1;
  }
  ProgramReport& operator=(ProgramReport&&) = delete;
  // The first line the program told (without its '\n'); "" once the program has closed the pipe
  // without one, as it does by ending; nullopt when neither came within `wait`.
  std::optional<std::string> first_line(std::chrono::milliseconds wait);

 private:
  int read_end_;
  std::string received_;
};

// The descriptor on which a program started by start_reporting_program finds the pipe.
constexpr int kReportDescriptor = 3;

// As start_background_program, with the writing end of a pipe as the program's descriptor
// kReportDescriptor; only the program holds that end, so nobody else can tell in its place.
ProgramReport start_reporting_program(const std::vector<std::string>& argv, const std::filesystem::path& log_file);

// In the started program: keeps the pipe from programs it starts in turn.
void keep_report_descriptor_to_ourselves();
// In the started program: tells `line` and closes the pipe. A pipe gone is no error.
void report_to_starter(const std::string& line);

// The executable now running (/proc/self/exe).
std::filesystem::path running_executable();

}  // namespace quarvex
