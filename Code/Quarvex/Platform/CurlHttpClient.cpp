#include "Quarvex/Platform/CurlHttpClient.hpp"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Quarvex/Platform/StopSignal.hpp"

namespace quarvex {
namespace {

struct Body {
  std::string text;
  std::size_t limit = 0;
  std::size_t announced = 0;  // Content-Length
  bool encoded = false;       // compressed: the announced length says nothing about the decoded one
  bool too_large = false;
};

// Returning less than was given makes curl end the transfer (CURLE_WRITE_ERROR).
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
  auto* body = static_cast<Body*>(target);
  const std::size_t n = size * count;
  if (n > body->limit - body->text.size()) {
    body->too_large = true;
    return 0;
  }
  // The announced length, once: no doubling copies of a long answer.
  if (body->text.empty() && !body->encoded && body->announced > n)
    body->text.reserve(std::min(body->announced, body->limit));
  body->text.append(data, n);
  return n;
}

std::string trim(std::string text) {
  auto first = text.find_first_not_of(" \t\r\n");
  auto last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

struct Answer {
  Headers headers;
  Body body;
};

std::size_t append_header(char* data, std::size_t size, std::size_t count, void* target) {
  std::string line(data, size * count);
  auto* answer = static_cast<Answer*>(target);
  if (line.rfind("HTTP/", 0) == 0) {
    answer->headers.clear();  // a new response (after a redirect or 100-continue) starts afresh
    answer->body.announced = 0;
    answer->body.encoded = false;
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    std::string name = trim(line.substr(0, colon));
    std::string value = trim(line.substr(colon + 1));
    if (same_name(name, "Content-Length")) {
      answer->body.announced = static_cast<std::size_t>(std::strtoull(value.c_str(), nullptr, 10));
    } else if (same_name(name, "Content-Encoding") && !value.empty() && !same_name(value, "identity")) {
      answer->body.encoded = true;
    }
    answer->headers.emplace_back(std::move(name), std::move(value));
  }
  return size * count;
}

// Called by curl about once a second, and more often while data flows.
int abort_when_stopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<StopSignal*>(stop)->requested() ? 1 : 0;
}

bool is_retryable(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::size_t max_answer_bytes_from_environment() {
  constexpr std::size_t kDefault = std::size_t{64} << 20;
  const char* text = std::getenv("QUARVEX_MAX_ANSWER_BYTES");
  if (!text || !*text) return kDefault;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return *end == '\0' && value > 0 && text[0] != '-' ? static_cast<std::size_t>(value) : kDefault;
}

// One easy handle with its answer buffers: a connection of its own, kept alive between requests.
struct CurlConnection {
  CURL* handle = nullptr;
  Answer answer;
  char error[CURL_ERROR_SIZE] = {};
  std::string ca_path;

  explicit CurlConnection(const CurlOptions& options);
  ~CurlConnection() { curl_easy_cleanup(handle); }
  CurlConnection(const CurlConnection&) = delete;
  CurlConnection& operator=(const CurlConnection&) = delete;
};

CurlConnection::CurlConnection(const CurlOptions& options) {
  CURL* curl = handle = curl_easy_init();
  if (!curl) throw GitLabError("cannot initialise the HTTP client");
  // Options that never change are set once; the handle keeps its connections between requests.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  answer.body.limit = options.max_answer_bytes;
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // gzip only: a server offered brotli may compress each answer at brotli's slowest setting,
  // which costs it more time than the smaller answer saves; gzip is cheap to make and to read.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(options.total.count()));
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  if (options.stop) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abort_when_stopped);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, options.stop);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // CURLOPT_CAINFO alone would replace the system store; with the extra file there, the
  // system certificates still come from the hashed folder.
  if (const char* bundle = std::getenv("QUARVEX_CA_BUNDLE"); bundle && *bundle) {
    ca_path = options.system_ca_path;
    curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
    curl_easy_setopt(curl, CURLOPT_CAPATH, ca_path.c_str());
  }
}

// Handles not in use. A request takes one (or makes one when all are busy), so requests made at
// the same time each have their own connection and their number bounds the handles.
struct CurlHttpClient::Impl {
  CurlOptions options;
  std::mutex mutex;
  std::vector<std::unique_ptr<CurlConnection>> idle;

  std::unique_ptr<CurlConnection> take() {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        auto connection = std::move(idle.back());
        idle.pop_back();
        return connection;
      }
    }
    return std::make_unique<CurlConnection>(options);
  }
  void give_back(std::unique_ptr<CurlConnection> connection) {
    std::lock_guard lock(mutex);
    idle.push_back(std::move(connection));
  }
};

CurlHttpClient::CurlHttpClient(CurlOptions options) : impl_(std::make_unique<Impl>()) {
  static const CURLcode global_init = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)global_init;
  impl_->options = std::move(options);
  impl_->idle.push_back(std::make_unique<CurlConnection>(impl_->options));
}

CurlHttpClient::~CurlHttpClient() = default;

HttpResponse CurlHttpClient::get(const std::string& url, const Headers& headers) {
  std::unique_ptr<CurlConnection> connection = impl_->take();
  struct GiveBack {
    Impl& pool;
    std::unique_ptr<CurlConnection>& connection;
    ~GiveBack() { pool.give_back(std::move(connection)); }
  } give_back{*impl_, connection};
  CurlConnection& c = *connection;
  CURL* curl = c.handle;
  Answer& answer = c.answer;
  answer.body.text.clear();
  answer.body.announced = 0;
  answer.body.encoded = false;
  answer.body.too_large = false;
  answer.headers.clear();
  c.error[0] = '\0';
  curl_slist* header_list = nullptr;
  for (const auto& [name, value] : headers) {
    // "Name;" is curl's way of sending a header with an empty value ("Name:" would drop it).
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    header_list = curl_slist_append(header_list, line.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(header_list);
  if (answer.body.too_large) {
    answer.body.text = std::string();  // its memory goes now, not at the next request
    throw HttpTransportError("the answer of " + url + " is larger than " + std::to_string(answer.body.limit) +
                                 " bytes (the bound QUARVEX_MAX_ANSWER_BYTES sets); it was refused",
                             false);
  }
  if (rc == CURLE_ABORTED_BY_CALLBACK && impl_->options.stop) throw WorkStopped();
  if (rc != CURLE_OK) {
    // The error buffer names hosts and causes, never request headers.
    std::string detail = c.error[0] ? c.error : curl_easy_strerror(rc);
    throw HttpTransportError("request to " + url + " failed: " + detail, is_retryable(rc));
  }
  HttpResponse response;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(answer.body.text);
  response.headers = std::move(answer.headers);
  return response;
}

}  // namespace quarvex
