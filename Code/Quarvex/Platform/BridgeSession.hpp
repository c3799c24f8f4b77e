#pragma once
// Who may talk to the bridge: requests for our own host and page, with the session key. The page's
// address carries only a one-time ticket, which its first load trades for the key in an HttpOnly,
// SameSite=Strict cookie; a replay of the address is refused.
#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

namespace quarvex {

// Equal texts, compared in a time that does not tell how much of them matched.
bool same_secret(const std::string& given, const std::string& expected);

// The value of cookie `name` from the request's Cookie headers ("a=1; b=2"), empty when absent.
std::string cookie_value(const httplib::Request& req, const std::string& name);

// A ticket works once: whoever shows it first gets the session cookie.
class OneTimeTicket {
 public:
  explicit OneTimeTicket(std::string value) : value_(std::move(value)) {}
  const std::string& value() const { return value_; }
  bool redeem(const std::string& given);

 private:
  std::mutex mutex_;
  std::string value_;
  bool used_ = false;
};

class BridgeSession {
 public:
  // A random key and ticket of 32 hex digits each.
  BridgeSession();
  // The port the bridge listens on, which its Host, Origin and cookie name carry.
  void set_port(int port) { port_ = port; }
  int port() const { return port_; }

  const std::string& key() const { return key_; }
  const std::string& ticket() const { return ticket_.value(); }
  // It names the port, as cookies are shared by every port of a host.
  std::string cookie_name() const;

  bool allowed_host(const httplib::Request& req) const;
  bool allowed_origin(const httplib::Request& req) const;
  // The key from the header X-Quarvex-Key or else the session cookie; never from the address.
  bool has_key(const httplib::Request& req) const;

  // Answers the load of an address with a ticket: with the cookie (first load) or with the cookie
  // already there (a reload), a 303 to the page under `root` without the ticket; else 403.
  void trade_ticket(const std::filesystem::path& root, const httplib::Request& req, httplib::Response& res);

 private:
  std::string key_;
  OneTimeTicket ticket_;
  int port_ = 0;
};

}  // namespace quarvex
