#pragma once
// Where progress goes. Lines are the system's own progress lines ("saving json file at ...");
// details are the finer "issue i of n" reports of long work. Script mode prints lines on
// standard output and details on standard error; the UI bridge forwards both to the page.
#include <functional>
#include <string>

namespace quarvex {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void line(const std::string& text) = 0;
  virtual void detail(const std::string& text) = 0;
};

// The sink in force; by default lines go to standard output and details to standard error.
ProgressSink& progress();
// Replaces the sink in force (nullptr restores the default); the caller keeps ownership.
void set_progress_sink(ProgressSink* sink);

}  // namespace quarvex
