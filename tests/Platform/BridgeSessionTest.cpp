#include "Quarvex/Platform/BridgeSession.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using test_support::TempDir;

constexpr int kPort = 8080;

httplib::Request request(const std::string& path, httplib::Headers headers, const std::string& ticket = "") {
  httplib::Request req;
  req.path = path;
  req.headers = std::move(headers);
  if (!ticket.empty()) req.params.emplace("ticket", ticket);
  return req;
}

class BridgeSessionTest : public ::testing::Test {
 protected:
  BridgeSessionTest() {
    session.set_port(kPort);
    std::ofstream(web / "index.html") << "<p>page</p>";
    std::filesystem::create_directory(web.path() / "sub");
  }
  httplib::Response load(const std::string& path, const std::string& ticket, httplib::Headers headers = {}) {
    headers.emplace("Host", "127.0.0.1:8080");
    httplib::Response res;
    session.trade_ticket(root(), request(path, headers, ticket), res);
    return res;
  }
  std::filesystem::path root() const { return std::filesystem::canonical(web.path()); }
  std::string cookie() const { return session.cookie_name() + "=" + session.key(); }

  TempDir web;
  BridgeSession session;
};

TEST_F(BridgeSessionTest, TheTicketIsTradedOnceAndAWrongOneDoesNotUseItUp) {
  EXPECT_EQ(load("/index.html", "0123456789abcdef0123456789abcdef").status, 403);
  EXPECT_EQ(load("/index.html", session.ticket().substr(0, 31)).status, 403);

  httplib::Response first = load("/index.html", session.ticket());
  EXPECT_EQ(first.status, 303);
  EXPECT_EQ(first.get_header_value("Location"), "/index.html");
  EXPECT_EQ(first.get_header_value("Set-Cookie"),
            "quarvex_session_8080=" + session.key() + "; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(first.get_header_value("Cache-Control"), "no-store");

  httplib::Response replay = load("/index.html", session.ticket());
  EXPECT_EQ(replay.status, 403);
  EXPECT_FALSE(replay.has_header("Set-Cookie"));
  EXPECT_NE(replay.body.find("used already"), std::string::npos);

  // With the cookie it is a reload: on to the page, nothing set again.
  httplib::Response reload = load("/index.html", session.ticket(), {{"Cookie", cookie()}});
  EXPECT_EQ(reload.status, 303);
  EXPECT_FALSE(reload.has_header("Set-Cookie"));
}

TEST_F(BridgeSessionTest, TheTradeSendsTheBrowserOnToAFileOfTheFolderElseToTheStart) {
  for (const auto& [path, location] : std::vector<std::pair<std::string, std::string>>{{"/index.html", "/index.html"},
                                                                                       {"/", "/"},
                                                                                       {"/sub", "/"},
                                                                                       {"/nothing.html", "/"},
                                                                                       {"/../index.html", "/"}}) {
    httplib::Response res = load(path, "", {{"Cookie", cookie()}});
    EXPECT_EQ(res.status, 303) << path;
    EXPECT_EQ(res.get_header_value("Location"), location) << path;
  }
}

TEST_F(BridgeSessionTest, OfManyLoadsAtOnceWithTheTicketExactlyOneGetsTheCookie) {
  std::atomic<int> traded = 0;
  std::vector<std::thread> loads;
  for (int i = 0; i < 16; ++i) {
    loads.emplace_back([&] {
      httplib::Response res;
      session.trade_ticket(root(), request("/", {{"Host", "127.0.0.1:8080"}}, session.ticket()), res);
      if (res.has_header("Set-Cookie")) ++traded;
    });
  }
  for (auto& load : loads) load.join();
  EXPECT_EQ(traded, 1);
}

TEST_F(BridgeSessionTest, AForeignHostNeverUsesTheTicket) {
  httplib::Response res;
  session.trade_ticket(root(), request("/", {{"Host", "evil.example:8080"}}, session.ticket()), res);
  EXPECT_EQ(res.status, 403);
  EXPECT_EQ(res.body, "forbidden");
  EXPECT_EQ(load("/", session.ticket()).status, 303);
}

TEST_F(BridgeSessionTest, HostOriginAndKeyChecks) {
  struct Case {
    const char* what;
    httplib::Headers headers;
    bool host, origin, key;
  };
  const std::string key = session.key();
  const std::vector<Case> cases = {
      {"ours, key in header", {{"Host", "127.0.0.1:8080"}, {"X-Quarvex-Key", key}}, true, true, true},
      {"any case", {{"Host", "LocalHost:8080"}, {"Origin", "HTTP://LOCALHOST:8080"}}, true, true, false},
      {"no host", {}, false, true, false},
      {"other port", {{"Host", "127.0.0.1:80"}, {"Origin", "http://127.0.0.1:80"}}, false, false, false},
      {"https origin", {{"Host", "127.0.0.1:8080"}, {"Origin", "https://127.0.0.1:8080"}}, true, false, false},
      {"cookie among others", {{"Cookie", "a=1;  quarvex_session_8080=" + key + "; b=2"}}, false, true, true},
      {"cookie in a second header", {{"Cookie", "a=1"}, {"Cookie", "quarvex_session_8080=" + key}}, false, true, true},
      {"longer name", {{"Cookie", "quarvex_session_80800=" + key}}, false, true, false},
      {"shorter name", {{"Cookie", "quarvex_session_808=" + key}}, false, true, false},
      {"the header wins over the cookie",
       {{"X-Quarvex-Key", "wrong"}, {"Cookie", "quarvex_session_8080=" + key}},
       false,
       true,
       false},
      {"key and more", {{"X-Quarvex-Key", key + "0"}}, false, true, false},
  };
  for (const auto& c : cases) {
    httplib::Request req = request("/bridge/call", c.headers);
    EXPECT_EQ(session.allowed_host(req), c.host) << c.what;
    EXPECT_EQ(session.allowed_origin(req), c.origin) << c.what;
    EXPECT_EQ(session.has_key(req), c.key) << c.what;
  }
}

}  // namespace
}  // namespace quarvex
