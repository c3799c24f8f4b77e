#include "Quarvex/ConnectionServices/ApiPaging.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string_view>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"

namespace quarvex::api_paging {
namespace {

// X-Total-Pages or X-Next-Page; a number beyond any real listing ends the run.
std::optional<std::int64_t> page_header(const HttpResponse& answer, const char* name, const std::string& url) {
  const std::string* value = answer.header(name);
  if (!value || value->empty() || value->find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  auto number = header_number(answer, name);
  if (!number || *number > kMostPages) {
    throw GitLabError("the answer of " + url + " gives " + name + ": " + value->substr(0, 40) +
                      ", more pages than any real listing has (at most " + std::to_string(kMostPages) + ")");
  }
  return number;
}

[[noreturn]] void missing_header(const char* name, const std::string& url, const Json& body) {
  throw GitLabError("the answer of " + url + " has no header " + name + server_message(body));
}

std::string ascii_lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t,") - first + 1);
}

// The parameters of one Link value (`; rel="next last"; title=...`) name `rel`.
bool names_relation(std::string_view parameters, std::string_view rel) {
  while (!parameters.empty()) {
    const std::size_t end = parameters.find(';');
    std::string_view parameter = trimmed(parameters.substr(0, end));
    parameters = end == std::string_view::npos ? std::string_view() : parameters.substr(end + 1);
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos || ascii_lower(std::string(trimmed(parameter.substr(0, equals)))) != "rel") {
      continue;
    }
    std::string value = ascii_lower(std::string(trimmed(parameter.substr(equals + 1))));
    std::erase(value, '"');
    std::istringstream names(value);
    for (std::string name; names >> name;) {
      if (name == rel) return true;
    }
  }
  return false;
}

// The target of `Link: <URL>; rel="next", <URL>; rel="first"`; '<' and '>' never occur inside
// a URL, while commas may.
std::optional<std::string> next_link(const HttpResponse& answer) {
  const std::string* value = answer.header("Link");
  if (!value) return std::nullopt;
  const std::string_view links(*value);
  for (std::size_t open = links.find('<'); open != std::string_view::npos;) {
    const std::size_t close = links.find('>', open);
    if (close == std::string_view::npos) return std::nullopt;
    const std::size_t following = links.find('<', close);
    if (names_relation(links.substr(close + 1, following == std::string_view::npos ? std::string_view::npos
                                                                                   : following - close - 1),
                       "next")) {
      return std::string(links.substr(open + 1, close - open - 1));
    }
    open = following;
  }
  return std::nullopt;
}

// "scheme://host:port" with the scheme's own port filled in; absent for a URL without a scheme.
std::optional<std::string> origin_of(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return std::nullopt;
  const std::string scheme = ascii_lower(url.substr(0, scheme_end));
  const std::size_t start = scheme_end + 3;
  std::string authority = ascii_lower(url.substr(start, url.find_first_of("/?#", start) - start));
  const std::size_t colon = authority.rfind(':');
  const bool has_port = colon != std::string::npos && authority.find(']', colon) == std::string::npos;
  if (!has_port) authority += scheme == "https" ? ":443" : scheme == "http" ? ":80" : ":";
  return scheme + "://" + authority;
}

struct NextPage {
  std::string url;
  std::int64_t number;
};

// Where the listing goes on after `answer` (page `number` of the listing asked first at
// `first_url`), if anywhere.
std::optional<NextPage> next_page(const HttpResponse& answer, const std::string& url, const std::string& first_url,
                                  std::int64_t number) {
  const std::int64_t current = header_number(answer, "X-Page").value_or(number);
  const auto total = page_header(answer, "X-Total-Pages", url);
  if (total && current >= *total) return std::nullopt;
  const auto next = page_header(answer, "X-Next-Page", url);
  if (auto link = next_link(answer)) {
    // The token goes with every page: never to another server.
    const auto origin = origin_of(*link);
    if (origin && origin == origin_of(first_url)) return NextPage{std::move(*link), current + 1};
    // A server behind a proxy may name itself otherwise in its links; its page numbers still lead on.
    if (!next && !total) {
      throw GitLabError("the answer of " + url + " gives its next page on another server: " + link->substr(0, 200));
    }
  }
  if (next) {
    // Page numbers only go up, so a confused server cannot keep us looping.
    if (*next <= current) return std::nullopt;
    return NextPage{with_query(first_url, "page=" + std::to_string(*next)), *next};
  }
  if (total) return NextPage{with_query(first_url, "page=" + std::to_string(current + 1)), current + 1};
  return std::nullopt;
}
}  // namespace

std::optional<std::int64_t> header_number(const HttpResponse& answer, const char* name) {
  const std::string* value = answer.header(name);
  if (!value || value->empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long long number = std::strtoll(value->c_str(), &end, 10);
  if (*end != '\0' || number < 0 || errno == ERANGE) return std::nullopt;
  return number;
}

std::string with_query(const std::string& url, const std::string& pair) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + pair;
}

std::string server_message(const Json& body) {
  if (body.is_object()) {
    for (const char* key : {"message", "error"}) {
      auto found = body.find(key);
      if (found != body.end()) {
        return " (server said: " + (found->is_string() ? found->get<std::string>() : found->dump()) + ")";
      }
    }
  }
  return "";
}

Json parse_body(const HttpResponse& answer, const std::string& url) {
  try {
    return parse_json_input(answer.body, "the answer of " + url, JsonErrorDetail::None);
  } catch (const JsonInputError& e) {
    throw GitLabError(std::string(e.what()) + " (HTTP status " + std::to_string(answer.status) + ")");
  }
}

Json list_or_error(Json answer, const std::string& url) {
  if (!answer.is_array()) throw GitLabError("the answer of " + url + " is not a list" + server_message(answer));
  return answer;
}

void walk_pages(const HttpResponse& first, Json first_page, const std::string& first_url, const Send& send,
                const TakePage& take) {
  std::set<std::string> asked = {first_url};
  const HttpResponse* answer = &first;
  HttpResponse later;
  std::string url = first_url;
  Json page = std::move(first_page);
  std::int64_t number = 1;
  for (std::int64_t pages = 1;; ++pages) {
    page = list_or_error(std::move(page), url);
    std::optional<NextPage> next = next_page(*answer, url, first_url, number);
    if (page.empty() || !take(page, next.has_value()) || !next) return;
    if (pages == kMostPages) {
      throw GitLabError("the answer of " + url + " leads on past page " + std::to_string(kMostPages) +
                        ", more pages than any real listing has");
    }
    if (!asked.insert(next->url).second) {
      throw GitLabError("the answer of " + url +
                        " gives as its next page one asked before: " + next->url.substr(0, 200));
    }
    url = std::move(next->url);
    number = next->number;
    later = send(url);
    answer = &later;
    page = parse_body(later, url);
  }
}

Json pages_after(const HttpResponse& first, const std::string& first_url, const Send& send) {
  Json first_page = parse_body(first, first_url);
  if (!first_page.is_array()) return first_page;  // an error body goes back as it came
  Json items = Json::array();
  walk_pages(first, std::move(first_page), first_url, send, [&](Json& page, bool) {
    for (Json& item : page) items.push_back(std::move(item));
    return true;
  });
  return items;
}

Json pages_from_first(const std::string& first_url, const Send& send) {
  return pages_after(send(first_url), first_url, send);
}

std::int64_t total_count(const std::string& url, const Send& send) {
  HttpResponse answer = send(url);
  if (auto total = header_number(answer, "X-Total")) return *total;
  Json body = parse_body(answer, url);
  if (!body.is_array()) missing_header("X-Total", url, body);
  // Current servers leave the total out for commits and for very long lists: count them.
  const std::string listing = with_query(url, "per_page=100");
  Json items = pages_from_first(listing, send);
  if (!items.is_array()) missing_header("X-Total", listing, items);
  return static_cast<std::int64_t>(items.size());
}

std::int64_t total_pages(const std::string& url, const Send& send) {
  HttpResponse answer = send(url);
  if (auto pages = page_header(answer, "X-Total-Pages", url)) return *pages;
  Json body;
  try {
    body = parse_json_input(answer.body, url, JsonErrorDetail::None);
  } catch (const JsonInputError&) {  // the missing header is the news; the body only explains it
  }
  missing_header("X-Total-Pages", url, body);
}

}  // namespace quarvex::api_paging
