#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "Quarvex/Platform/HttpClient.hpp"

namespace quarvex {

class StopSignal;

// QUARVEX_MAX_ANSWER_BYTES when it is a positive number, else 64 MiB: far above any real page of
// 100 records, far below what would exhaust the memory.
std::size_t max_answer_bytes_from_environment();

struct CurlOptions {
  std::chrono::milliseconds connect{15000};
  // A transfer slower than one byte per second for this long is given up.
  std::chrono::seconds stall{60};
  std::chrono::seconds total{600};
  // The system's hashed CA folder, searched beside QUARVEX_CA_BUNDLE.
  std::string system_ca_path = "/etc/ssl/certs";
  // The bound on one answer's body after decoding (a gzip bomb stops here).
  std::size_t max_answer_bytes = max_answer_bytes_from_environment();
  // A stop asked here ends a request in flight (within about a second) with WorkStopped.
  StopSignal* stop = nullptr;
};

// libcurl with easy handles kept for the whole life of the client, so keep-alive and TLS session
// reuse work. Safe to call from several threads: each request in progress holds a handle (a
// connection) of its own. TLS is always verified: the system store, plus QUARVEX_CA_BUNDLE.
class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(CurlOptions options = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResponse get(const std::string& url, const Headers& headers) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quarvex
