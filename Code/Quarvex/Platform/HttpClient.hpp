#pragma once
// The one door to the network. Real: CurlHttpClient. Tests may put a fake in its place.
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  long status = 0;
  std::string body;
  Headers headers;  // names as the server sent them; look them up without regard to case

  // The value of the first header with this name (case-insensitive), or nullptr.
  const std::string* header(const std::string& name) const;
};

// A request that got no answer. `retryable` marks failures that may pass on a second try
// (refused or reset connections, timeouts), unlike a refused certificate or a malformed URL.
class HttpTransportError : public GitLabError {
 public:
  HttpTransportError(const std::string& message, bool retryable) : GitLabError(message), retryable_(retryable) {}
  bool retryable() const { return retryable_; }

 private:
  bool retryable_;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // One GET. Throws GitLabError on a transport failure (after any retries); the status is the
  // caller's to judge. Messages name the URL, never a header value.
  virtual HttpResponse get(const std::string& url, const Headers& headers) = 0;
};

}  // namespace quarvex
