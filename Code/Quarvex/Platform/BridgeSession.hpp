#pragma once
// Who may talk to the bridge: requests for our own host and page, with the session key in the
// header X-Quarvex-Key. Cookies go to every port of a host, so the key is never one: the page's
// address carries a one-time ticket, which the page's script trades (POST /bridge/session) for the
// key, held in memory only, and for a fresh ticket that lets a reload of that tab trade again.
#include <httplib.h>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace quarvex {

// Equal texts, compared in a time that does not tell how much of them matched.
bool same_secret(const std::string& given, const std::string& expected);

// Tickets that work once each: the one on the page's address, and those handed to pages that
// traded one, for their next load (a trade uses one and hands out one, so they never pile up).
class OneTimeTickets {
 public:
  explicit OneTimeTickets(std::string first);
  const std::string& first() const { return first_; }
  bool outstanding(const std::string& given) const;
  bool redeem(const std::string& given);
  std::string issue();

 private:
  bool find(const std::string& given, std::size_t& index) const;

  mutable std::mutex mutex_;
  std::string first_;
  std::deque<std::string> valid_;
};

class BridgeSession {
 public:
  // A random key and ticket of 32 hex digits each.
  BridgeSession();
  // The port the bridge listens on, which its Host and Origin carry.
  void set_port(int port) { port_ = port; }
  int port() const { return port_; }

  const std::string& key() const { return key_; }
  const std::string& ticket() const { return tickets_.first(); }

  bool allowed_host(const httplib::Request& req) const;
  bool allowed_origin(const httplib::Request& req) const;
  // The key from the header X-Quarvex-Key; never from a cookie or the address.
  bool has_key(const httplib::Request& req) const;
  // The same for a request head as received ("GET / HTTP/1.1\r\nName: value\r\n...").
  bool head_shows_key(const std::string& head) const;

  // A load of an address with ?ticket=: a ticket still unused lets the page be served (its script
  // trades it); a used or unknown one, or a foreign Host, gets a 403 page instead. True to serve.
  bool admits_ticket_load(const httplib::Request& req, httplib::Response& res) const;
  // POST /bridge/session with the ticket in X-Quarvex-Ticket: {"key": ..., "ticket": next} once
  // per ticket (then true), else 403.
  bool trade_ticket(const httplib::Request& req, httplib::Response& res);

 private:
  std::string key_;
  OneTimeTickets tickets_;
  int port_ = 0;
};

}  // namespace quarvex
