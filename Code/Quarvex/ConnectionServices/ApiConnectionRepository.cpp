#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"

#include "Quarvex/ConnectionServices/ApiConnectionHelpers.hpp"
#include "Quarvex/ConnectionServices/ApiPaging.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"

namespace quarvex {

using api_connection::encode_query_value;
using api_paging::header_number;
using api_paging::list_or_error;

namespace {
std::string escape_hashes(const std::string& name) {
  std::string out;
  for (char c : name) out += c == '#' ? std::string("%23") : std::string(1, c);
  return out;
}
}  // namespace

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
  return listing(base_project_url_ + "/repository/commits?per_page=100&since=" + encode_query_value(from_val) +
                 "&until=" + encode_query_value(to_val));
}

// The stored name has '#' as "%23"; the server is asked about the real name.
std::int64_t ApiConnectionService::get_commits_on_branch(const std::string& branch_name) {
  return total_count(base_project_url_ +
                     "/repository/commits?ref_name=" + encode_query_value(real_branch_name(branch_name)));
}

std::int64_t ApiConnectionService::get_timeboxed_commits_on_branch(const std::string& branch_name,
                                                                   const std::string& from_val,
                                                                   const std::string& to_val) {
  return total_count(base_project_url_ +
                     "/repository/commits?ref_name=" + encode_query_value(real_branch_name(branch_name)) +
                     "&since=" + encode_query_value(from_val) + "&until=" + encode_query_value(to_val));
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
  return BranchModel(escape_hashes(branch["name"].get<std::string>()), std::move(last_updated), merged,
                     is_default != branch.end() && is_default->is_boolean() && is_default->get<bool>(), 0);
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

}  // namespace quarvex
