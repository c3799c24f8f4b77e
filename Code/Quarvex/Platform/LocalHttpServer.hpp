#pragma once
// An HTTP server on a free port of 127.0.0.1 that hands every GET to one function: the sample
// GitLab of demo mode and the tests' fake answer through it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}  // namespace httplib

namespace quarvex {

struct ServedRequest {
  std::string target;  // path and query exactly as received
  std::string path;    // decoded path
  // The decoded query, ordered by name (each name's values in the order received).
  std::vector<std::pair<std::string, std::string>> params;
  std::string host;           // the Host header
  std::string private_token;  // the Private-Token header; empty when absent or empty
  int remote_port = 0;        // the client's port: one value per TCP connection
  bool tls = false;           // received over HTTPS
};

struct ServedAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string content_type = "application/json";
  // The whole body is announced but only this many bytes are sent before the connection drops.
  std::optional<std::size_t> drop_after;
};

// The first value of the query parameter `name`, or "".
std::string query_value(const ServedRequest& request, const std::string& name);

class LocalHttpServer {
 public:
  using Handler = std::function<ServedAnswer(const ServedRequest&)>;
  struct Tls {
    std::filesystem::path certificate;
    std::filesystem::path key;
  };

  // Binds a free port of 127.0.0.1 and serves on its own threads until stopped or destroyed.
  // Throws QuarvexError when it cannot.
  explicit LocalHttpServer(Handler handler, std::optional<Tls> tls = std::nullopt);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT/" (https with TLS).
  std::string base_url() const;
  void stop();

 private:
  Handler handler_;
  bool tls_ = false;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace quarvex
