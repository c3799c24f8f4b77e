#pragma once
// The page's door into the process: a local HTTP server on 127.0.0.1 that serves the web folder,
// takes command calls (POST /bridge/call) and pushes callbacks and progress to the page over one
// Server-Sent-Events stream (GET /bridge/events). Commands run one at a time, in arrival order,
// on one worker thread, except those that run beside the queue (at once, on the
// caller's connection). A command that the user stopped answers {"ok": false, "stopped": true,
// "error": ...}. The window counts as closed when no event stream has been open for a while.
//
// The page's address goes to the browser on its command line, which every local user can read,
// so it carries only a one-time ticket: the page's script trades it for the session key, which it
// keeps in memory and sends in a header (a cookie would go to every port of 127.0.0.1); a replay
// of the address is refused. The window also counts as open while the page makes keyed calls.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Quarvex/Platform/BridgeCommands.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

struct WebBridgeOptions {
  std::filesystem::path web_dir;
  std::optional<int> port;  // else a free one
  // A page reload drops the event stream for a moment; only a longer gap means the window closed.
  std::chrono::milliseconds close_grace{std::chrono::seconds(5)};
  // A page that has not come by then never will (nobody was told its address): end then.
  std::optional<std::chrono::milliseconds> no_page_limit;
  // How often an idle event stream is probed, which is also how soon a gone page is noticed.
  std::chrono::milliseconds heartbeat{std::chrono::seconds(1)};
  std::size_t max_body = 16 * 1024 * 1024;
  // A request head (line and headers) must be in within this; a browser sends it at once.
  std::chrono::milliseconds head_deadline{std::chrono::seconds(5)};
  // Connections that showed the key, served at once, each on its own thread; more wait for one
  // to end. Those without it (page files, the ticket trade) share a few threads of their own.
  std::size_t max_connections = 256;
  // Where the page keeps what it restores after a reload (GET /bridge/store, PUT
  // /bridge/store/NAME); else in memory for this run only.
  std::optional<std::filesystem::path> page_store;
};

// A page's call, the body of POST /bridge/call, read and checked against the commands. Throws
// CommandError with the message that the page gets in its 400 answer.
struct BridgeCall {
  std::string command;
  Json args;
};
BridgeCall parse_bridge_call(const std::string& body, const BridgeCommands& commands);

class WebBridge {
 public:
  // The commands must outlive the bridge.
  WebBridge(const BridgeCommands& commands, WebBridgeOptions options);
  ~WebBridge();
  WebBridge(const WebBridge&) = delete;
  WebBridge& operator=(const WebBridge&) = delete;

  // Binds 127.0.0.1 and starts serving; throws QuarvexError when the port cannot be bound.
  void start();
  int port() const;
  // The session key that every /bridge/ request must carry in the header X-Quarvex-Key. It
  // leaves the process only in the answer to a ticket trade.
  const std::string& key() const;
  // The page to open, with the one-time ticket: "http://127.0.0.1:PORT/PAGE?ticket=...".
  std::string page_url(const std::string& page = "index.html") const;

  // Pushes an event to every open stream (and keeps it for one that opens soon); never blocks
  // on the page. `kind` is "line" or "detail".
  void send_progress(const std::string& kind, const std::string& text);
  void send_callback(const std::string& name, const Json& args);

  // Blocks until the window has closed (or stop() was called, or no page came within
  // no_page_limit), lets a running command end, then stops serving. False when no page came.
  bool run_until_closed();
  // Refuses queued commands, waits for the running one, stops the server. Idempotent.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quarvex
