#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"

#include <map>

#include "Quarvex/ConnectionServices/ApiConnectionHelpers.hpp"
#include "Quarvex/ConnectionServices/ApiPaging.hpp"

namespace quarvex {

using api_connection::check_status;
using api_connection::encode_query_value;
using api_paging::parse_body;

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

Json ApiConnectionService::get_project_labels() { return listing(base_project_url_ + "/labels?per_page=100"); }

Json ApiConnectionService::get_project_members() {
  return one_record_per_user(listing(base_project_url_ + "/members/all?per_page=100"));
}

Json ApiConnectionService::get_current_project_milestones() {
  return listing(base_project_url_ + "/milestones?per_page=100");
}

std::int64_t ApiConnectionService::get_number_of_issues_assigned_to_milestone(std::int64_t milestone_id) {
  return total_count(base_project_url_ + "/milestones/" + std::to_string(milestone_id) + "/issues");
}

Json ApiConnectionService::get_events_of_current_project() {
  return listing(base_project_url_ + "/events?per_page=100");
}

std::int64_t ApiConnectionService::get_number_of_current_project_total_merge_requests() {
  return total_count(base_project_url_ + "/merge_requests?state=all");
}

std::int64_t ApiConnectionService::get_number_of_current_project_merged_merge_requests() {
  return total_count(base_project_url_ + "/merge_requests?state=merged");
}

std::int64_t ApiConnectionService::get_number_of_current_project_timeboxed_merge_requests(const std::string& from_val,
                                                                                          const std::string& to_val) {
  return total_count(base_project_url_ + "/merge_requests?state=all&updated_after=" + encode_query_value(from_val) +
                     "&updated_before=" + encode_query_value(to_val));
}

std::int64_t ApiConnectionService::get_number_of_current_project_timeboxed_merged_merge_requests(
    const std::string& from_val, const std::string& to_val) {
  return total_count(base_project_url_ + "/merge_requests?state=merged&updated_after=" + encode_query_value(from_val) +
                     "&updated_before=" + encode_query_value(to_val));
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

}  // namespace quarvex
