#include "Quarvex/Platform/CurlHttpClient.hpp"

#include <curl/curl.h>

#include <cstdlib>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::string trim(std::string text) {
  auto first = text.find_first_not_of(" \t\r\n");
  auto last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::size_t append_header(char* data, std::size_t size, std::size_t count, void* target) {
  std::string line(data, size * count);
  auto* headers = static_cast<Headers*>(target);
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();  // a new response (after a redirect or 100-continue) starts afresh
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    headers->emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return size * count;
}

}  // namespace

struct CurlHttpClient::Impl {
  CURL* handle = nullptr;
};

CurlHttpClient::CurlHttpClient() : impl_(std::make_unique<Impl>()) {
  static const CURLcode global_init = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)global_init;
  impl_->handle = curl_easy_init();
  if (!impl_->handle) throw GitLabError("cannot initialise the HTTP client");
}

CurlHttpClient::~CurlHttpClient() { curl_easy_cleanup(impl_->handle); }

HttpResponse CurlHttpClient::get(const std::string& url, const Headers& headers) {
  CURL* curl = impl_->handle;
  curl_easy_reset(curl);
  HttpResponse response;
  curl_slist* header_list = nullptr;
  for (const auto& [name, value] : headers) {
    header_list = curl_slist_append(header_list, (name + ": " + value).c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* bundle = std::getenv("QUARVEX_CA_BUNDLE"); bundle && *bundle) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
  }
  CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(header_list);
  if (rc != CURLE_OK) {
    throw GitLabError("request to " + url + " failed: " + curl_easy_strerror(rc));
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace quarvex
