#include "Quarvex/Platform/BridgeSession.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {
namespace {

httplib::Request request(const std::string& path, httplib::Headers headers, const std::string& ticket = "") {
  httplib::Request req;
  req.path = path;
  req.headers = std::move(headers);
  if (!ticket.empty()) req.params.emplace("ticket", ticket);
  return req;
}

class BridgeSessionTest : public ::testing::Test {
 protected:
  BridgeSessionTest() { session.set_port(8080); }
  // The page's script trading a ticket: the next ticket, or "" when refused.
  std::string trade(const std::string& ticket) {
    httplib::Response res;
    if (!session.trade_ticket(request("/bridge/session", {{"X-Quarvex-Ticket", ticket}}), res)) {
      EXPECT_EQ(res.status, 403);
      EXPECT_EQ(res.body.find(session.key()), std::string::npos);
      return "";
    }
    Json answer = Json::parse(res.body);
    EXPECT_EQ(answer["key"], session.key());
    EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
    return answer["ticket"].get<std::string>();
  }
  bool admits(const std::string& ticket) {
    httplib::Response res;
    bool admitted = session.admits_ticket_load(request("/index.html", {{"Host", "127.0.0.1:8080"}}, ticket), res);
    if (admitted) {
      EXPECT_EQ(res.get_header_value("Referrer-Policy"), "no-referrer");
    }
    return admitted;
  }

  BridgeSession session;
};

TEST_F(BridgeSessionTest, EachTicketIsTradedOnceAndEachTradeGivesTheNextLoadOne) {
  EXPECT_EQ(trade("0123456789abcdef0123456789abcdef"), "");
  EXPECT_EQ(trade(session.ticket().substr(0, 31)), "");
  EXPECT_EQ(trade(""), "");
  httplib::Response none;
  EXPECT_FALSE(session.trade_ticket(request("/bridge/session", {}), none));

  const std::string first = session.ticket();
  EXPECT_TRUE(admits(first));
  std::string next = trade(first);
  ASSERT_EQ(next.size(), 32u);
  EXPECT_NE(next, first);
  EXPECT_NE(next, session.key());
  EXPECT_EQ(trade(first), "");  // a replay of the address

  // Loads of the address after the trade get the refusal page, not the page.
  httplib::Response replay;
  EXPECT_FALSE(session.admits_ticket_load(request("/index.html", {{"Host", "127.0.0.1:8080"}}, first), replay));
  EXPECT_EQ(replay.status, 403);
  EXPECT_NE(replay.body.find("used already"), std::string::npos);
  EXPECT_EQ(replay.get_header_value("Cache-Control"), "no-store");

  // Reloads: each next ticket works once.
  for (int reload = 0; reload < 3; ++reload) {
    EXPECT_TRUE(admits(next));
    std::string after = trade(next);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(trade(next), "");
    next = after;
  }
}

TEST_F(BridgeSessionTest, OfManyTradesAtOnceOfOneTicketExactlyOneGetsTheKey) {
  std::atomic<int> traded = 0;
  std::vector<std::thread> tabs;
  for (int i = 0; i < 16; ++i) {
    tabs.emplace_back([&] {
      httplib::Response res;
      if (session.trade_ticket(request("/bridge/session", {{"X-Quarvex-Ticket", session.ticket()}}), res)) ++traded;
    });
  }
  for (auto& tab : tabs) tab.join();
  EXPECT_EQ(traded, 1);
}

TEST_F(BridgeSessionTest, AForeignHostGetsNoPageAndLeavesTheTicketUnused) {
  httplib::Response res;
  EXPECT_FALSE(session.admits_ticket_load(request("/", {{"Host", "evil.example:8080"}}, session.ticket()), res));
  EXPECT_EQ(res.status, 403);
  EXPECT_EQ(res.body, "forbidden");
  EXPECT_TRUE(admits(session.ticket()));
  EXPECT_FALSE(trade(session.ticket()).empty());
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
      // Cookies go to every port of the host, so one never carries the key.
      {"the key as a cookie", {{"Cookie", "quarvex_session_8080=" + key}}, false, true, false},
      {"key and more", {{"X-Quarvex-Key", key + "0"}}, false, true, false},
      {"key prefix", {{"X-Quarvex-Key", key.substr(0, 31)}}, false, true, false},
  };
  for (const auto& c : cases) {
    httplib::Request req = request("/bridge/call", c.headers);
    EXPECT_EQ(session.allowed_host(req), c.host) << c.what;
    EXPECT_EQ(session.allowed_origin(req), c.origin) << c.what;
    EXPECT_EQ(session.has_key(req), c.key) << c.what;
  }
}

TEST_F(BridgeSessionTest, ARawHeadShowsTheKeyOnlyInItsHeader) {
  const std::string key = session.key();
  const std::vector<std::pair<std::string, bool>> heads = {
      {"POST /bridge/call HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nX-Quarvex-Key: " + key + "\r\n", true},
      {"GET /bridge/events HTTP/1.1\r\nx-quarvex-key:" + key + "  \r\n", true},
      {"GET /bridge/events?X-Quarvex-Key=" + key + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n", false},
      {"GET / HTTP/1.1\r\nCookie: quarvex_session_8080=" + key + "\r\n", false},
      {"GET / HTTP/1.1\r\nX-Quarvex-Key: " + key.substr(1) + "\r\n", false},
      {"GET / HTTP/1.1\r\n", false},
  };
  for (const auto& [head, shows] : heads) EXPECT_EQ(session.head_shows_key(head), shows) << head;
}

}  // namespace
}  // namespace quarvex
