#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"

#include "Quarvex/ConnectionServices/ApiConnectionHelpers.hpp"
#include "Quarvex/ConnectionServices/ApiPaging.hpp"

namespace quarvex {

using api_connection::encode_query_value;
using api_connection::member_numbers;
using api_paging::header_number;
using api_paging::parse_body;

namespace {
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
  api_paging::walk_pages(answer, std::move(first), first_url, sender(headers), [&](Json& page, bool next_announced) {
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

std::string ApiConnectionService::get_current_project_name() { return member_text(base_project_url_, "name"); }

// The argument is not used: callers select the project with set_project_id first.
std::string ApiConnectionService::get_project_name_of_project_id(const std::string& /*p_id*/) {
  return member_text(base_project_url_, "name");
}

std::vector<std::int64_t> ApiConnectionService::get_all_project_ids_of_group(const std::string& group_id,
                                                                           bool subgroups) {
  // Keyset pages: an offset listing ends at GitLab's offset limit (50,000 records).
  const std::string url = base_groups_url_ + group_id + "/projects?pagination=keyset&order_by=id&sort=asc" +
                          (subgroups ? "&include_subgroups=true" : "") + "&per_page=100";
  return member_numbers(listing(url), "id", url);
}

}  // namespace quarvex
