#pragma once
#include <memory>
#include <string>

#include "Quarvex/Platform/HttpClient.hpp"

namespace quarvex {

// libcurl with one easy handle kept for the whole life of the client, so keep-alive and TLS
// session reuse work. TLS is always verified: the system store, plus QUARVEX_CA_BUNDLE when set.
class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient();
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResponse get(const std::string& url, const Headers& headers) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quarvex
