#pragma once
// Work items fetched on a few threads, their results taken in item order on the calling thread,
// and a run that stops at its first failure.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quarvex {

// Thrown by work that notices its run has already failed elsewhere; the pool swallows it.
class RunStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "the run was stopped by an earlier failure"; }
};

namespace in_order_pool_detail {
inline thread_local const std::atomic<bool>* current_stop = nullptr;
}

// For work that is about to start something costly (a request): throws RunStopped when the pool
// run this thread works for has failed. Does nothing outside a pool's worker threads.
inline void throw_if_run_stopped() {
  const std::atomic<bool>* stop = in_order_pool_detail::current_stop;
  if (stop && stop->load()) throw RunStopped();
}

// Runs `fetch(i)` for every i in [0, count) on up to `workers` threads and hands the results to
// `consume(i, result)` on the calling thread in order of i, calling `before(i)` just before
// waiting for item i. With one worker everything runs on the calling thread, one item after the
// other: before, fetch, consume. The first failure (of a fetch or a consume) starts no further
// fetch, lets the running ones end (or stop at their next throw_if_run_stopped), consumes no
// further result and is rethrown. Workers run at most `4 * workers` items ahead of `consume`, so
// results waiting for an earlier slow item stay few.
template <class Result>
void for_each_in_order(std::size_t count, int workers, const std::function<void(std::size_t)>& before,
                       const std::function<Result(std::size_t)>& fetch,
                       const std::function<void(std::size_t, Result&&)>& consume) {
  if (workers <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      before(i);
      consume(i, fetch(i));
    }
    return;
  }
  const std::size_t ahead = 4 * static_cast<std::size_t>(workers);
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> stopped{false};
  std::exception_ptr failure;
  std::map<std::size_t, Result> ready;
  std::size_t next_to_take = 0;
  std::size_t next_to_consume = 0;

  auto fail = [&](std::exception_ptr error) {
    std::lock_guard lock(mutex);
    if (!failure) failure = error;
    stopped = true;
  };
  auto work = [&] {
    in_order_pool_detail::current_stop = &stopped;
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopped || next_to_take >= count || next_to_take < next_to_consume + ahead; });
        if (stopped || next_to_take >= count) break;
        i = next_to_take++;
      }
      try {
        Result result = fetch(i);
        std::lock_guard lock(mutex);
        ready.emplace(i, std::move(result));
      } catch (const RunStopped&) {
      } catch (...) {
        fail(std::current_exception());
      }
      changed.notify_all();
    }
    in_order_pool_detail::current_stop = nullptr;
  };

  std::vector<std::thread> threads;
  const std::size_t thread_count = std::min(count, static_cast<std::size_t>(workers));
  for (std::size_t t = 0; t < thread_count; ++t) threads.emplace_back(work);
  for (std::size_t i = 0; i < count && !stopped; ++i) {
    try {
      before(i);
      std::optional<Result> result;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopped || ready.count(i) > 0; });
        if (stopped) break;
        auto found = ready.find(i);
        result.emplace(std::move(found->second));
        ready.erase(found);
        next_to_consume = i + 1;
      }
      changed.notify_all();
      consume(i, std::move(*result));
    } catch (...) {
      fail(std::current_exception());
      changed.notify_all();
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quarvex
