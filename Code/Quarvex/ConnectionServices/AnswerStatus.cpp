#include "Quarvex/ConnectionServices/AnswerStatus.hpp"

#include <cctype>
#include <string_view>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex::answer_status {
namespace {

constexpr std::string_view kApi = "api/v4/";

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// GitLab's own words from an error body, cut short; empty when they only repeat the status.
std::string server_words(const HttpResponse& answer) {
  Json body = Json::parse(answer.body, nullptr, false);
  if (!body.is_object()) return "";
  for (const char* key : {"message", "error"}) {
    auto found = body.find(key);
    if (found == body.end()) continue;
    std::string text = found->is_string() ? found->get<std::string>() : found->dump();
    if (lower(text) == lower(status_text(answer.status))) return "";
    return text.size() > 200 ? text.substr(0, 200) + "..." : text;
  }
  return "";
}

std::string server_said(const HttpResponse& answer) {
  std::string words = server_words(answer);
  return words.empty() ? "" : " (server said: " + words + ")";
}

// The id after "api/v4/projects/" or "api/v4/groups/" when the request is about one of those,
// and whether the request is that object itself rather than something inside it.
struct Owner {
  std::string kind;  // "Project", "Group" or empty
  std::string id;
  bool itself = false;
};

Owner owner_of(const std::string& url) {
  std::string path = url.substr(server_of(url).size());
  path = path.substr(0, path.find('?'));
  for (auto [prefix, kind] : {std::pair{"api/v4/projects/", "Project"}, std::pair{"api/v4/groups/", "Group"}}) {
    std::string_view p(prefix);
    if (path.compare(0, p.size(), p) != 0) continue;
    std::string rest = path.substr(p.size());
    std::string id = rest.substr(0, rest.find('/'));
    if (id.empty()) return {};
    return {kind, id, id == rest};
  }
  return {};
}

std::string not_found(const std::string& url, const HttpResponse& answer) {
  Owner owner = owner_of(url);
  const std::string said = server_said(answer);
  // GitLab answers "404 Project Not Found" both for a missing project and for one the token
  // may not see.
  bool owner_missing =
      !owner.kind.empty() &&
      (owner.itself || lower(server_words(answer)).find(lower(owner.kind) + " not found") != std::string::npos);
  if (owner_missing) {
    return owner.kind + " " + owner.id + " was not found on " + server_of(url) + ", or the token cannot see it";
  }
  return request_name(url) + " answered " + status_text(answer.status) + said;
}

std::string failure_text(const std::string& url, const HttpResponse& answer, bool token_sent) {
  const std::string server = server_of(url);
  if (answer.status == 401 && token_sent) {
    return "GitLab at " + server +
           " refused the access token (401 Unauthorized): it is "
           "wrong, expired or revoked. Put a valid personal access token with the read_api "
           "scope for " +
           server + " into token_info.json";
  }
  if (answer.status == 401) {
    return "GitLab at " + server +
           " asks for an access token (401 Unauthorized): add an "
           "entry for " +
           server + " to token_info.json, then connect";
  }
  if (answer.status == 403) {
    std::string words = server_words(answer);
    return "GitLab at " + server + " refused the access token for " + request_name(url) + " (403 Forbidden" +
           (words.empty() ? "" : ": " + words) + "): the token lacks the read_api scope or the rights for this project";
  }
  if (answer.status == 404) return not_found(url, answer);
  return request_name(url) + " answered " + status_text(answer.status) + server_said(answer);
}

}  // namespace

std::string server_of(const std::string& url) {
  std::size_t api = url.find(kApi);
  return api == std::string::npos ? url : url.substr(0, api);
}

std::string request_name(const std::string& url) { return "GET " + url.substr(server_of(url).size()); }

std::string status_text(long status) {
  switch (status) {
    case 301:
      return "301 Moved Permanently";
    case 302:
      return "302 Found";
    case 400:
      return "400 Bad Request";
    case 401:
      return "401 Unauthorized";
    case 403:
      return "403 Forbidden";
    case 404:
      return "404 Not Found";
    case 405:
      return "405 Method Not Allowed";
    case 409:
      return "409 Conflict";
    case 422:
      return "422 Unprocessable Entity";
    case 429:
      return "429 Too Many Requests";
    case 500:
      return "500 Internal Server Error";
    case 502:
      return "502 Bad Gateway";
    case 503:
      return "503 Service Unavailable";
    case 504:
      return "504 Gateway Timeout";
    default:
      return std::to_string(status);
  }
}

void check_address(const std::string& url) {
  if (url.starts_with("https://") || url.starts_with("http://")) return;
  const std::string server = server_of(url);
  if (server.empty()) throw GitLabError("Not connected to a GitLab server yet: connect to one first");
  throw GitLabError("\"" + server + "\" is not a server address: it must begin with https:// or http://");
}

void check(const std::string& url, const HttpResponse& answer, bool token_sent) {
  if (answer.status >= 200 && answer.status < 300) return;
  throw GitLabStatusError(failure_text(url, answer, token_sent), answer.status);
}

}  // namespace quarvex::answer_status
