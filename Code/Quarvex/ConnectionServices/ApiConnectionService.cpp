#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "Quarvex/ConnectionServices/AnswerStatus.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/InOrderPool.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"

namespace quarvex {
namespace {

int constructions = 0;

constexpr const char* kPrivateToken = "Private-Token";

Headers make_header(const std::string& token) {
  return {{kPrivateToken, token}, {"Content-Type", "application/json"}};
}

// Query values travel percent-encoded: a zone offset's '+' would otherwise read as a space.
std::string encode_query_value(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string with_query(const std::string& url, const std::string& pair) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + pair;
}

std::string escape_hashes(const std::string& name) {
  std::string out;
  for (char c : name) out += c == '#' ? std::string("%23") : std::string(1, c);
  return out;
}

std::optional<std::int64_t> header_number(const HttpResponse& answer, const char* name) {
  const std::string* value = answer.header(name);
  if (!value || value->empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long long number = std::strtoll(value->c_str(), &end, 10);
  if (*end != '\0' || number < 0 || errno == ERANGE) return std::nullopt;
  return number;
}

// No real listing comes near: 10 million records at 100 a page. A server that claims more (or
// keeps announcing one page more) would have us asking for ever.
constexpr std::int64_t kMostPages = 100000;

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

// What an error answer says about itself, for messages ("404 Project Not Found").
std::string server_message(const Json& body) {
  if (body.is_object()) {
    for (const char* key : {"message", "error"}) {
      auto found = body.find(key);
      if (found != body.end()) {
        return " (server said: " + (found->is_string() ? found->get<std::string>() : found->dump()) +
               ")";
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

[[noreturn]] void missing_header(const char* name, const std::string& url, const Json& body) {
  throw GitLabError("the answer of " + url + " has no header " + name + server_message(body));
}

std::int64_t member_number(const Json& item, const char* member, const std::string& url) {
  auto found = item.is_object() ? item.find(member) : item.end();
  if (!item.is_object() || found == item.end() || !found->is_number_integer()) {
    throw GitLabError("an element of the answer of " + url + " has no number \"" + member + "\"");
  }
  return found->get<std::int64_t>();
}

std::vector<std::int64_t> member_numbers(const Json& items, const char* member,
                                         const std::string& url) {
  std::vector<std::int64_t> numbers;
  for (const Json& item : items) numbers.push_back(member_number(item, member, url));
  return numbers;
}

// Projects by recent activity; groups in the server's own order (a search allows no other).
// An empty text lists the user's own projects or groups whatever the scope.
std::string search_query(const std::string& text, SearchScope scope) {
  const bool groups = scope == SearchScope::MyGroups || scope == SearchScope::AllGroups;
  const bool mine = text.empty() || scope == SearchScope::MyProjects || scope == SearchScope::MyGroups;
  std::string query = groups ? "groups?" : "projects?";
  if (!text.empty()) query += "search=" + encode_query_value(text) + "&";
  query += "per_page=100";
  if (groups) return query + (mine ? "&min_access_level=10" : "&all_available=true");
  // A path such as "team/app" only matches when the namespaces are searched too.
  if (text.find('/') != std::string::npos) query += "&search_namespaces=true";
  return query + "&order_by=last_activity_at" + (mine ? "&membership=true" : "");
}

}  // namespace

ApiConnectionService& ApiConnectionService::get_instance() {
  static ApiConnectionService instance;
  return instance;
}

ApiConnectionService::ApiConnectionService() : header_(make_header("")) {
  if (++constructions > 1) throw SingletonError();
  std::cout << "GitLab API connection ready" << std::endl;
}

void ApiConnectionService::rebuild_project_urls() {
  base_project_url_ = gl_home_url_ + "api/v4/projects/" + current_project_;
  base_issue_url_ = base_project_url_ + "/issues/";
}

void ApiConnectionService::set_gitlab_url(const std::string& url) {
  gl_home_url_ = url;
  rebuild_project_urls();
  base_groups_url_ = url + "api/v4/groups/";
  try {
    set_token(token_helper_.get_token_for_url(url));
  } catch (...) {
    // The previous server's token must never reach the new one.
    set_token("");
    throw;
  }
}

void ApiConnectionService::set_project_id(const std::string& p_id) {
  current_project_ = p_id;
  rebuild_project_urls();
}

void ApiConnectionService::set_project_id(std::int64_t p_id) { set_project_id(std::to_string(p_id)); }

void ApiConnectionService::set_token(const std::string& token) { header_ = make_header(token); }

HttpResponse ApiConnectionService::send_unchecked(const std::string& url, const Headers& headers) const {
  throw_if_run_stopped();  // a failed mining run sends nothing more
  stop_signal().throw_if_requested();  // nor one the user stopped
  answer_status::check_address(url);
  return http_client().get(url, headers);
}

namespace {
void check_status(const std::string& url, const HttpResponse& answer, const Headers& headers) {
  const bool token_sent = !headers.empty() && headers.front().first == kPrivateToken &&
                          !headers.front().second.empty();
  answer_status::check(url, answer, token_sent);
}
}  // namespace

HttpResponse ApiConnectionService::send(const std::string& url, const Headers& headers) const {
  HttpResponse answer = send_unchecked(url, headers);
  check_status(url, answer, headers);
  return answer;
}

Json ApiConnectionService::answer_json(const std::string& url, const Headers& headers) const {
  return parse_body(send(url, headers), url);
}

Json ApiConnectionService::get_content_json(const std::string& url) { return answer_json(url, header_); }

HttpResponse ApiConnectionService::get_content_raw(const std::string& url) {
  return send_unchecked(url, header_);
}

std::int64_t ApiConnectionService::total_pages(const std::string& url) const {
  HttpResponse answer = send(url);
  if (auto pages = page_header(answer, "X-Total-Pages", url)) return *pages;
  Json body;
  try {
    body = parse_json_input(answer.body, url, JsonErrorDetail::None);
  } catch (const JsonInputError&) {  // the missing header is the news; the body only explains it
  }
  missing_header("X-Total-Pages", url, body);
}

std::int64_t ApiConnectionService::get_number_of_pages(const std::string& attributes) {
  return total_pages(base_project_url_ + attributes);
}

std::int64_t ApiConnectionService::get_number_of_issue_pages(const std::string& attributes) {
  return total_pages(base_issue_url_ + attributes);
}

Json ApiConnectionService::get_issues_with_attributes(const std::string& attributes) {
  return get_content_json(base_issue_url_ + attributes);
}

namespace {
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
std::optional<NextPage> next_page(const HttpResponse& answer, const std::string& url,
                                  const std::string& first_url, std::int64_t number) {
  const std::int64_t current = header_number(answer, "X-Page").value_or(number);
  const auto total = page_header(answer, "X-Total-Pages", url);
  if (total && current >= *total) return std::nullopt;
  if (auto link = next_link(answer)) {
    // The token goes with every page: never to another server.
    const auto origin = origin_of(*link);
    if (!origin || origin != origin_of(first_url)) {
      throw GitLabError("the answer of " + url + " gives its next page on another server: " + link->substr(0, 200));
    }
    return NextPage{std::move(*link), current + 1};
  }
  if (auto next = page_header(answer, "X-Next-Page", url)) {
    // Page numbers only go up, so a confused server cannot keep us looping.
    if (*next <= current) return std::nullopt;
    return NextPage{with_query(first_url, "page=" + std::to_string(*next)), *next};
  }
  if (total) return NextPage{with_query(first_url, "page=" + std::to_string(current + 1)), current + 1};
  return std::nullopt;
}
}  // namespace

void ApiConnectionService::walk_pages(const HttpResponse& first, Json first_page, const std::string& first_url,
                                      const Headers& headers, const TakePage& take) const {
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
      throw GitLabError("the answer of " + url + " gives as its next page one asked before: " +
                        next->url.substr(0, 200));
    }
    url = std::move(next->url);
    number = next->number;
    later = send(url, headers);
    answer = &later;
    page = parse_body(later, url);
  }
}

Json ApiConnectionService::pages_after(const HttpResponse& first, const std::string& first_url) const {
  Json first_page = parse_body(first, first_url);
  if (!first_page.is_array()) return first_page;  // an error body goes back as it came
  Json items = Json::array();
  walk_pages(first, std::move(first_page), first_url, header_, [&](Json& page, bool) {
    for (Json& item : page) items.push_back(std::move(item));
    return true;
  });
  return items;
}

Json ApiConnectionService::pages_from_first(const std::string& first_url) const {
  return pages_after(send(first_url), first_url);
}

Json ApiConnectionService::listing(const std::string& first_url) const {
  return list_or_error(pages_from_first(first_url), first_url);
}

std::optional<Json> ApiConnectionService::pages_if_offered(const std::string& first_url) const {
  HttpResponse answer = send_unchecked(first_url, header_);
  if (answer.status == 404) return std::nullopt;
  check_status(first_url, answer, header_);
  return pages_after(answer, first_url);
}

std::int64_t ApiConnectionService::total_count(const std::string& url) const {
  HttpResponse answer = send(url);
  if (auto total = header_number(answer, "X-Total")) return *total;
  Json body = parse_body(answer, url);
  if (!body.is_array()) missing_header("X-Total", url, body);
  // Current servers leave the total out for commits and for very long lists: count them.
  const std::string listing = with_query(url, "per_page=100");
  Json items = pages_from_first(listing);
  if (!items.is_array()) missing_header("X-Total", listing, items);
  return static_cast<std::int64_t>(items.size());
}

std::string ApiConnectionService::member_text(const std::string& url, const char* member) const {
  Json body = answer_json(url, header_);
  auto found = body.is_object() ? body.find(member) : body.end();
  if (!body.is_object() || found == body.end() || !found->is_string()) {
    throw GitLabError("the answer of " + url + " has no text \"" + member + "\"" +
                      server_message(body));
  }
  return found->get<std::string>();
}

namespace {
std::string host_of(const std::string& url) {
  std::size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  return url.substr(start, url.find('/', start) - start);
}

// A member text of a GitLab answer, or the reason the server is no GitLab server.
std::string gitlab_text(const HttpResponse& answer, const std::string& url, const char* member) {
  Json body = Json::parse(answer.body, nullptr, false);
  auto found = body.is_object() ? body.find(member) : body.end();
  if (found == body.end() || !found->is_string()) {
    throw GitLabError(answer_status::server_of(url) + " does not answer like a GitLab server (" +
                      answer_status::request_name(url) + " gave no \"" + member + "\")");
  }
  return found->get<std::string>();
}
}  // namespace

Json ApiConnectionService::test_connection(const std::string& url) {
  Json status = {{"url", url}, {"ok", false}, {"version", nullptr}, {"username", nullptr}, {"error", nullptr}};
  try {
    const Headers headers = make_header(token_helper_.get_token_for_url(url));
    auto ask = [&](const std::string& path, const char* member) {
      const std::string request = url + "api/v4/" + path;
      HttpResponse answer = send_unchecked(request, headers);
      // A missing API is another program; anything else the server turned down says why.
      if (answer.status == 404) {
        throw GitLabError(url + " does not answer like a GitLab server (" +
                          answer_status::request_name(request) + " answered 404 Not Found)");
      }
      check_status(request, answer, headers);
      return gitlab_text(answer, request, member);
    };
    status["version"] = ask("version", "version");
    status["username"] = ask("user", "username");
    status["ok"] = true;
  } catch (const HttpTransportError& e) {
    status["error"] = "Cannot reach the server " + host_of(url) + ": " + e.what();
  } catch (const QuarvexError& e) {
    status["error"] = e.what();
  }
  return status;
}

Headers ApiConnectionService::listing_header(const std::string& inserted_url) const {
  // Another server's listing must not carry this server's token.
  return make_header(inserted_url == gl_home_url_ ? header_.front().second : std::string());
}

Json ApiConnectionService::get_projects(const std::string& inserted_url) {
  return answer_json(inserted_url + "api/v4/projects?per_page=100", listing_header(inserted_url));
}

Json ApiConnectionService::get_groups(const std::string& inserted_url) {
  return answer_json(inserted_url + "api/v4/groups?per_page=100", listing_header(inserted_url));
}

ApiConnectionService::SearchResult ApiConnectionService::search_projects(const std::string& inserted_url,
                                                                         const std::string& text, SearchScope scope) {
  const Headers headers = listing_header(inserted_url);
  const std::string first_url = inserted_url + "api/v4/" + search_query(text, scope);
  HttpResponse answer = send(first_url, headers);
  Json first = parse_body(answer, first_url);
  if (!first.is_array()) return {first, std::nullopt, false};
  SearchResult result{Json::array(), header_number(answer, "X-Total"), false};
  walk_pages(answer, std::move(first), first_url, headers, [&](Json& page, bool next_announced) {
    for (Json& item : page) {
      if (result.items.size() == kSearchBound) {
        result.more = true;
        return false;
      }
      result.items.push_back(std::move(item));
    }
    if (result.items.size() == kSearchBound && next_announced) {
      result.more = true;
      return false;
    }
    return true;
  });
  if (result.total && *result.total > static_cast<std::int64_t>(result.items.size())) result.more = true;
  return result;
}

std::string ApiConnectionService::get_current_project_name() {
  return member_text(base_project_url_, "name");
}

// The argument is not used: callers select the project with set_project_id first.
std::string ApiConnectionService::get_project_name_of_project_id(const std::string& /*p_id*/) {
  return member_text(base_project_url_, "name");
}

Json ApiConnectionService::get_single_issue_info(std::int64_t iid) {
  return get_content_json(base_issue_url_ + std::to_string(iid));
}

Json ApiConnectionService::get_issue_participants(std::int64_t iid) {
  return get_content_json(base_issue_url_ + std::to_string(iid) + "/participants");
}

Json ApiConnectionService::get_issue_notes(std::int64_t iid) {
  return pages_from_first(base_issue_url_ + std::to_string(iid) + "/notes?per_page=100&sort=asc");
}

namespace {
std::string resource_events(const std::string& issue_url, const char* kind) {
  return issue_url + "/resource_" + kind + "_events?per_page=100";
}
}  // namespace

Json ApiConnectionService::get_issue_label_events(std::int64_t iid) {
  return pages_from_first(resource_events(base_issue_url_ + std::to_string(iid), "label"));
}

std::optional<Json> ApiConnectionService::get_issue_state_events(std::int64_t iid) {
  return pages_if_offered(resource_events(base_issue_url_ + std::to_string(iid), "state"));
}

std::optional<Json> ApiConnectionService::get_issue_milestone_events(std::int64_t iid) {
  return pages_if_offered(resource_events(base_issue_url_ + std::to_string(iid), "milestone"));
}

Json ApiConnectionService::get_all_issues() {
  return listing(base_issue_url_ + "?per_page=100");
}

std::vector<std::int64_t> ApiConnectionService::get_all_issue_ids() {
  return member_numbers(get_all_issues(), "iid", base_issue_url_);
}

std::vector<ApiConnectionService::ListedIssue> ApiConnectionService::get_issue_listing() {
  Json issues = get_all_issues();
  std::vector<ListedIssue> listing;
  for (const Json& issue : issues) {
    auto updated = issue.find("updated_at");
    listing.push_back({member_number(issue, "iid", base_issue_url_),
                       updated != issue.end() && updated->is_string() ? updated->get<std::string>()
                                                                      : std::string(),
                       issue.dump()});
  }
  return listing;
}

namespace {
// The access level a member record gives; none counts lowest.
std::int64_t access_level(const Json& member) {
  auto level = member.find("access_level");
  return level != member.end() && level->is_number_integer() ? level->get<std::int64_t>() : -1;
}

// A user who is a member of the project and of a group above it is listed once for each: the
// highest access level is kept (the first on a tie), in the place where the user came first.
// A record without a user id is kept as it is.
Json one_record_per_user(Json members) {
  Json kept = Json::array();
  std::map<std::int64_t, std::size_t> place_of_user;
  for (Json& member : members) {
    auto id = member.is_object() ? member.find("id") : member.end();
    if (!member.is_object() || id == member.end() || !id->is_number_integer()) {
      kept.push_back(std::move(member));
      continue;
    }
    auto [place, first] = place_of_user.try_emplace(id->get<std::int64_t>(), kept.size());
    if (first) {
      kept.push_back(std::move(member));
    } else if (access_level(member) > access_level(kept[place->second])) {
      kept[place->second] = std::move(member);
    }
  }
  return kept;
}
}  // namespace

Json ApiConnectionService::get_project_labels() {
  return listing(base_project_url_ + "/labels?per_page=100");
}

Json ApiConnectionService::get_project_members() {
  return one_record_per_user(listing(base_project_url_ + "/members/all?per_page=100"));
}

Json ApiConnectionService::get_current_project_milestones() {
  return listing(base_project_url_ + "/milestones?per_page=100");
}

std::int64_t ApiConnectionService::get_number_of_issues_assigned_to_milestone(
    std::int64_t milestone_id) {
  return total_count(base_project_url_ + "/milestones/" + std::to_string(milestone_id) + "/issues");
}

Json ApiConnectionService::get_events_of_current_project() {
  return listing(base_project_url_ + "/events?per_page=100");
}

namespace {
Json statistics_counts(const Json& body, const std::string& url) {
  auto statistics = body.is_object() ? body.find("statistics") : body.end();
  if (!body.is_object() || statistics == body.end() || !statistics->is_object() ||
      !statistics->contains("counts")) {
    throw GitLabError("the answer of " + url + " has no \"statistics\" with \"counts\"" +
                      server_message(body));
  }
  return (*statistics)["counts"];
}
}  // namespace

Json ApiConnectionService::get_current_project_issue_statistics() {
  const std::string url = base_project_url_ + "/issues_statistics";
  return statistics_counts(get_content_json(url), url);
}

Json ApiConnectionService::get_current_project_issue_timeboxed_statistics(
    const std::string& from_val, const std::string& to_val) {
  const std::string url = base_project_url_ + "/issues_statistics?updated_after=" +
                          encode_query_value(from_val) +
                          "&updated_before=" + encode_query_value(to_val);
  return statistics_counts(get_content_json(url), url);
}

std::int64_t ApiConnectionService::get_number_of_project_commits() {
  return total_count(base_project_url_ + "/repository/commits");
}

Json ApiConnectionService::get_all_current_project_commits() { return get_counted_project_commits().items; }

ApiConnectionService::CountedList ApiConnectionService::get_counted_project_commits() {
  const std::string url = base_project_url_ + "/repository/commits?per_page=100";
  HttpResponse first = send(url);
  const auto total = header_number(first, "X-Total");
  Json items = list_or_error(pages_after(first, url), url);
  const auto counted = static_cast<std::int64_t>(items.size());
  return {total.value_or(counted), std::move(items)};
}

Json ApiConnectionService::get_timeboxed_current_project_commits(const std::string& from_val,
                                                                 const std::string& to_val) {
  return listing(base_project_url_ + "/repository/commits?per_page=100&since=" +
                 encode_query_value(from_val) + "&until=" + encode_query_value(to_val));
}

// The stored name has '#' as "%23"; the server is asked about the real name.
std::int64_t ApiConnectionService::get_commits_on_branch(const std::string& branch_name) {
  return total_count(base_project_url_ + "/repository/commits?ref_name=" +
                     encode_query_value(real_branch_name(branch_name)));
}

std::int64_t ApiConnectionService::get_timeboxed_commits_on_branch(const std::string& branch_name,
                                                                   const std::string& from_val,
                                                                   const std::string& to_val) {
  return total_count(base_project_url_ + "/repository/commits?ref_name=" +
                     encode_query_value(real_branch_name(branch_name)) +
                     "&since=" + encode_query_value(from_val) +
                     "&until=" + encode_query_value(to_val));
}

namespace {
BranchModel branch_without_count(const Json& branch, const std::string& url) {
  if (!branch.is_object() || !branch.contains("name") || !branch["name"].is_string()) {
    throw GitLabError("a branch in the answer of " + url + " has no text \"name\"");
  }
  std::optional<std::string> last_updated;
  if (auto commit = branch.find("commit"); commit != branch.end() && commit->is_object()) {
    auto date = commit->find("committed_date");
    if (date != commit->end() && date->is_string()) last_updated = date->get<std::string>();
  }
  std::optional<bool> merged;
  if (auto found = branch.find("merged"); found != branch.end() && found->is_boolean()) {
    merged = found->get<bool>();
  }
  auto is_default = branch.find("default");
  return BranchModel(escape_hashes(branch["name"].get<std::string>()), std::move(last_updated),
                     merged, is_default != branch.end() && is_default->is_boolean() &&
                                 is_default->get<bool>(),
                     0);
}
}  // namespace

std::vector<BranchModel> ApiConnectionService::get_branch_info_of_current_project() {
  const std::string first = base_project_url_ + "/repository/branches?per_page=100";
  const Json branches = listing(first);
  std::vector<BranchModel> result;
  for (const Json& branch : branches) {
    BranchModel model = branch_without_count(branch, first);
    model.set_commits(get_commits_on_branch(model.name()));
    result.push_back(std::move(model));
  }
  return result;
}

std::int64_t ApiConnectionService::get_number_of_current_project_total_merge_requests() {
  return total_count(base_project_url_ + "/merge_requests?state=all");
}

std::int64_t ApiConnectionService::get_number_of_current_project_merged_merge_requests() {
  return total_count(base_project_url_ + "/merge_requests?state=merged");
}

std::int64_t ApiConnectionService::get_number_of_current_project_timeboxed_merge_requests(
    const std::string& from_val, const std::string& to_val) {
  return total_count(base_project_url_ + "/merge_requests?state=all&updated_after=" +
                     encode_query_value(from_val) + "&updated_before=" + encode_query_value(to_val));
}

std::int64_t ApiConnectionService::get_number_of_current_project_timeboxed_merged_merge_requests(
    const std::string& from_val, const std::string& to_val) {
  return total_count(base_project_url_ + "/merge_requests?state=merged&updated_after=" +
                     encode_query_value(from_val) + "&updated_before=" + encode_query_value(to_val));
}

// A project whose wiki is off answers 403 with an object: it has no pages.
std::int64_t ApiConnectionService::get_number_of_wiki_pages() {
  const std::string url = base_project_url_ + "/wikis";
  HttpResponse answer = send_unchecked(url, header_);
  if (answer.status == 403 || answer.status == 404) return 0;
  check_status(url, answer, header_);
  Json pages = parse_body(answer, url);
  return pages.is_array() ? static_cast<std::int64_t>(pages.size()) : 0;
}

std::vector<std::int64_t> ApiConnectionService::get_all_project_ids_of_group(
    const std::string& group_id) {
  // Keyset pages: an offset listing ends at GitLab's offset limit (50,000 records).
  const std::string url = base_groups_url_ + group_id + "/projects?pagination=keyset&order_by=id&sort=asc&per_page=100";
  return member_numbers(listing(url), "id", url);
}

}  // namespace quarvex
