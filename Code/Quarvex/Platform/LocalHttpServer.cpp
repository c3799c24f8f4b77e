#include "Quarvex/Platform/LocalHttpServer.hpp"

#include <httplib.h>

#include <chrono>

#include "Quarvex/Platform/ConnectionThreads.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

ServedRequest served_request(const httplib::Request& req, bool tls) {
  ServedRequest request{
      req.target,      req.path, {}, req.get_header_value("Host"), req.get_header_value("Private-Token"),
      req.remote_port, tls};
  for (const auto& [name, value] : req.params) request.params.emplace_back(name, value);
  return request;
}

void send(ServedAnswer answer, httplib::Response& res) {
  res.status = answer.status;
  for (auto& [name, value] : answer.headers) res.set_header(name, value);
  if (!answer.drop_after) {
    res.set_content(std::move(answer.body), answer.content_type);
    return;
  }
  // Announces the whole body, sends the first bytes, then gives up: the client sees the
  // connection end in the middle of the answer.
  auto body = std::make_shared<std::string>(std::move(answer.body));
  std::size_t sent = std::min(body->size(), *answer.drop_after);
  res.set_content_provider(body->size(), answer.content_type,
                           [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             if (offset >= sent) return false;
                             sink.write(body->data() + offset, sent - offset);
                             return true;
                           });
}

}  // namespace

std::string query_value(const ServedRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.params) {
    if (key == name) return value;
  }
  return {};
}

LocalHttpServer::LocalHttpServer(Handler handler, std::optional<Tls> tls)
    : handler_(std::move(handler)), tls_(tls.has_value()) {
  if (tls) {
    server_ = std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) throw QuarvexError("the local HTTP server cannot start");
  // One client connection must carry a whole run, as it does against a real server.
  server_->set_keep_alive_max_count(1000000);
  server_->set_keep_alive_timeout(5);
  server_->set_tcp_nodelay(true);
  // A kept-alive connection holds a thread; a connection still sending its head holds none.
  server_->new_task_queue = [this] {
    return new ConnectionThreads(port_, ConnectionLimits{.keyed_threads = 64}, {}, tls_);
  };
  server_->set_pre_routing_handler([](const auto&, auto&) {
    ConnectionThreads::head_read();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_logger([](const auto&, const auto&) { ConnectionThreads::answer_sent(); });
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    send(handler_(served_request(req, tls_)), res);
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw QuarvexError("the local HTTP server cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

LocalHttpServer::~LocalHttpServer() { stop(); }

void LocalHttpServer::stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string LocalHttpServer::base_url() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
}

}  // namespace quarvex
