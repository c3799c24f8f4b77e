#include "Quarvex/Platform/WebBridge.hpp"

#include <httplib.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>

#include "Quarvex/Platform/BridgeEventStream.hpp"
#include "Quarvex/Platform/BridgeQueue.hpp"
#include "Quarvex/Platform/BridgeSession.hpp"
#include "Quarvex/Platform/BridgeStaticFiles.hpp"
#include "Quarvex/Platform/ConnectionThreads.hpp"
#include "Quarvex/Platform/PageStore.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

std::uint64_t declared_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return 0;
  try {
    return std::stoull(req.get_header_value("Content-Length"));
  } catch (const std::exception&) {
    return std::numeric_limits<std::uint64_t>::max();
  }
}

void answer(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

Json failure(const std::string& message) { return Json{{"ok", false}, {"error", message}}; }

}  // namespace

BridgeCall parse_bridge_call(const std::string& body, const BridgeCommands& commands) {
  Json parsed;
  try {
    parsed = parse_json_input(body, "the request body", JsonErrorDetail::None);
  } catch (const JsonInputError& e) {
    throw CommandError(e.what());
  }
  if (!parsed.is_object() || !parsed.contains("command") || !parsed["command"].is_string()) {
    throw CommandError("the request needs {\"command\": NAME, \"args\": [...]}");
  }
  BridgeCall call{parsed["command"].get<std::string>(), parsed.contains("args") ? parsed["args"] : Json::array()};
  commands.check(call.command, call.args);
  return call;
}

struct WebBridge::State {
  State(const BridgeCommands& commands_in, WebBridgeOptions options_in)
      : commands(commands_in), options(std::move(options_in)), store(options.page_store), queue(commands, events) {}

  const BridgeCommands& commands;
  WebBridgeOptions options;
  BridgeSession session;
  PageStore store;
  fs::path root;
  StaticFileTags file_tags;
  BridgeEventStream events;
  BridgeQueue queue;
  httplib::Server server;
  std::thread listener;
  std::once_flag stopped;

  httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res) {
    ConnectionThreads::head_read();
    // Such a connection ends after its answer (see ConnectionThreads): the browser must not reuse it.
    if (!session.has_key(req)) res.set_header("Connection", "close");
    bool bridge = req.path == "/bridge" || req.path.rfind("/bridge/", 0) == 0;
    if (!bridge) {
      // Only the bridge takes a body, and only with the key: nobody else can keep a thread
      // busy by sending one slowly.
      if (req.method == "GET" || req.method == "HEAD") return httplib::Server::HandlerResponse::Unhandled;
      res.status = 405;
      res.set_content("method not allowed", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!session.allowed_host(req) || !session.allowed_origin(req)) {
      answer(res, 403, failure("forbidden"));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path == "/bridge/session" && req.method == "POST") return httplib::Server::HandlerResponse::Unhandled;
    if (!session.has_key(req)) {
      answer(res, 403, failure("forbidden"));
      return httplib::Server::HandlerResponse::Handled;
    }
    events.page_seen();
    if (declared_length(req) > options.max_body) {
      answer(res, 400, failure("the request body is larger than " + std::to_string(options.max_body) + " bytes"));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  void call(const httplib::Request& req, httplib::Response& res) {
    BridgeCall parsed;
    try {
      parsed = parse_bridge_call(req.body, commands);
    } catch (const CommandError& e) {
      return answer(res, 400, failure(e.what()));
    }
    // A command that runs beside the queue (cancel) must not wait behind the one it is about.
    BridgeOutcome outcome = commands.runs_beside_queue(parsed.command)
                                ? run_bridge_command(commands, events, parsed.command, parsed.args)
                                : queue.submit(parsed.command, std::move(parsed.args)).get();
    res.set_header("X-Quarvex-Last-Event", std::to_string(outcome.last_event));
    Json body = outcome.ok ? Json{{"ok", true}} : failure(outcome.error);
    if (outcome.stopped) body["stopped"] = true;
    answer(res, 200, body);
  }

  void keep_for_page(const httplib::Request& req, httplib::Response& res) {
    Json value;
    try {
      value = parse_json_input(req.body, "the value to keep", JsonErrorDetail::None);
    } catch (const JsonInputError& e) {
      return answer(res, 400, failure(e.what()));
    }
    // "LOAD.COUNT": the page load's id (letters and digits) and its count of writes.
    std::optional<PageStore::WriteOrder> order;
    if (req.has_header("X-Quarvex-Order")) {
      const std::string text = req.get_header_value("X-Quarvex-Order");
      const std::size_t dot = text.find('.');
      PageStore::WriteOrder given;
      const char* count_end = text.data() + text.size();
      const bool read = dot != std::string::npos && dot > 0 && dot <= 64 &&
                        text.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") == dot &&
                        std::from_chars(text.data() + dot + 1, count_end, given.count).ptr == count_end &&
                        dot + 1 < text.size();
      if (!read) return answer(res, 400, failure("the write's order must be LOAD.COUNT"));
      given.page_load = text.substr(0, dot);
      order = std::move(given);
    }
    const bool kept = store.put(req.matches[1].str(), value, order);
    answer(res, 200, Json{{"ok", true}, {"kept", kept}});
  }

  void page_file(const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("ticket") && !session.admits_ticket_load(req, res)) return;
    serve_static_file(root, file_tags, req, res);
  }

  void routes() {
    server.new_task_queue = [this] {
      ConnectionLimits limits{.keyed_threads = options.max_connections, .head_deadline = options.head_deadline};
      return new ConnectionThreads(session.port(), limits,
                                   [this](const std::string& head) { return session.head_shows_key(head); });
    };
    server.set_logger([](const auto&, const auto&) { ConnectionThreads::answer_sent(); });
    server.set_keep_alive_timeout(2);
    // httplib's default adds SO_REUSEPORT, which would let a second server share a busy port.
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_payload_max_length(options.max_body);
    server.set_pre_routing_handler([this](const auto& req, auto& res) { return guard(req, res); });
    server.Post("/bridge/call", [this](const auto& req, auto& res) { call(req, res); });
    server.Post("/bridge/session", [this](const auto& req, auto& res) {
      if (session.trade_ticket(req, res)) events.page_seen();
    });
    server.Get("/bridge/events",
               [this](const auto& req, auto& res) { serve_event_stream(events, options.heartbeat, req, res); });
    server.Get("/bridge/store", [this](const auto&, auto& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_content(store.all().dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
    });
    server.Put("/bridge/store/([a-z0-9-]{1,64})", [this](const auto& req, auto& res) { keep_for_page(req, res); });
    server.Get("/.*", [this](const auto& req, auto& res) { page_file(req, res); });
    server.set_exception_handler([](const auto&, auto& res, std::exception_ptr error) {
      std::string message = "internal error";
      try {
        if (error) std::rethrow_exception(error);
      } catch (const std::exception& e) {
        message = e.what();
      } catch (...) {
      }
      answer(res, 500, failure(message));
    });
  }
};

WebBridge::WebBridge(const BridgeCommands& commands, WebBridgeOptions options)
    : state_(std::make_unique<State>(commands, std::move(options))) {}

WebBridge::~WebBridge() { stop(); }

void WebBridge::start() {
  std::error_code error;
  state_->root = fs::canonical(state_->options.web_dir, error);
  if (error || !fs::is_directory(state_->root)) {
    throw QuarvexError("the web folder " + state_->options.web_dir.string() + " does not exist");
  }
  auto& server = state_->server;
  state_->routes();
  if (state_->options.port) {
    int wanted = *state_->options.port;
    if (!server.bind_to_port("127.0.0.1", wanted)) {
      throw QuarvexError("cannot listen on 127.0.0.1:" + std::to_string(wanted));
    }
    state_->session.set_port(wanted);
  } else {
    state_->session.set_port(server.bind_to_any_port("127.0.0.1"));
    if (state_->session.port() <= 0) throw QuarvexError("cannot listen on 127.0.0.1");
  }
  state_->queue.start();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  state_->listener = std::thread([&server, ended] {
    server.listen_after_bind();
    *ended = true;
  });
  // stop() is only safe once the listener runs; this httplib has no wait_until_ready.
  while (!server.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (*ended) {
    stop();
    throw QuarvexError("cannot serve on 127.0.0.1:" + std::to_string(state_->session.port()));
  }
}

int WebBridge::port() const { return state_->session.port(); }

const std::string& WebBridge::key() const { return state_->session.key(); }

std::string WebBridge::page_url(const std::string& page) const {
  return "http://127.0.0.1:" + std::to_string(port()) + "/" + page + "?ticket=" + state_->session.ticket();
}

void WebBridge::send_progress(const std::string& kind, const std::string& text) {
  state_->events.push("progress", Json{{"kind", kind}, {"text", text}});
}

void WebBridge::send_callback(const std::string& name, const Json& args) { state_->events.push_callback(name, args); }

bool WebBridge::run_until_closed() {
  state_->events.wait_closed(state_->options.close_grace, state_->options.no_page_limit);
  stop();
  return state_->events.ever_opened();
}

void WebBridge::stop() {
  if (!state_->listener.joinable()) return;
  std::call_once(state_->stopped, [this] {
    state_->queue.stop();
    state_->events.stop();
    state_->server.stop();
    state_->listener.join();
  });
}

}  // namespace quarvex
