#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"

#include "Quarvex/ConnectionServices/ApiConnectionHelpers.hpp"
#include "Quarvex/ConnectionServices/ApiPaging.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {

using api_connection::encode_query_value;
using api_connection::member_number;
using api_connection::member_numbers;
using api_paging::server_message;

Json ApiConnectionService::get_issues_with_attributes(const std::string& attributes) {
  return get_content_json(base_issue_url_ + attributes);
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

Json ApiConnectionService::get_all_issues() { return listing(base_issue_url_ + "?per_page=100"); }

std::vector<std::int64_t> ApiConnectionService::get_all_issue_ids() {
  return member_numbers(get_all_issues(), "iid", base_issue_url_);
}

std::vector<ApiConnectionService::ListedIssue> ApiConnectionService::get_issue_listing() {
  Json issues = get_all_issues();
  std::vector<ListedIssue> listing;
  for (const Json& issue : issues) {
    auto updated = issue.find("updated_at");
    listing.push_back({member_number(issue, "iid", base_issue_url_),
                       updated != issue.end() && updated->is_string() ? updated->get<std::string>() : std::string(),
                       issue.dump()});
  }
  return listing;
}

namespace {
Json statistics_counts(const Json& body, const std::string& url) {
  auto statistics = body.is_object() ? body.find("statistics") : body.end();
  if (!body.is_object() || statistics == body.end() || !statistics->is_object() || !statistics->contains("counts")) {
    throw GitLabError("the answer of " + url + " has no \"statistics\" with \"counts\"" + server_message(body));
  }
  return (*statistics)["counts"];
}
}  // namespace

Json ApiConnectionService::get_current_project_issue_statistics() {
  const std::string url = base_project_url_ + "/issues_statistics";
  return statistics_counts(get_content_json(url), url);
}

Json ApiConnectionService::get_current_project_issue_timeboxed_statistics(const std::string& from_val,
                                                                          const std::string& to_val) {
  const std::string url = base_project_url_ + "/issues_statistics?updated_after=" + encode_query_value(from_val) +
                          "&updated_before=" + encode_query_value(to_val);
  return statistics_counts(get_content_json(url), url);
}

}  // namespace quarvex
