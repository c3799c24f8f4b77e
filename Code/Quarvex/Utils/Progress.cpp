#include "Quarvex/Utils/Progress.hpp"

#include <iostream>
#include <mutex>

namespace quarvex {
namespace {

class ConsoleProgress : public ProgressSink {
 public:
  void line(const std::string& text) override {
    std::lock_guard lock(mutex_);
    std::cout << text << std::endl;
  }
  void detail(const std::string& text) override {
    std::lock_guard lock(mutex_);
    std::cerr << text << std::endl;
  }

 private:
  std::mutex mutex_;
};

ConsoleProgress console_progress;
ProgressSink* current_sink = nullptr;

}  // namespace

ProgressSink& progress() { return current_sink ? *current_sink : console_progress; }

void set_progress_sink(ProgressSink* sink) { current_sink = sink; }

}  // namespace quarvex
