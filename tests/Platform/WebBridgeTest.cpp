#include "Quarvex/Platform/WebBridge.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "support/BridgeEvents.hpp"
#include "support/DrippingClients.hpp"

namespace quarvex {
namespace {

using test_support::DrippingClients;
using test_support::EventReader;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A folder to serve, a secret beside it that must stay out of reach, and symlinks both ways.
struct WebFolder {
  fs::path base;
  fs::path web;
  explicit WebFolder(const std::string& name) {
    base = fs::temp_directory_path() / ("quarvex-bridge-" + name + "-" + std::to_string(std::random_device()()));
    fs::remove_all(base);
    web = base / "web";
    write_file(web / "index.html", "<html>start</html>");
    write_file(web / "app.js", "let x = 1;");
    write_file(web / "style.css", "body {}");
    write_file(web / "pic.svg", "<svg/>");
    write_file(web / "data.json", "{}");
    write_file(web / "blob.xyz", "??");
    write_file(web / "sub" / "page.html", "<html>sub</html>");
    write_file(base / "outside" / "secret.txt", "SECRET");
    write_file(base / "secret.txt", "SECRET");
    fs::create_directory_symlink(base / "outside", web / "out");
    fs::create_symlink(base / "secret.txt", web / "leak.txt");
    fs::create_directory_symlink(web / "sub", web / "inner");
  }
  ~WebFolder() { fs::remove_all(base); }
};

// Commands that leave a trace of when they ran.
struct TestCommands {
  std::mutex mutex;
  std::vector<std::string> log;
  CommandRegistry registry;

  void note(const std::string& entry) {
    std::lock_guard lock(mutex);
    log.push_back(entry);
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(mutex);
    return log;
  }

  TestCommands() {
    registry.add("record", 1, [this](const Json& args, CallbackSink&) { note(args[0].get<std::string>()); });
    registry.add("slow", 1, [this](const Json& args, CallbackSink&) {
      note("start " + args[0].get<std::string>());
      std::this_thread::sleep_for(300ms);
      note("end " + args[0].get<std::string>());
    });
    registry.add("emit", 1, [](const Json& args, CallbackSink& callbacks) {
      for (int i = 0; i < args[0].get<int>(); ++i)
        callbacks.callback("callbackNumber", Json::array({i, "n\n" + std::to_string(i)}));
    });
    registry.add("until_stopped", 0, [this](const Json&, CallbackSink&) {
      note("waiting");
      stop_signal().sleep_for(60s);
    });
    registry.add(
        "stop", 0, [this](const Json&, CallbackSink&) { note("stop " + stop_signal().request().value_or("-")); },
        CommandTurn::Beside);
    registry.add("fail", 0, [](const Json&, CallbackSink& callbacks) {
      callbacks.callback("callbackNever", Json::array());
      throw QuarvexError("No valid token found for GitLab Url: http://x/");
    });
  }
};

class WebBridgeTest : public ::testing::Test {
 protected:
  WebFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  TestCommands commands;
  std::unique_ptr<WebBridge> bridge;

  void start(WebBridgeOptions options = {}) {
    options.web_dir = folder.web;
    options.heartbeat = 50ms;
    bridge = std::make_unique<WebBridge>(commands.registry, options);
    bridge->start();
  }
  void SetUp() override { start({.max_body = 1024}); }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", bridge->port());
    c.set_read_timeout(30, 0);
    return c;
  }
  httplib::Result call(const std::string& body, httplib::Headers headers = {}) {
    headers.emplace("X-Quarvex-Key", bridge->key());
    return client().Post("/bridge/call", headers, body, "application/json");
  }
  Json call_ok(const Json& body) {
    auto res = call(body.dump());
    EXPECT_TRUE(res);
    if (!res) return Json();
    EXPECT_EQ(res->status, 200) << res->body;
    return Json::parse(res->body);
  }
};

TEST_F(WebBridgeTest, BridgeRequestsNeedTheKeyOurHostAndNoForeignOrigin) {
  const std::string port = std::to_string(bridge->port());
  const std::string body = R"({"command": "record", "args": ["x"]})";
  struct Case {
    const char* what;
    std::string target;
    httplib::Headers headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"no key", "/bridge/call", {}, 403},
      {"wrong key", "/bridge/call?key=0123456789abcdef0123456789abcdef", {}, 403},
      {"key prefix", "/bridge/call", {{"X-Quarvex-Key", bridge->key().substr(0, 16)}}, 403},
      {"foreign host", "/bridge/call", {{"X-Quarvex-Key", bridge->key()}, {"Host", "evil.example:" + port}}, 403},
      {"other port", "/bridge/call", {{"X-Quarvex-Key", bridge->key()}, {"Host", "127.0.0.1:1"}}, 403},
      {"foreign origin", "/bridge/call", {{"X-Quarvex-Key", bridge->key()}, {"Origin", "http://evil.example"}}, 403},
      {"null origin", "/bridge/call", {{"X-Quarvex-Key", bridge->key()}, {"Origin", "null"}}, 403},
      {"key in the address", "/bridge/call?key=" + bridge->key(), {}, 403},
      // A cookie would reach every port of the host: the key never counts in one.
      {"key in a cookie", "/bridge/call", {{"Cookie", "quarvex_session_" + port + "=" + bridge->key()}}, 403},
      {"localhost",
       "/bridge/call",
       {{"Host", "localhost:" + port}, {"Origin", "http://localhost:" + port}, {"X-Quarvex-Key", bridge->key()}},
       200},
      {"key in header", "/bridge/call", {{"X-Quarvex-Key", bridge->key()}}, 200},
  };
  for (const auto& c : cases) {
    auto res = client().Post(c.target.c_str(), c.headers, body, "application/json");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
  }
  EXPECT_EQ(commands.entries().size(), 2u);  // only the allowed calls ran

  auto events = client().Get("/bridge/events");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 403);
}

TEST_F(WebBridgeTest, TheAddressCarriesARandomTicketAndNeverTheKey) {
  EXPECT_TRUE(std::regex_match(bridge->key(), std::regex("[0-9a-f]{32}")));
  const std::string prefix = "http://127.0.0.1:" + std::to_string(bridge->port()) + "/index.html?ticket=";
  std::smatch ticket;
  const std::string url = bridge->page_url();
  ASSERT_TRUE(std::regex_match(url, ticket,
                               std::regex(std::regex_replace(prefix, std::regex("[.?]"), "\\$&") + "([0-9a-f]{32})")))
      << url;
  EXPECT_NE(ticket[1], bridge->key());
  WebBridge other(commands.registry, {.web_dir = folder.web});
  EXPECT_NE(other.key(), bridge->key());
  EXPECT_NE(other.page_url().substr(other.page_url().find('=')), url.substr(url.find('=')));
}

// Other local users can read the browser's command line: what it carries works once.
TEST_F(WebBridgeTest, ThePageTradesTheTicketForTheKeyInMemoryAndAReloadTradesTheNextOne) {
  const std::string target = bridge->page_url().substr(bridge->page_url().find("/index.html"));
  auto first = client().Get(target.c_str());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, "<html>start</html>");
  EXPECT_FALSE(first->has_header("Set-Cookie"));
  auto [status, body] = test_support::trade_ticket(bridge->port(), test_support::ticket_of(target));
  ASSERT_EQ(status, 200);
  Json traded = Json::parse(body);
  EXPECT_EQ(traded["key"], bridge->key());
  const httplib::Headers session = {{"X-Quarvex-Key", bridge->key()}};

  // The key opens the bridge: calls and the event stream.
  auto res = client().Post("/bridge/call", session, R"({"command": "record", "args": ["x"]})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EventReader page(bridge->port(), bridge->key());
  ASSERT_TRUE(page.wait_connected());

  // A reload loads the page without a ticket and trades the one the last trade handed out.
  auto reload = client().Get("/index.html");
  ASSERT_TRUE(reload);
  EXPECT_EQ(reload->status, 200);
  auto [again, again_body] = test_support::trade_ticket(bridge->port(), traded["ticket"].get<std::string>());
  EXPECT_EQ(again, 200);
  EXPECT_EQ(Json::parse(again_body)["key"], bridge->key());
  EXPECT_EQ(test_support::trade_ticket(bridge->port(), traded["ticket"].get<std::string>()).first, 403);

  // Another page on the host, say of another port, cannot trade for it.
  EXPECT_EQ(test_support::trade_ticket(bridge->port(), Json::parse(again_body)["ticket"].get<std::string>(),
                                       {{"Origin", "http://127.0.0.1:1"}})
                .first,
            403);
}

TEST_F(WebBridgeTest, ASecondClientReplayingTheAddressIsRefused) {
  const std::string target = bridge->page_url().substr(bridge->page_url().find("/index.html"));
  const std::string port = std::to_string(bridge->port());
  // Shown to a foreign Host (a rebound name), the ticket is refused and stays unused.
  EXPECT_EQ(test_support::open_page(bridge->port(), target, {{"Host", "evil.example:" + port}}).status, 403);
  EXPECT_EQ(
      test_support::trade_ticket(bridge->port(), test_support::ticket_of(target), {{"Host", "evil.example"}}).first,
      403);
  EXPECT_EQ(test_support::open_page(bridge->port(), "/index.html?ticket=0123456789abcdef0123456789abcdef").status, 403);
  auto owner = test_support::open_page(bridge->port(), target);
  EXPECT_EQ(owner.status, 200);
  EXPECT_EQ(owner.key, bridge->key());

  for (const std::string& replay : {target, "/?ticket=" + test_support::ticket_of(target)}) {
    auto res = client().Get(replay.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << replay;
    EXPECT_NE(res->body.find("used already"), std::string::npos) << res->body;
  }
  EXPECT_EQ(test_support::trade_ticket(bridge->port(), test_support::ticket_of(target)).first, 403);
  // The ticket is no key: it opens nothing on the bridge.
  auto call = client().Post("/bridge/call", {{"X-Quarvex-Key", test_support::ticket_of(target)}},
                            R"({"command": "record", "args": ["x"]})", "application/json");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->status, 403);
  EXPECT_TRUE(commands.entries().empty());
}

TEST_F(WebBridgeTest, ServesStaticFilesWithoutKeyAndWithTheirTypes) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/", "text/html; charset=utf-8", "<html>start</html>"},
      {"/index.html", "text/html; charset=utf-8", "<html>start</html>"},
      {"/app.js", "text/javascript; charset=utf-8", "let x = 1;"},
      {"/style.css", "text/css; charset=utf-8", "body {}"},
      {"/pic.svg", "image/svg+xml", "<svg/>"},
      {"/data.json", "application/json", "{}"},
      {"/blob.xyz", "application/octet-stream", "??"},
      {"/sub/page.html?x=1", "text/html; charset=utf-8", "<html>sub</html>"},
      {"/inner/page.html", "text/html; charset=utf-8", "<html>sub</html>"},  // symlink inside
  };
  for (const auto& [path, type, body] : cases) {
    auto res = client().Get(path.c_str());
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("Content-Type"), type) << path;
    EXPECT_EQ(res->body, body) << path;
  }
  auto missing = client().Get("/nothing.html");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// A reload revalidates each file: a tag from its content, a 304 without a body while it holds.
TEST_F(WebBridgeTest, AFileRevalidatesByItsContentTagAndChangesTagWithItsContent) {
  auto first = client().Get("/app.js");
  ASSERT_TRUE(first);
  const std::string tag = first->get_header_value("ETag");
  EXPECT_TRUE(std::regex_match(tag, std::regex("\"[0-9a-f]{32}\""))) << tag;
  EXPECT_EQ(client().Get("/app.js")->get_header_value("ETag"), tag);
  EXPECT_NE(client().Get("/style.css")->get_header_value("ETag"), tag);

  for (const std::string& asked : std::vector<std::string>{tag, "W/" + tag, "\"other\", " + tag, "*"}) {
    auto again = client().Get("/app.js", {{"If-None-Match", asked}});
    ASSERT_TRUE(again) << asked;
    EXPECT_EQ(again->status, 304) << asked;
    EXPECT_EQ(again->body, "") << asked;
    EXPECT_EQ(again->get_header_value("ETag"), tag) << asked;
    EXPECT_EQ(again->get_header_value("Cache-Control"), "no-cache") << asked;
    EXPECT_EQ(again->get_header_value("X-Content-Type-Options"), "nosniff") << asked;
  }
  auto other = client().Get("/app.js", {{"If-None-Match", "\"other\""}});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  EXPECT_EQ(other->body, "let x = 1;");

  write_file(folder.web / "app.js", "let x = 22;");
  auto changed = client().Get("/app.js", {{"If-None-Match", tag}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  EXPECT_EQ(changed->body, "let x = 22;");
  EXPECT_NE(changed->get_header_value("ETag"), tag);

  // A used ticket stays refused, whatever the browser holds of the page.
  const std::string target = bridge->page_url().substr(bridge->page_url().find("/index.html"));
  const std::string page_tag = client().Get(target.c_str())->get_header_value("ETag");
  ASSERT_EQ(test_support::trade_ticket(bridge->port(), test_support::ticket_of(target)).first, 200);
  auto replay = client().Get(target.c_str(), {{"If-None-Match", page_tag}});
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->status, 403);
}

TEST_F(WebBridgeTest, NothingOutsideTheWebFolderIsServed) {
  httplib::Client raw = client();
  raw.set_url_encode(false);
  for (const std::string path :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E/secret.txt", "/sub/..%2f..%2fsecret.txt",
        "/sub/%2e%2e/%2e%2e/secret.txt", "/./../secret.txt", "/..%5csecret.txt", "/out/secret.txt", "/leak.txt",
        "/sub/../../outside/secret.txt", "/index.html%00.txt"}) {
    auto res = raw.Get(path.c_str());
    if (!res) continue;  // refused at the HTTP level: fine too
    EXPECT_TRUE(res->status == 403 || res->status == 404 || res->status == 400) << path << " " << res->status;
    EXPECT_EQ(res->body.find("SECRET"), std::string::npos) << path;
  }
}

TEST_F(WebBridgeTest, ConcurrentCallsRunOneAtATimeAndAnswerWhenDone) {
  auto first = std::async(std::launch::async, [&] { return call_ok({{"command", "slow"}, {"args", {"a"}}}); });
  auto second = std::async(std::launch::async, [&] { return call_ok({{"command", "slow"}, {"args", {"b"}}}); });
  EXPECT_EQ(first.get(), Json({{"ok", true}}));
  EXPECT_EQ(second.get(), Json({{"ok", true}}));
  auto log = commands.entries();
  ASSERT_EQ(log.size(), 4u);
  // Whichever came first ran to its end before the other began.
  EXPECT_EQ(log[0].substr(6), log[1].substr(4));
  EXPECT_EQ(log[2].substr(6), log[3].substr(4));
  EXPECT_EQ(log[0].substr(0, 5), "start");
  EXPECT_EQ(log[2].substr(0, 5), "start");
}

TEST_F(WebBridgeTest, CallbacksAndProgressReachTheStreamInOrder) {
  EventReader reader(bridge->port(), bridge->key());
  ASSERT_TRUE(reader.wait_connected());
  bridge->send_progress("line", "Start mining project: 7");
  auto res = call(R"({"command": "emit", "args": [40]})");
  ASSERT_TRUE(res);
  EXPECT_EQ(Json::parse(res->body), Json({{"ok", true}}));
  ASSERT_TRUE(reader.wait([](const auto& events) { return events.size() >= 41; }));
  auto events = reader.events();
  ASSERT_EQ(events.size(), 41u);
  EXPECT_EQ(events[0].kind, "progress");
  EXPECT_EQ(events[0].data, Json({{"kind", "line"}, {"text", "Start mining project: 7"}}));
  for (int i = 0; i < 40; ++i) {
    const auto& event = events[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(event.kind, "callback");
    EXPECT_EQ(event.data, Json({{"name", "callbackNumber"}, {"args", {i, "n\n" + std::to_string(i)}}}));
  }
  // The answer names the last event the command sent, so a page can wait for its callbacks.
  EXPECT_EQ(res->get_header_value("X-Quarvex-Last-Event"), events.back().id);
}

TEST_F(WebBridgeTest, CallbacksWaitForAStreamThatOpensLateOrResumes) {
  // No page is listening: the command still ends at once, and a stream opened later gets them.
  EXPECT_EQ(call_ok({{"command", "emit"}, {"args", {3}}}), Json({{"ok", true}}));
  EventReader late(bridge->port(), bridge->key());
  ASSERT_TRUE(late.wait([](const auto& events) { return events.size() >= 3; }));
  EXPECT_EQ(late.events()[2].data["args"][0], 2);
  std::string second_id = late.events()[1].id;
  late.close();

  // A reconnecting stream names the last event it saw and gets only the rest.
  EventReader resumed(bridge->port(), bridge->key(), {{"Last-Event-ID", second_id}});
  ASSERT_TRUE(resumed.wait([](const auto& events) { return !events.empty(); }));
  EXPECT_EQ(resumed.events().at(0).data["args"][0], 2);
}

TEST_F(WebBridgeTest, AFailedCommandAnswersItsMessageAndTheBridgeKeepsServing) {
  EventReader reader(bridge->port(), bridge->key());
  ASSERT_TRUE(reader.wait_connected());
  EXPECT_EQ(call_ok({{"command", "fail"}, {"args", Json::array()}}),
            Json({{"ok", false}, {"error", "No valid token found for GitLab Url: http://x/"}}));
  EXPECT_EQ(call_ok({{"command", "record"}, {"args", {"after"}}}), Json({{"ok", true}}));
  EXPECT_EQ(commands.entries(), std::vector<std::string>{"after"});
  // A callback sent before the failure still went out: the page saw what happened.
  ASSERT_TRUE(reader.wait([](const auto& events) { return !events.empty(); }));
  EXPECT_EQ(reader.events()[0].data["name"], "callbackNever");
}

TEST_F(WebBridgeTest, ACommandBesideTheQueueIsAnsweredWhileOneRunsAndAStoppedOneSaysSo) {
  EXPECT_EQ(call_ok({{"command", "stop"}, {"args", Json::array()}}), Json({{"ok", true}}));  // nothing runs
  auto running = std::async(std::launch::async, [&] {
    return call_ok({{"command", "until_stopped"}, {"args", Json::array()}});
  });
  for (int i = 0; i < 500 && commands.entries().size() < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(call_ok({{"command", "stop"}, {"args", Json::array()}}), Json({{"ok", true}}));
  EXPECT_EQ(running.get(), Json({{"ok", false}, {"error", "stopped at the user's request"}, {"stopped", true}}));
  EXPECT_EQ(call_ok({{"command", "record"}, {"args", {"next"}}}), Json({{"ok", true}}));
  EXPECT_EQ(commands.entries(), (std::vector<std::string>{"stop -", "waiting", "stop until_stopped", "next"}));
}

TEST_F(WebBridgeTest, BadCallsAre400WithAMessageAndRunNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"command": "nope", "args": []})", "unknown command: nope"},
      {R"({"command": "record", "args": []})", "record takes 1 argument(s), got 0"},
      {R"({"command": "record", "args": ["a", "b"]})", "record takes 1 argument(s), got 2"},
      {R"({"command": "record", "args": "a"})", "record: the arguments must be a JSON array"},
      {R"({"args": ["a"]})", "the request needs {\"command\": NAME, \"args\": [...]}"},
      {R"(["record", "a"])", "the request needs {\"command\": NAME, \"args\": [...]}"},
      {R"({"command": "record", "args": ["a")", "the request body is not JSON"},
      {"", "the request body is not JSON"},
      {R"({"command": "record", "args": [")" + std::string(2000, 'x') + "\"]}",
       "the request body is larger than 1024 bytes"},
      {R"({"command": "record", "args": )" + std::string(300, '[') + std::string(300, ']') + "}",
       "the request body nests deeper than 256 levels"},
  };
  for (const auto& [body, message] : cases) {
    auto res = call(body);
    ASSERT_TRUE(res) << body;
    EXPECT_EQ(res->status, 400) << body;
    EXPECT_EQ(Json::parse(res->body), Json({{"ok", false}, {"error", message}})) << body;
  }
  EXPECT_TRUE(commands.entries().empty());
}

// Copying or writing such a value would overflow the stack and end the process.
TEST_F(WebBridgeTest, AHostileDepthIsRefusedAndTheBridgeKeepsServing) {
  bridge.reset();
  start();
  auto res = call(R"({"command": "record", "args": [)" + std::string(100000, '[') + std::string(100001, ']') + "}");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(Json::parse(res->body), Json({{"ok", false}, {"error", "the request body nests deeper than 256 levels"}}));
  EXPECT_EQ(call_ok({{"command", "record"}, {"args", {"after"}}}), Json({{"ok", true}}));
  EXPECT_EQ(commands.entries(), std::vector<std::string>{"after"});
}

// Each header line restarts the read timeout, so only the threads and the head deadline help.
TEST_F(WebBridgeTest, SlowClientsBlockNeitherThePageNorTheEventStream) {
  bridge.reset();
  start({.head_deadline = 1500ms});
  DrippingClients slow(bridge->port(), 40, 200ms);
  ASSERT_EQ(slow.connected(), 40u);
  std::this_thread::sleep_for(300ms);  // all of them are in and dripping

  httplib::Client page("127.0.0.1", bridge->port());
  page.set_read_timeout(1, 0);
  auto res = page.Get("/index.html");
  ASSERT_TRUE(res) << "the page did not answer beside 40 slow clients";
  EXPECT_EQ(res->body, "<html>start</html>");
  EventReader stream(bridge->port(), bridge->key());
  ASSERT_TRUE(stream.wait_connected());
  bridge->send_progress("line", "still here");
  ASSERT_TRUE(stream.wait([](const auto& events) { return !events.empty(); }));
  EXPECT_EQ(stream.events()[0].data["text"], "still here");

  // Past the deadline the slow ones are cut, while the open event stream stays.
  for (int i = 0; i < 100 && slow.cut() < slow.connected(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(slow.cut(), 40u);
  bridge->send_progress("line", "after the cut");
  ASSERT_TRUE(stream.wait([](const auto& events) { return events.size() >= 2; }));
}

// Keyless heads wait on no thread of the page: 800 of them held open (more than its threads)
// leave the page's files, calls and event stream answered long before any head is cut.
TEST_F(WebBridgeTest, AFloodOfKeylessHeadsHeldOpenLeavesThePageServed) {
  const std::size_t allowed = test_support::open_files_allowed(4096);
  const int flood = static_cast<int>(std::min<std::size_t>(800, (allowed - 200) / 2));
  ASSERT_GT(flood, 300) << "too few open files allowed: " << allowed;
  bridge.reset();
  start({.head_deadline = 60s});
  DrippingClients heads(bridge->port(), flood, 1s);  // each line restarts the read timeout
  ASSERT_EQ(heads.connected(), static_cast<std::size_t>(flood));
  for (int i = 0; i < 300 && test_support::accepted_sockets(bridge->port()) < heads.connected(); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(test_support::accepted_sockets(bridge->port()), heads.connected()) << "the server holds them all";

  // Each answer is bounded by the client's 20 s, far below the heads' deadline.
  httplib::Client page("127.0.0.1", bridge->port());
  page.set_read_timeout(20, 0);
  page.set_connection_timeout(20, 0);
  auto file = page.Get("/index.html");
  ASSERT_TRUE(file) << "the page's file went unanswered beside the flood";
  EXPECT_EQ(file->body, "<html>start</html>");
  auto called = page.Post("/bridge/call", {{"X-Quarvex-Key", bridge->key()}}, R"({"command": "record", "args": ["x"]})",
                          "application/json");
  ASSERT_TRUE(called) << "the page's call went unanswered beside the flood";
  EXPECT_EQ(called->status, 200);
  EventReader stream(bridge->port(), bridge->key());
  ASSERT_TRUE(stream.wait_connected());
  EXPECT_EQ(heads.cut(), 0u);  // the flood was still there
}

// Read until the server hangs up or `wait` passes: what arrived.
std::string exchange(int fd, const std::string& request, std::chrono::milliseconds wait) {
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string got;
  timeval timeout{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
    if (got.find("\r\n\r\n") != std::string::npos && got.find("start</html>") != std::string::npos) break;
  }
  return got;
}

int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// A keyless connection would otherwise hold a thread waiting for its next request.
TEST_F(WebBridgeTest, AKeylessConnectionEndsAfterOneAnswerAndAKeyedOneIsKept) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(bridge->port()) + "\r\n";
  const std::string keyless = "GET /index.html HTTP/1.1\r\n" + host + "\r\n";
  const std::string keyed = "GET /index.html HTTP/1.1\r\n" + host + "X-Quarvex-Key: " + bridge->key() + "\r\n\r\n";
  int fd = connect_to(bridge->port());
  std::string first = exchange(fd, keyless, 5s);
  EXPECT_NE(first.find("200 OK"), std::string::npos) << first;
  EXPECT_NE(first.find("Connection: close"), std::string::npos) << first;
  EXPECT_EQ(exchange(fd, keyless, 1s), "");  // hung up: no second answer
  ::close(fd);

  fd = connect_to(bridge->port());
  for (int round = 0; round < 2; ++round) {
    std::string answer = exchange(fd, keyed, 5s);
    EXPECT_NE(answer.find("200 OK"), std::string::npos) << round << answer;
    EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << answer;
  }
  ::close(fd);
}

// Under load a reload may take longer than the grace to open its event stream again; its calls
// and its ticket trade show that the page is there.
TEST_F(WebBridgeTest, APageThatKeepsCallingWithoutAStreamIsNoClosedWindow) {
  bridge.reset();
  start({.close_grace = 600ms});
  auto closed = std::async(std::launch::async, [&] { bridge->run_until_closed(); });
  {
    EventReader first(bridge->port(), bridge->key());
    ASSERT_TRUE(first.wait_connected());
  }
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(call_ok({{"command", "record"}, {"args", {std::to_string(i)}}}), Json({{"ok", true}}));
    ASSERT_EQ(closed.wait_for(200ms), std::future_status::timeout) << "ended while the page was calling";
  }
  EXPECT_EQ(closed.wait_for(20s), std::future_status::ready);  // the calls stopped: the window is gone
}

TEST_F(WebBridgeTest, ThePageKeepsValuesWithTheKeyOnly) {
  const httplib::Headers session = {{"X-Quarvex-Key", bridge->key()}};
  auto empty = client().Get("/bridge/store", session);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->body, "{}");
  auto put = client().Put("/bridge/store/quarvex-time-zone", session, R"("+02:00")", "application/json");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 200) << put->body;
  auto bad = client().Put("/bridge/store/quarvex-time-zone", session, R"({"a": )", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  for (const char* target : {"/bridge/store/Upper", "/bridge/store/a.b", "/bridge/store/"}) {
    auto refused = client().Put(target, session, "1", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 404) << target;
  }
  EXPECT_EQ(client().Put("/bridge/store/other", "1", "application/json")->status, 403);
  EXPECT_EQ(client().Get("/bridge/store")->status, 403);
  // A write of this load counted before the last one came late: it is answered but not kept.
  auto ordered = [&](const char* order, const char* value) {
    httplib::Headers headers = session;
    headers.emplace("X-Quarvex-Order", order);
    return client().Put("/bridge/store/quarvex-time-zone", headers, value, "application/json");
  };
  EXPECT_EQ(ordered("load1.2", R"("+02:00")")->body, R"({"ok":true,"kept":true})");
  EXPECT_EQ(ordered("load1.1", R"("UTC")")->body, R"({"ok":true,"kept":false})");
  for (const char* order : {"load1", ".3", "load1.", "Load1.3", "load1.x"})
    EXPECT_EQ(ordered(order, "1")->status, 400) << order;
  auto kept = client().Get("/bridge/store", session);
  ASSERT_TRUE(kept);
  EXPECT_EQ(Json::parse(kept->body), Json({{"quarvex-time-zone", "+02:00"}}));
  EXPECT_EQ(kept->get_header_value("Cache-Control"), "no-store");
}

TEST_F(WebBridgeTest, OnlyTheBridgeTakesABody) {
  auto res = client().Post("/index.html", "x=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 405);
}

TEST_F(WebBridgeTest, EndsWhenTheWindowIsGoneButNotOnAReload) {
  bridge.reset();
  start({.close_grace = 1500ms});
  auto closed = std::async(std::launch::async, [&] { bridge->run_until_closed(); });
  // Before a page has connected there is no window to lose.
  EXPECT_EQ(closed.wait_for(400ms), std::future_status::timeout);

  auto first = std::make_unique<EventReader>(bridge->port(), bridge->key());
  ASSERT_TRUE(first->wait_connected());
  first.reset();  // a reload: the old stream goes, a new one comes at once
  EventReader second(bridge->port(), bridge->key());
  ASSERT_TRUE(second.wait_connected());
  EXPECT_EQ(closed.wait_for(2500ms), std::future_status::timeout);

  second.close();
  EXPECT_EQ(closed.wait_for(20s), std::future_status::ready);
  auto after = client().Get("/index.html");
  EXPECT_FALSE(after);  // no longer serving
}

TEST_F(WebBridgeTest, AGivenPortIsUsedAndABusyOneIsAnError) {
  WebBridge clash(commands.registry, {.web_dir = folder.web, .port = bridge->port()});
  EXPECT_THROW(clash.start(), QuarvexError);
  WebBridge missing(commands.registry, {.web_dir = folder.base / "no-such-web"});
  EXPECT_THROW(missing.start(), QuarvexError);

  int port = bridge->port();
  bridge.reset();
  start({.port = port});
  EXPECT_EQ(bridge->port(), port);
  auto res = client().Get("/");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace quarvex
