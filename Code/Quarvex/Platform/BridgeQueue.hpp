#pragma once
// How the bridge runs a call: its callbacks go to the event stream, and whatever it throws becomes
// the outcome that the page is answered with. Queued calls run on one worker, one at a time, in
// the order they arrived.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "Quarvex/Platform/BridgeCommands.hpp"
#include "Quarvex/Platform/BridgeEventStream.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

struct BridgeOutcome {
  bool ok = false;
  bool stopped = false;  // ended early at the user's request
  std::string error;
  std::uint64_t last_event = 0;  // the last event pushed when the call ended
};

// Runs the call on this thread; never throws.
BridgeOutcome run_bridge_command(const BridgeCommands& commands, BridgeEventStream& events, const std::string& name,
                                 const Json& args);

class BridgeQueue {
 public:
  BridgeQueue(const BridgeCommands& commands, BridgeEventStream& events) : commands_(commands), events_(events) {}

  void start();
  // Once stopping, and for calls still queued then, the outcome is a refusal.
  std::future<BridgeOutcome> submit(std::string name, Json args);
  // Lets the running call end, refuses the queued ones, joins the worker.
  void stop();

 private:
  struct Job {
    std::string name;
    Json args;
    std::promise<BridgeOutcome> done;
  };

  void work();

  const BridgeCommands& commands_;
  BridgeEventStream& events_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace quarvex
