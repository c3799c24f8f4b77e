#pragma once
// The one door to the network. Real: CurlHttpClient. Tests may put a fake in its place.
#include <string>
#include <utility>
#include <vector>

namespace quarvex {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  long status = 0;
  std::string body;
  Headers headers;  // names as the server sent them; look them up without regard to case

  // The value of the first header with this name (case-insensitive), or nullptr.
  const std::string* header(const std::string& name) const;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // One GET. Throws GitLabError on a transport failure (after any retries); the status is the
  // caller's to judge. Messages name the URL, never a header value.
  virtual HttpResponse get(const std::string& url, const Headers& headers) = 0;
};

}  // namespace quarvex
