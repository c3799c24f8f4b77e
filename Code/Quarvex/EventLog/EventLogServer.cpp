#include "Quarvex/EventLog/EventLogServer.hpp"

#include <algorithm>
#include <cctype>

#include "Quarvex/EventLog/EventLogKeys.hpp"

namespace quarvex {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

std::string normalised_server(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(without_trailing_slashes(url));
  const std::string scheme = lower(url.substr(0, scheme_end));
  std::string_view rest = url.substr(scheme_end + 3);
  const std::size_t path_start = std::min(rest.find('/'), rest.size());
  std::string_view authority = rest.substr(0, path_start);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string host = lower(authority);
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
    const std::string port = host.substr(colon + 1);
    if (port.empty() || (scheme == "https" && port == "443") || (scheme == "http" && port == "80")) host.erase(colon);
  }
  return scheme + "://" + host + std::string(without_trailing_slashes(rest.substr(path_start)));
}

bool same_server(std::string_view a, std::string_view b) { return normalised_server(a) == normalised_server(b); }

std::optional<std::string> other_server_of(const Json& event_log, std::string_view server) {
  if (!event_log.is_object()) return std::nullopt;
  const auto stored = event_log.find(log_keys::project::gitlab_url);
  if (stored == event_log.end() || !stored->is_string()) return std::nullopt;
  const std::string& url = stored->get_ref<const std::string&>();
  if (same_server(url, server)) return std::nullopt;
  return url;
}

}  // namespace quarvex
