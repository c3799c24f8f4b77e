#pragma once
// Stand-ins for the clock, the progress sink and the callback sink that several suites install.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/Platform/Clock.hpp"
#include "Quarvex/Utils/Progress.hpp"

namespace quarvex::test_support {

class FixedClock : public Clock {
 public:
  explicit FixedClock(std::string local_text) : local_text_(std::move(local_text)) {}
  std::chrono::system_clock::time_point now() const override { return {}; }
  std::string format_local(std::chrono::system_clock::time_point, const char*) const override { return local_text_; }

 private:
  std::string local_text_;
};

// Keeps every progress line and detail while it lives.
class RecordingProgress : public ProgressSink {
 public:
  RecordingProgress() { set_progress_sink(this); }
  ~RecordingProgress() override { set_progress_sink(nullptr); }
  RecordingProgress(const RecordingProgress&) = delete;
  RecordingProgress& operator=(const RecordingProgress&) = delete;
  void line(const std::string& text) override { lines.push_back(text); }
  void detail(const std::string& text) override { details.push_back(text); }
  std::vector<std::string> lines;
  std::vector<std::string> details;
};

// Keeps every callback a command sends: its name and arguments.
struct RecordingCallbacks : CallbackSink {
  std::vector<std::pair<std::string, Json>> calls;
  void callback(const std::string& name, const Json& args) override { calls.emplace_back(name, args); }
};

}  // namespace quarvex::test_support
