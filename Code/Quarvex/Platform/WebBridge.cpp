#include "Quarvex/Platform/WebBridge.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <limits>
#include <future>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "Quarvex/Platform/ConnectionThreads.hpp"
#include "Quarvex/Platform/StopSignal.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kKeptEvents = 1000;  // for a stream that opens late or resumes

std::string random_key() {
  std::random_device device("/dev/urandom");
  std::ostringstream hex;
  for (int i = 0; i < 4; ++i) {
    hex << std::hex;
    hex.width(8);
    hex.fill('0');
    hex << static_cast<std::uint32_t>(device());
  }
  return hex.str();
}

bool same_secret(const std::string& given, const std::string& expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) difference |= given[i] ^ expected[i];
  return difference == 0;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string content_type_for(const fs::path& file) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},   {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"}, {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},     {".json", "application/json"},
      {".map", "application/json"},            {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},               {".png", "image/png"},
      {".jpg", "image/jpeg"},                  {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},                   {".ico", "image/x-icon"},
      {".webp", "image/webp"},                 {".woff", "font/woff"},
      {".woff2", "font/woff2"},                {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
  };
  std::string extension = lower(file.extension().string());
  for (const auto& [ext, type] : types) {
    if (extension == ext) return type;
  }
  return "application/octet-stream";
}

enum class StaticLookup { Found, Outside, Missing };

// Maps a decoded URL path onto a regular file under `root` (canonical). Dot segments are refused
// before touching the disk; the canonical form catches symlinks that lead out.
StaticLookup find_static(const fs::path& root, const std::string& url_path, fs::path& file) {
  if (url_path.empty() || url_path[0] != '/') return StaticLookup::Outside;
  std::string relative = url_path.substr(1);
  if (relative.empty()) relative = "index.html";
  if (relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos) {
    return StaticLookup::Outside;
  }
  std::istringstream segments(relative);
  for (std::string segment; std::getline(segments, segment, '/');) {
    if (segment == "." || segment == "..") return StaticLookup::Outside;
  }
  std::error_code error;
  fs::path real = fs::canonical(root / relative, error);
  if (error) return StaticLookup::Missing;
  auto [root_end, ignored] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (root_end != root.end()) return StaticLookup::Outside;
  if (!fs::is_regular_file(real, error)) return StaticLookup::Missing;
  file = real;
  return StaticLookup::Found;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

// The value of cookie `name` from the request's Cookie headers ("a=1; b=2"), empty when absent.
std::string cookie_value(const httplib::Request& req, const std::string& name) {
  for (std::size_t n = 0; n < req.get_header_value_count("Cookie"); ++n) {
    std::istringstream pairs(req.get_header_value("Cookie", n));
    for (std::string pair; std::getline(pairs, pair, ';');) {
      std::size_t start = pair.find_first_not_of(' ');
      if (start == std::string::npos) continue;
      std::size_t equals = pair.find('=', start);
      if (equals != std::string::npos && pair.compare(start, equals - start, name) == 0) {
        return pair.substr(equals + 1);
      }
    }
  }
  return "";
}

// A ticket works once: whoever shows it first gets the session cookie.
class OneTimeTicket {
 public:
  explicit OneTimeTicket(std::string value) : value_(std::move(value)) {}
  const std::string& value() const { return value_; }
  bool redeem(const std::string& given) {
    std::lock_guard lock(mutex_);
    if (used_ || !same_secret(given, value_)) return false;
    used_ = true;
    return true;
  }

 private:
  std::mutex mutex_;
  std::string value_;
  bool used_ = false;
};

const char* const kTicketRefused =
    "<!doctype html><meta charset=\"utf-8\"><title>Quarvex</title>"
    "<p>This page address has been used already: it opens Quarvex once. Use the window that it "
    "opened, or start Quarvex again for a new address.</p>";

// The events for the page, numbered so that a stream can resume and a call can name its last one.
class EventLog {
 public:
  void push(const std::string& kind, const Json& data) {
    {
      std::lock_guard lock(mutex_);
      std::uint64_t seq = ++last_seq_;
      events_.push_back({seq, "id: " + std::to_string(seq) + "\nevent: " + kind + "\ndata: " +
                                  data.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n"});
      while (events_.size() > kKeptEvents) events_.pop_front();
    }
    changed_.notify_all();
  }

  std::uint64_t last_seq() const {
    std::lock_guard lock(mutex_);
    return last_seq_;
  }

  // Where a new stream starts: after the event it last saw, else after what any page already got.
  std::uint64_t open_stream(std::optional<std::uint64_t> last_seen) {
    std::lock_guard lock(mutex_);
    ++open_streams_;
    ever_opened_ = true;
    return (last_seen ? *last_seen : delivered_) + 1;
  }

  void close_stream() {
    {
      std::lock_guard lock(mutex_);
      --open_streams_;
      last_close_ = SteadyClock::now();
    }
    changed_.notify_all();
  }

  // The frames from `next` on, waiting up to `wait` for one; empty when none came; nullopt once
  // stopping.
  std::optional<std::string> take(std::uint64_t& next, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return stopping_ || last_seq_ >= next; });
    if (stopping_) return std::nullopt;
    std::string frames;
    for (const auto& event : events_) {
      if (event.seq >= next) frames += event.frame;
    }
    if (last_seq_ >= next) {
      next = last_seq_ + 1;
      delivered_ = std::max(delivered_, last_seq_);
    }
    return frames;
  }

  // True once a stream has been open and none has been for `grace`; false when stopping instead.
  bool wait_closed(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (ever_opened_ && open_streams_ == 0 && SteadyClock::now() - last_close_ >= grace) return true;
      changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    return false;
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
  }

 private:
  struct Event {
    std::uint64_t seq;
    std::string frame;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Event> events_;
  std::uint64_t last_seq_ = 0;
  std::uint64_t delivered_ = 0;
  int open_streams_ = 0;
  bool ever_opened_ = false;
  SteadyClock::time_point last_close_{};
  bool stopping_ = false;
};

class EventCallbacks : public CallbackSink {
 public:
  explicit EventCallbacks(EventLog& events) : events_(events) {}
  void callback(const std::string& name, const Json& args) override {
    events_.push("callback", Json{{"name", name}, {"args", args}});
  }

 private:
  EventLog& events_;
};

struct Outcome {
  bool ok = false;
  bool stopped = false;  // ended early at the user's request
  std::string error;
  std::uint64_t last_event = 0;
};

Outcome run_command(const CommandRegistry& registry, EventLog& events, const std::string& name, const Json& args) {
  Outcome outcome;
  try {
    EventCallbacks callbacks(events);
    registry.call(name, args, callbacks);
    outcome.ok = true;
  } catch (const WorkStopped& e) {
    outcome.stopped = true;
    outcome.error = e.what();
  } catch (const std::exception& e) {
    outcome.error = e.what();
  } catch (...) {
    outcome.error = "unknown failure";
  }
  outcome.last_event = events.last_seq();
  return outcome;
}

// One worker, one command at a time, in the order the calls arrived.
class CommandQueue {
 public:
  CommandQueue(const CommandRegistry& registry, EventLog& events) : registry_(registry), events_(events) {}

  void start() { worker_ = std::thread([this] { work(); }); }

  std::future<Outcome> submit(std::string name, Json args) {
    Job job{std::move(name), std::move(args), {}};
    auto result = job.done.get_future();
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        job.done.set_value(refused());
        return result;
      }
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return result;
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
  }

 private:
  struct Job {
    std::string name;
    Json args;
    std::promise<Outcome> done;
  };

  static Outcome refused() { return {.error = "Quarvex is shutting down"}; }

  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) break;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job.done.set_value(run_command(registry_, events_, job.name, job.args));
      lock.lock();
    }
    for (auto& job : jobs_) job.done.set_value(refused());
    jobs_.clear();
  }

  const CommandRegistry& registry_;
  EventLog& events_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace

BridgeCall parse_bridge_call(const std::string& body, const CommandRegistry& registry) {
  Json parsed;
  try {
    parsed = parse_json_input(body, "the request body", JsonErrorDetail::None);
  } catch (const JsonInputError& e) {
    throw CommandError(e.what());
  }
  if (!parsed.is_object() || !parsed.contains("command") || !parsed["command"].is_string()) {
    throw CommandError("the request needs {\"command\": NAME, \"args\": [...]}");
  }
  BridgeCall call{parsed["command"].get<std::string>(),
                  parsed.contains("args") ? parsed["args"] : Json::array()};
  registry.check(call.command, call.args);
  return call;
}

struct WebBridge::State {
  State(const CommandRegistry& registry_in, WebBridgeOptions options_in)
      : registry(registry_in),
        options(std::move(options_in)),
        key(random_key()),
        ticket(random_key()),
        commands(registry, events) {}

  const CommandRegistry& registry;
  WebBridgeOptions options;
  std::string key;
  OneTimeTicket ticket;
  fs::path root;
  EventLog events;
  CommandQueue commands;
  httplib::Server server;
  std::thread listener;
  int port = 0;
  std::once_flag stopped;

  bool allowed_host(const httplib::Request& req) const {
    std::string host = lower(req.get_header_value("Host"));
    std::string suffix = ":" + std::to_string(port);
    return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
  }

  // Browsers send Origin on cross-site requests; only our own page may talk to the bridge.
  bool allowed_origin(const httplib::Request& req) const {
    if (!req.has_header("Origin")) return true;
    std::string origin = lower(req.get_header_value("Origin"));
    std::string suffix = ":" + std::to_string(port);
    return origin == "http://127.0.0.1" + suffix || origin == "http://localhost" + suffix;
  }

  std::string cookie_name() const { return "quarvex_session_" + std::to_string(port); }

  // Never from the address: an address lands in the history and in logs.
  bool has_key(const httplib::Request& req) const {
    std::string given = req.has_header("X-Quarvex-Key") ? req.get_header_value("X-Quarvex-Key")
                                                        : cookie_value(req, cookie_name());
    return same_secret(given, key);
  }

  // The first load of the address Quarvex opened: the ticket becomes the session cookie, and the
  // browser goes on to the page without it, so a reload never shows the ticket again.
  void trade_ticket(const httplib::Request& req, httplib::Response& res) {
    if (!allowed_host(req)) {
      res.status = 403;
      res.set_content("forbidden", "text/plain");
      return;
    }
    bool reload = has_key(req);
    if (!reload && !ticket.redeem(req.get_param_value("ticket"))) {
      res.status = 403;
      res.set_header("Cache-Control", "no-store");
      res.set_content(kTicketRefused, "text/html; charset=utf-8");
      return;
    }
    if (!reload) {
      res.set_header("Set-Cookie", cookie_name() + "=" + key + "; Path=/; HttpOnly; SameSite=Strict");
    }
    fs::path file;
    res.set_header("Cache-Control", "no-store");
    res.set_redirect(find_static(root, req.path, file) == StaticLookup::Found ? req.path : "/", 303);
  }

  httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res) const {
    ConnectionThreads::head_read();
    bool bridge = req.path == "/bridge" || req.path.rfind("/bridge/", 0) == 0;
    if (!bridge) {
      // Only the bridge takes a body, and only with the key: nobody else can keep a thread
      // busy by sending one slowly.
      if (req.method == "GET" || req.method == "HEAD") return httplib::Server::HandlerResponse::Unhandled;
      res.status = 405;
      res.set_content("method not allowed", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!allowed_host(req) || !allowed_origin(req) || !has_key(req)) {
      answer(res, 403, failure("forbidden"));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (declared_length(req) > options.max_body) {
      answer(res, 400, failure("the request body is larger than " + std::to_string(options.max_body) +
                                   " bytes"));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  void call(const httplib::Request& req, httplib::Response& res) {
    BridgeCall parsed;
    try {
      parsed = parse_bridge_call(req.body, registry);
    } catch (const CommandError& e) {
      return answer(res, 400, failure(e.what()));
    }
    // A command that runs beside the queue (cancel) must not wait behind the one it is about.
    Outcome outcome = registry.runs_beside_queue(parsed.command)
                          ? run_command(registry, events, parsed.command, parsed.args)
                          : commands.submit(parsed.command, std::move(parsed.args)).get();
    res.set_header("X-Quarvex-Last-Event", std::to_string(outcome.last_event));
    Json body = outcome.ok ? Json{{"ok", true}} : failure(outcome.error);
    if (outcome.stopped) body["stopped"] = true;
    answer(res, 200, body);
  }

  void event_stream(const httplib::Request& req, httplib::Response& res) {
    std::optional<std::uint64_t> last_seen;
    if (req.has_header("Last-Event-ID")) {
      try {
        last_seen = std::stoull(req.get_header_value("Last-Event-ID"));
      } catch (const std::exception&) {
      }
    }
    auto next = std::make_shared<std::uint64_t>(events.open_stream(last_seen));
    auto opened = std::make_shared<bool>(false);
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, next, opened](std::size_t, httplib::DataSink& sink) {
          std::string frames;
          if (!*opened) {
            *opened = true;
            frames = "retry: 1000\n\n";
          } else {
            auto taken = events.take(*next, options.heartbeat);
            if (!taken) return false;
            frames = taken->empty() ? ": keep-alive\n\n" : std::move(*taken);
          }
          return sink.write(frames.data(), frames.size());
        },
        [this](bool) { events.close_stream(); });
  }

  void static_file(const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("ticket")) return trade_ticket(req, res);
    fs::path file;
    switch (find_static(root, req.path, file)) {
      case StaticLookup::Outside:
        res.status = 403;
        res.set_content("forbidden", "text/plain");
        return;
      case StaticLookup::Missing:
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
      case StaticLookup::Found:
        break;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(read_file(file), content_type_for(file));
  }

  void routes() {
    server.new_task_queue = [this] {
      return new ConnectionThreads(port, options.max_connections, options.head_deadline);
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
    server.Get("/bridge/events", [this](const auto& req, auto& res) { event_stream(req, res); });
    server.Get("/.*", [this](const auto& req, auto& res) { static_file(req, res); });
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

WebBridge::WebBridge(const CommandRegistry& registry, WebBridgeOptions options)
    : state_(std::make_unique<State>(registry, std::move(options))) {}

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
    state_->port = wanted;
  } else {
    state_->port = server.bind_to_any_port("127.0.0.1");
    if (state_->port <= 0) throw QuarvexError("cannot listen on 127.0.0.1");
  }
  state_->commands.start();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  state_->listener = std::thread([&server, ended] {
    server.listen_after_bind();
    *ended = true;
  });
  // stop() is only safe once the listener runs; this httplib has no wait_until_ready.
  while (!server.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (*ended) {
    stop();
    throw QuarvexError("cannot serve on 127.0.0.1:" + std::to_string(state_->port));
  }
}

int WebBridge::port() const { return state_->port; }

const std::string& WebBridge::key() const { return state_->key; }

std::string WebBridge::cookie_name() const { return state_->cookie_name(); }

std::string WebBridge::page_url(const std::string& page) const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + "/" + page + "?ticket=" + state_->ticket.value();
}

void WebBridge::send_progress(const std::string& kind, const std::string& text) {
  state_->events.push("progress", Json{{"kind", kind}, {"text", text}});
}

void WebBridge::send_callback(const std::string& name, const Json& args) {
  state_->events.push("callback", Json{{"name", name}, {"args", args}});
}

void WebBridge::run_until_closed() {
  state_->events.wait_closed(state_->options.close_grace);
  stop();
}

void WebBridge::stop() {
  if (!state_->listener.joinable()) return;
  std::call_once(state_->stopped, [this] {
    state_->commands.stop();
    state_->events.stop();
    state_->server.stop();
    state_->listener.join();
  });
}

}  // namespace quarvex
