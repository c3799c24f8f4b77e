#include "Quarvex/Platform/RetryingHttpClient.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

namespace quarvex {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

bool is_retryable_status(long status) { return status == 429 || status == 502 || status == 503 || status == 504; }

std::optional<long> whole_number(const std::string* text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text->c_str(), &end, 10);
  if (*end != '\0' || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<seconds> retry_after_seconds(const std::string& value) {
  if (value.empty() || value.size() > 9) return std::nullopt;
  if (!std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return seconds(std::stol(value));
}

RetryPolicy RetryPolicy::from_environment() {
  RetryPolicy policy;
  if (const char* limit = std::getenv("QUARVEX_MAX_REQUESTS_PER_MINUTE"); limit && *limit) {
    policy.max_requests_per_minute = std::max(0, std::atoi(limit));
  }
  return policy;
}

RetryingHttpClient::RetryingHttpClient(std::shared_ptr<HttpClient> inner, RetryPolicy policy, Sleep sleep, Now now)
    : inner_(std::move(inner)), policy_(policy), sleep_(std::move(sleep)), now_(std::move(now)) {
  if (!sleep_) sleep_ = [](milliseconds pause) { std::this_thread::sleep_for(pause); };
  if (!now_) now_ = [] { return std::chrono::system_clock::now(); };
}

RetryingHttpClient::RetryingHttpClient(std::shared_ptr<HttpClient> inner, RetryPolicy policy, StopSignal& stop)
    : RetryingHttpClient(std::move(inner), policy, [&stop](milliseconds pause) { stop.sleep_for(pause); }) {
  stop_ = &stop;
}

milliseconds RetryingHttpClient::backoff(int attempt) const {
  milliseconds delay = policy_.first_delay;
  for (int i = 1; i < attempt && delay < policy_.max_delay; ++i) delay *= 2;
  return std::min(delay, policy_.max_delay);
}

// Waits out a pause that any connection asked for, unless it is the one `waited` already (again
// when another connection lengthened it during the sleep), then takes the next free slot of the
// request limit.
void RetryingHttpClient::pace(std::optional<std::chrono::system_clock::time_point> waited) {
  std::unique_lock lock(mutex_);
  while (wait_until_ && wait_until_ != waited && *wait_until_ > now_()) {
    waited = wait_until_;
    auto pause = std::chrono::duration_cast<milliseconds>(*wait_until_ - now_());
    lock.unlock();
    sleep_(pause);
    lock.lock();
  }
  wait_until_.reset();
  auto now = now_();
  auto slot = now;
  if (policy_.max_requests_per_minute > 0 && last_request_) {
    auto gap = std::chrono::duration_cast<milliseconds>(seconds(60)) / policy_.max_requests_per_minute;
    slot = std::max(now, *last_request_ + gap);
  }
  last_request_ = slot;
  lock.unlock();
  if (slot > now) sleep_(std::chrono::duration_cast<milliseconds>(slot - now));
}

void RetryingHttpClient::hold_all_until(std::chrono::system_clock::time_point until) {
  std::lock_guard lock(mutex_);
  if (!wait_until_ || *wait_until_ < until) wait_until_ = until;
}

// GitLab announces its rate-limit window; pausing before it runs dry avoids a burst of 429s.
void RetryingHttpClient::note_rate_limit(const HttpResponse& response) {
  auto remaining = whole_number(response.header("RateLimit-Remaining"));
  auto reset = whole_number(response.header("RateLimit-Reset"));
  if (!remaining || !reset || *remaining >= policy_.rate_limit_reserve) return;
  auto reset_at = std::chrono::system_clock::time_point(seconds(*reset));
  hold_all_until(std::min(reset_at, now_() + policy_.max_rate_limit_wait));
}

HttpResponse RetryingHttpClient::get(const std::string& url, const Headers& headers) {
  std::optional<std::chrono::system_clock::time_point> slept_through;
  for (int attempt = 1;; ++attempt) {
    pace(slept_through);
    if (stop_) stop_->throw_if_requested();
    bool last = attempt >= policy_.max_attempts;
    try {
      HttpResponse response = inner_->get(url, headers);
      note_rate_limit(response);
      if (last || !is_retryable_status(response.status)) return response;
      // The server's own pause holds every connection (the next pace() waits it out); without
      // one, only this request backs off.
      std::optional<seconds> asked;
      if (const std::string* value = response.header("Retry-After")) asked = retry_after_seconds(*value);
      if (asked) {
        auto pause = std::min(*asked, policy_.max_retry_after);
        slept_through = now_() + pause;
        hold_all_until(*slept_through);
        sleep_(std::chrono::duration_cast<milliseconds>(pause));
      } else {
        sleep_(backoff(attempt));
      }
    } catch (const HttpTransportError& error) {
      if (!error.retryable()) throw;
      if (last) {
        throw HttpTransportError(std::string(error.what()) + " (after " + std::to_string(attempt) + " attempts)", true);
      }
      sleep_(backoff(attempt));
    }
  }
}

}  // namespace quarvex
