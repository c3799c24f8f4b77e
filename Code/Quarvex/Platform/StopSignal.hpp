#pragma once
// The user's "stop" for the command that runs. It is asked from another thread (the page's
// cancel, which never waits behind the command) and noticed by the running work at its next
// boundary: a request, a pause between requests, a child process.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quarvex {

// Thrown at a boundary once a stop was asked. Not a QuarvexError: no handler of failures may
// take it for one and go on.
class WorkStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped at the user's request"; }
};

class StopSignal {
 public:
  // What runs now, for a page that was reloaded while it ran.
  struct RunningCommand {
    std::string name;
    std::chrono::system_clock::time_point started;
    bool stopping = false;
  };

  // Marks `command` as running while it lives; a stop asked before it began is forgotten.
  class Running {
   public:
    Running(StopSignal& signal, std::string command);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    StopSignal& signal_;
  };

  // Calls its function when a stop is asked while it lives (at once when one was asked already).
  class Watch {
   public:
    Watch(StopSignal& signal, std::function<void()> on_stop);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    StopSignal& signal_;
    std::uint64_t id_;
  };

  // Asks the running command to stop and returns what it does (its name until it described
  // itself); nullopt, changing nothing, when no command runs.
  std::optional<std::string> request();
  // What the running command does, in the user's words, for the answer to a stop; `running()`
  // still names the command, which a reloaded page matches against the one it started.
  void describe(std::string what);
  bool requested() const;
  std::optional<RunningCommand> running() const;
  void throw_if_requested() const;
  // Waits out `pause` unless a stop comes first; throws WorkStopped then.
  void sleep_for(std::chrono::milliseconds pause);

 private:
  mutable std::mutex mutex_;
  std::condition_variable asked_;
  std::optional<std::string> running_;
  std::optional<std::string> description_;
  std::chrono::system_clock::time_point started_{};
  bool requested_ = false;
  std::map<std::uint64_t, std::function<void()>> watches_;
  std::uint64_t next_watch_ = 0;
};

}  // namespace quarvex
