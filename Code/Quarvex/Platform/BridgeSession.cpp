#include "Quarvex/Platform/BridgeSession.hpp"

#include <cstdint>
#include <random>
#include <sstream>

#include "Quarvex/Platform/BridgeStaticFiles.hpp"
#include "Quarvex/Utils/Json.hpp"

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

void forbidden(httplib::Response& res) {
  res.status = 403;
  res.set_header("Cache-Control", "no-store");
  res.set_content(Json{{"ok", false}, {"error", "forbidden"}}.dump(), "application/json");
}

}  // namespace

bool same_secret(const std::string& given, const std::string& expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) difference |= given[i] ^ expected[i];
  return difference == 0;
}

OneTimeTickets::OneTimeTickets(std::string first) : first_(std::move(first)) { valid_.push_back(first_); }

bool OneTimeTickets::find(const std::string& given, std::size_t& index) const {
  for (index = 0; index < valid_.size(); ++index) {
    if (same_secret(given, valid_[index])) return true;
  }
  return false;
}

bool OneTimeTickets::outstanding(const std::string& given) const {
  std::lock_guard lock(mutex_);
  std::size_t index = 0;
  return find(given, index);
}

bool OneTimeTickets::redeem(const std::string& given) {
  std::lock_guard lock(mutex_);
  std::size_t index = 0;
  if (!find(given, index)) return false;
  valid_.erase(valid_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

std::string OneTimeTickets::issue() {
  std::string ticket = random_key();
  std::lock_guard lock(mutex_);
  valid_.push_back(ticket);
  return ticket;
}

BridgeSession::BridgeSession() : key_(random_key()), tickets_(random_key()) {}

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
  return req.has_header("X-Quarvex-Key") && same_secret(req.get_header_value("X-Quarvex-Key"), key_);
}

bool BridgeSession::head_shows_key(const std::string& head) const {
  httplib::Request req;
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);  // the request line
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t start = line.find_first_not_of(" \t", colon + 1);
    std::size_t end = line.find_last_not_of(" \t");
    req.headers.emplace(line.substr(0, colon), start == std::string::npos ? "" : line.substr(start, end + 1 - start));
  }
  return has_key(req);
}

bool BridgeSession::admits_ticket_load(const httplib::Request& req, httplib::Response& res) const {
  if (!allowed_host(req)) {
    res.status = 403;
    res.set_content("forbidden", "text/plain");
    return false;
  }
  if (tickets_.outstanding(req.get_param_value("ticket"))) {
    // The ticket stays in the address until the page's script removes it.
    res.set_header("Referrer-Policy", "no-referrer");
    return true;
  }
  res.status = 403;
  res.set_header("Cache-Control", "no-store");
  res.set_content(kTicketRefused, "text/html; charset=utf-8");
  return false;
}

bool BridgeSession::trade_ticket(const httplib::Request& req, httplib::Response& res) {
  if (!req.has_header("X-Quarvex-Ticket") || !tickets_.redeem(req.get_header_value("X-Quarvex-Ticket"))) {
    forbidden(res);
    return false;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_content(Json{{"key", key_}, {"ticket", tickets_.issue()}}.dump(), "application/json");
  return true;
}

}  // namespace quarvex
