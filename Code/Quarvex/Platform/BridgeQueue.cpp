#include "Quarvex/Platform/BridgeQueue.hpp"

#include <exception>
#include <utility>

#include "Quarvex/Platform/StopSignal.hpp"

namespace quarvex {
namespace {

class EventCallbacks : public CallbackSink {
 public:
  explicit EventCallbacks(BridgeEventStream& events) : events_(events) {}
  void callback(const std::string& name, const Json& args) override { events_.push_callback(name, args); }

 private:
  BridgeEventStream& events_;
};

BridgeOutcome refused() { return {.error = "Quarvex is shutting down"}; }

}  // namespace

BridgeOutcome run_bridge_command(const BridgeCommands& commands, BridgeEventStream& events, const std::string& name,
                                 const Json& args) {
  BridgeOutcome outcome;
  try {
    EventCallbacks callbacks(events);
    commands.call(name, args, callbacks);
    outcome.ok = true;
  } catch (const WorkStopped& e) {
    outcome.stopped = true;
    outcome.error = e.what();
  } catch (const std::exception& e) {
    outcome.error = e.what();
  } catch (...) {
    outcome.error = "unknown failure";
  }
  outcome.last_event = events.last_seq();
  return outcome;
}

void BridgeQueue::start() {
  worker_ = std::thread([this] { work(); });
}

std::future<BridgeOutcome> BridgeQueue::submit(std::string name, Json args) {
  Job job{std::move(name), std::move(args), {}};
  auto result = job.done.get_future();
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      job.done.set_value(refused());
      return result;
    }
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return result;
}

void BridgeQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void BridgeQueue::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job.done.set_value(run_bridge_command(commands_, events_, job.name, job.args));
    lock.lock();
  }
  for (auto& job : jobs_) job.done.set_value(refused());
  jobs_.clear();
}

}  // namespace quarvex
