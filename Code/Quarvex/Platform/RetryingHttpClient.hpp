#pragma once
// Retries, back-off and request pacing around any HttpClient, so the policy is tested without a
// network and without waiting.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Quarvex/Platform/HttpClient.hpp"
#include "Quarvex/Platform/StopSignal.hpp"

namespace quarvex {

struct RetryPolicy {
  int max_attempts = 5;  // first try included
  std::chrono::milliseconds first_delay{500};
  std::chrono::milliseconds max_delay{30000};
  // A server asking for a longer pause than this gets this.
  std::chrono::seconds max_retry_after{120};
  // 0 = no limit (QUARVEX_MAX_REQUESTS_PER_MINUTE).
  int max_requests_per_minute = 0;
  // Below this many requests left in the server's rate-limit window, wait for the window's reset.
  long rate_limit_reserve = 10;
  std::chrono::seconds max_rate_limit_wait{60};

  // The defaults with the settings of the environment applied.
  static RetryPolicy from_environment();
};

class RetryingHttpClient : public HttpClient {
 public:
  using Sleep = std::function<void(std::chrono::milliseconds)>;
  using Now = std::function<std::chrono::system_clock::time_point()>;

  explicit RetryingHttpClient(std::shared_ptr<HttpClient> inner, RetryPolicy policy = {}, Sleep sleep = {},
                              Now now = {});
  // Pauses on `stop`, so that a stop cuts a pause short, and sends no attempt once it was asked.
  RetryingHttpClient(std::shared_ptr<HttpClient> inner, RetryPolicy policy, StopSignal& stop);

  // Retries transport failures marked retryable and the answers 429, 502, 503 and 504; after the
  // last attempt the last answer is returned (or the last failure thrown) as it is. Safe to call
  // from several threads: they share one pace, and a server's Retry-After or an exhausted
  // rate-limit window holds back every request, not only the one that met it.
  HttpResponse get(const std::string& url, const Headers& headers) override;

 private:
  void pace(std::optional<std::chrono::system_clock::time_point> waited);
  void note_rate_limit(const HttpResponse& response);
  void hold_all_until(std::chrono::system_clock::time_point until);
  std::chrono::milliseconds backoff(int attempt) const;

  std::shared_ptr<HttpClient> inner_;
  RetryPolicy policy_;
  Sleep sleep_;
  Now now_;
  StopSignal* stop_ = nullptr;
  std::mutex mutex_;  // guards the two pacing times
  std::optional<std::chrono::system_clock::time_point> last_request_;
  std::optional<std::chrono::system_clock::time_point> wait_until_;
};

// The whole seconds of a Retry-After value; nullopt for an HTTP date or anything unreadable.
std::optional<std::chrono::seconds> retry_after_seconds(const std::string& value);

}  // namespace quarvex
