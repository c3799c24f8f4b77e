#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"

#include <iostream>

#include "Quarvex/ConnectionServices/AnswerStatus.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionHelpers.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/InOrderPool.hpp"

namespace quarvex {
namespace api_connection {
namespace {
constexpr const char* kPrivateToken = "Private-Token";
}  // namespace

Headers make_header(const std::string& token) { return {{kPrivateToken, token}, {"Content-Type", "application/json"}}; }

std::string encode_query_value(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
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

void check_status(const std::string& url, const HttpResponse& answer, const Headers& headers) {
  const bool token_sent = !headers.empty() && headers.front().first == kPrivateToken && !headers.front().second.empty();
  answer_status::check(url, answer, token_sent);
}

std::int64_t member_number(const Json& item, const char* member, const std::string& url) {
  auto found = item.is_object() ? item.find(member) : item.end();
  if (!item.is_object() || found == item.end() || !found->is_number_integer()) {
    throw GitLabError("an element of the answer of " + url + " has no number \"" + member + "\"");
  }
  return found->get<std::int64_t>();
}

std::vector<std::int64_t> member_numbers(const Json& items, const char* member, const std::string& url) {
  std::vector<std::int64_t> numbers;
  for (const Json& item : items) numbers.push_back(member_number(item, member, url));
  return numbers;
}

}  // namespace api_connection

using namespace api_connection;
using namespace api_paging;

namespace {

int constructions = 0;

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
  return send_unchecked(http_client(), url, headers);
}

HttpResponse ApiConnectionService::send_unchecked(HttpClient& client, const std::string& url,
                                                  const Headers& headers) const {
  throw_if_run_stopped();              // a failed mining run sends nothing more
  stop_signal().throw_if_requested();  // nor one the user stopped
  answer_status::check_address(url);
  return client.get(url, headers);
}

HttpResponse ApiConnectionService::send(const std::string& url, const Headers& headers) const {
  HttpResponse answer = send_unchecked(url, headers);
  check_status(url, answer, headers);
  return answer;
}

Json ApiConnectionService::answer_json(const std::string& url, const Headers& headers) const {
  return parse_body(send(url, headers), url);
}

Json ApiConnectionService::get_content_json(const std::string& url) { return answer_json(url, header_); }

HttpResponse ApiConnectionService::get_content_raw(const std::string& url) { return send_unchecked(url, header_); }

api_paging::Send ApiConnectionService::sender(const Headers& headers) const {
  return [this, headers](const std::string& url) { return send(url, headers); };
}

std::int64_t ApiConnectionService::total_pages(const std::string& url) const {
  return api_paging::total_pages(url, sender(header_));
}

std::int64_t ApiConnectionService::get_number_of_pages(const std::string& attributes) {
  return total_pages(base_project_url_ + attributes);
}

std::int64_t ApiConnectionService::get_number_of_issue_pages(const std::string& attributes) {
  return total_pages(base_issue_url_ + attributes);
}

Json ApiConnectionService::pages_after(const HttpResponse& first, const std::string& first_url) const {
  return api_paging::pages_after(first, first_url, sender(header_));
}

Json ApiConnectionService::pages_from_first(const std::string& first_url) const {
  return api_paging::pages_from_first(first_url, sender(header_));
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
  return api_paging::total_count(url, sender(header_));
}

std::string ApiConnectionService::member_text(const std::string& url, const char* member) const {
  Json body = answer_json(url, header_);
  auto found = body.is_object() ? body.find(member) : body.end();
  if (!body.is_object() || found == body.end() || !found->is_string()) {
    throw GitLabError("the answer of " + url + " has no text \"" + member + "\"" + server_message(body));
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
    auto client = make_check_http_client();
    auto ask = [&](const std::string& path, const char* member) {
      const std::string request = url + "api/v4/" + path;
      HttpResponse answer = send_unchecked(*client, request, headers);
      // A missing API is another program; anything else the server turned down says why.
      if (answer.status == 404) {
        throw GitLabError(url + " does not answer like a GitLab server (" + answer_status::request_name(request) +
                          " answered 404 Not Found)");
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

}  // namespace quarvex
