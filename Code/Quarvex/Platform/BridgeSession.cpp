#include "Quarvex/Platform/BridgeSession.hpp"

#include <cstdint>
#include <random>
#include <sstream>

#include "Quarvex/Platform/BridgeStaticFiles.hpp"

namespace quarvex {
namespace {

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

const char* const kTicketRefused =
    "<!doctype html><meta charset=\"utf-8\"><title>Quarvex</title>"
    "<p>This page address has been used already: it opens Quarvex once. Use the window that it "
    "opened, or start Quarvex again for a new address.</p>";

}  // namespace

bool same_secret(const std::string& given, const std::string& expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) difference |= given[i] ^ expected[i];
  return difference == 0;
}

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

bool OneTimeTicket::redeem(const std::string& given) {
  std::lock_guard lock(mutex_);
  if (used_ || !same_secret(given, value_)) return false;
  used_ = true;
  return true;
}

BridgeSession::BridgeSession() : key_(random_key()), ticket_(random_key()) {}

std::string BridgeSession::cookie_name() const { return "quarvex_session_" + std::to_string(port_); }

bool BridgeSession::allowed_host(const httplib::Request& req) const {
  std::string host = lower_ascii(req.get_header_value("Host"));
  std::string suffix = ":" + std::to_string(port_);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

// Browsers send Origin on cross-site requests; only our own page may talk to the bridge.
bool BridgeSession::allowed_origin(const httplib::Request& req) const {
  if (!req.has_header("Origin")) return true;
  std::string origin = lower_ascii(req.get_header_value("Origin"));
  std::string suffix = ":" + std::to_string(port_);
  return origin == "http://127.0.0.1" + suffix || origin == "http://localhost" + suffix;
}

// An address lands in the history and in logs, so it never carries the key.
bool BridgeSession::has_key(const httplib::Request& req) const {
  std::string given =
      req.has_header("X-Quarvex-Key") ? req.get_header_value("X-Quarvex-Key") : cookie_value(req, cookie_name());
  return same_secret(given, key_);
}

// The browser goes on to the page without the ticket, so a reload never shows it again.
void BridgeSession::trade_ticket(const std::filesystem::path& root, const httplib::Request& req,
                                 httplib::Response& res) {
  if (!allowed_host(req)) {
    res.status = 403;
    res.set_content("forbidden", "text/plain");
    return;
  }
  bool reload = has_key(req);
  if (!reload && !ticket_.redeem(req.get_param_value("ticket"))) {
    res.status = 403;
    res.set_header("Cache-Control", "no-store");
    res.set_content(kTicketRefused, "text/html; charset=utf-8");
    return;
  }
  if (!reload) {
    res.set_header("Set-Cookie", cookie_name() + "=" + key_ + "; Path=/; HttpOnly; SameSite=Strict");
  }
  std::filesystem::path file;
  res.set_header("Cache-Control", "no-store");
  res.set_redirect(find_static(root, req.path, file) == StaticLookup::Found ? req.path : "/", 303);
}

}  // namespace quarvex
