#include "Quarvex/Platform/StopSignal.hpp"

namespace quarvex {

StopSignal::Running::Running(StopSignal& signal, std::string command) : signal_(signal) {
  std::lock_guard lock(signal_.mutex_);
  signal_.running_ = std::move(command);
  signal_.description_.reset();
  signal_.started_ = std::chrono::system_clock::now();
  signal_.requested_ = false;
}

StopSignal::Running::~Running() {
  std::lock_guard lock(signal_.mutex_);
  signal_.running_.reset();
  signal_.description_.reset();
  signal_.requested_ = false;
}

StopSignal::Watch::Watch(StopSignal& signal, std::function<void()> on_stop) : signal_(signal) {
  std::lock_guard lock(signal_.mutex_);
  id_ = signal_.next_watch_++;
  if (signal_.requested_) on_stop();
  signal_.watches_.emplace(id_, std::move(on_stop));
}

StopSignal::Watch::~Watch() {
  std::lock_guard lock(signal_.mutex_);
  signal_.watches_.erase(id_);
}

std::optional<std::string> StopSignal::request() {
  std::optional<std::string> stopping;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return std::nullopt;
    stopping = description_ ? description_ : running_;
    if (!requested_) {
      requested_ = true;
      // Under the lock: a watch that has ended must never be called.
      for (auto& [id, on_stop] : watches_) on_stop();
    }
  }
  asked_.notify_all();
  return stopping;
}

void StopSignal::describe(std::string what) {
  std::lock_guard lock(mutex_);
  if (running_) description_ = std::move(what);
}

bool StopSignal::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

std::optional<StopSignal::RunningCommand> StopSignal::running() const {
  std::lock_guard lock(mutex_);
  if (!running_) return std::nullopt;
  return RunningCommand{*running_, started_, requested_};
}

void StopSignal::throw_if_requested() const {
  if (requested()) throw WorkStopped();
}

void StopSignal::sleep_for(std::chrono::milliseconds pause) {
  std::unique_lock lock(mutex_);
  if (asked_.wait_for(lock, pause, [&] { return requested_; })) throw WorkStopped();
}

}  // namespace quarvex
