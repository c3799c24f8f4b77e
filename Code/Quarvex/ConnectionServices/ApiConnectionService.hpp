#pragma once
// The system's only client of the GitLab REST interface v4: current server and project, the
// access token, every endpoint used, pagination by response headers (ApiPaging). The per-issue
// requests may come from several threads at once while the server, project and token stay as they are.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/ConnectionServices/ApiPaging.hpp"
#include "Quarvex/Models/GitLabModels/BranchModel.hpp"
#include "Quarvex/Platform/HttpClient.hpp"
#include "Quarvex/Utils/GitLabTokenHelper.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Where a search looks: the user's own projects or groups, or all those the server shows.
enum class SearchScope { MyProjects, AllProjects, MyGroups, AllGroups };

class ApiConnectionService {
 public:
  // A search answers at most this many projects or groups.
  static constexpr std::size_t kSearchBound = 1000;

  struct SearchResult {
    Json items;                         // as the listings give them; an error answer as it came
    std::optional<std::int64_t> total;  // all matches, when the server counted them
    bool more = false;                  // the bound cut the list
  };

  // The one client, created on first use (prints "GitLab API connection ready").
  static ApiConnectionService& get_instance();
  // Direct construction works once; a second one throws SingletonError.
  ApiConnectionService();
  ApiConnectionService(const ApiConnectionService&) = delete;
  ApiConnectionService& operator=(const ApiConnectionService&) = delete;

  void set_gitlab_url(const std::string& url);
  void set_project_id(const std::string& p_id);  // decimal text of the id
  void set_project_id(std::int64_t p_id);
  void set_token(const std::string& token);

  Json get_content_json(const std::string& url);
  HttpResponse get_content_raw(const std::string& url);
  std::int64_t get_number_of_pages(const std::string& attributes);
  std::int64_t get_number_of_issue_pages(const std::string& attributes);
  Json get_issues_with_attributes(const std::string& attributes);

  // Asks the server at `url` for its version and the token's user, with the token stored for
  // that URL, without changing the current server: {"url", "ok", "version", "username",
  // "error"}; a failure is the answer's error text, never an exception. Each request gives up
  // after the platform's check_timeout, without retries.
  Json test_connection(const std::string& url);

  Json get_projects(const std::string& inserted_url);
  Json get_groups(const std::string& inserted_url);
  // The matches of `text` (all of the scope when empty), most recently active projects first.
  SearchResult search_projects(const std::string& inserted_url, const std::string& text, SearchScope scope);
  std::string get_current_project_name();
  std::string get_project_name_of_project_id(const std::string& p_id);
  Json get_single_issue_info(std::int64_t iid);
  Json get_issue_participants(std::int64_t iid);
  Json get_issue_notes(std::int64_t iid);
  Json get_issue_label_events(std::int64_t iid);
  // The issue's close/reopen and milestone events, all pages; absent when the server has no such
  // endpoint (404: servers older than GitLab 13.2 and 13.1).
  std::optional<Json> get_issue_state_events(std::int64_t iid);
  std::optional<Json> get_issue_milestone_events(std::int64_t iid);
  // Every issue of the listing, as sent.
  Json get_all_issues();
  std::vector<std::int64_t> get_all_issue_ids();
  struct ListedIssue {
    std::int64_t iid;
    std::string updated_at;  // as sent; empty when missing
    // The issue as listed, dumped: the listing sends the same entity as issues/:iid, and its
    // text is far smaller than its parsed form.
    std::string object;
  };
  std::vector<ListedIssue> get_issue_listing();
  Json get_project_labels();
  // Every member, those inherited from the groups above too: one record per user (the highest
  // access level's, the first on a tie), as sent, in the place where the user came first.
  Json get_project_members();
  Json get_current_project_milestones();
  std::int64_t get_number_of_issues_assigned_to_milestone(std::int64_t milestone_id);
  Json get_events_of_current_project();
  Json get_current_project_issue_statistics();
  Json get_current_project_issue_timeboxed_statistics(const std::string& from_val, const std::string& to_val);
  std::int64_t get_number_of_project_commits();
  Json get_all_current_project_commits();
  struct CountedList {
    std::int64_t total;  // X-Total of the first page, else the elements counted
    Json items;
  };
  // Every commit of the current project and their number (get_number_of_project_commits), from
  // the one listing.
  CountedList get_counted_project_commits();
  Json get_timeboxed_current_project_commits(const std::string& from_val, const std::string& to_val);
  std::int64_t get_commits_on_branch(const std::string& branch_name);
  std::int64_t get_timeboxed_commits_on_branch(const std::string& branch_name, const std::string& from_val,
                                               const std::string& to_val);
  std::vector<BranchModel> get_branch_info_of_current_project();
  std::int64_t get_number_of_current_project_total_merge_requests();
  std::int64_t get_number_of_current_project_merged_merge_requests();
  std::int64_t get_number_of_current_project_timeboxed_merge_requests(const std::string& from_val,
                                                                      const std::string& to_val);
  std::int64_t get_number_of_current_project_timeboxed_merged_merge_requests(const std::string& from_val,
                                                                             const std::string& to_val);
  std::int64_t get_number_of_wiki_pages();
  // With `subgroups`, the projects of its subgroups (at any depth) too.
  std::vector<std::int64_t> get_all_project_ids_of_group(const std::string& group_id, bool subgroups = false);

  const std::string& gl_home_url() const { return gl_home_url_; }
  const std::string& current_project() const { return current_project_; }
  const std::string& base_project_url() const { return base_project_url_; }
  const std::string& base_issue_url() const { return base_issue_url_; }
  const std::string& base_groups_url() const { return base_groups_url_; }
  const Headers& header() const { return header_; }
  GitLabTokenHelper& token_helper() { return token_helper_; }

 private:
  void rebuild_project_urls();
  // A request whose answer is a success; any other answer throws in the user's words.
  HttpResponse send(const std::string& url, const Headers& headers) const;
  // The same, the status left to the caller.
  HttpResponse send_unchecked(const std::string& url, const Headers& headers) const;
  HttpResponse send_unchecked(HttpClient& client, const std::string& url, const Headers& headers) const;
  HttpResponse send(const std::string& url) const { return send(url, header_); }
  // `send` with `headers`, for walking a listing's pages (ApiPaging).
  api_paging::Send sender(const Headers& headers) const;
  Json answer_json(const std::string& url, const Headers& headers) const;
  // Every listing, by ApiPaging's rules. An error body of the first request goes back as it came.
  Json pages_from_first(const std::string& first_url) const;
  // pages_from_first, where the answer must be a list.
  Json listing(const std::string& first_url) const;
  // pages_from_first, or absent when the first request answers 404.
  std::optional<Json> pages_if_offered(const std::string& first_url) const;
  Json pages_after(const HttpResponse& first, const std::string& first_url) const;
  // X-Total, or the elements counted over all pages of the same request when it is missing.
  std::int64_t total_count(const std::string& url) const;
  std::int64_t total_pages(const std::string& url) const;
  std::string member_text(const std::string& url, const char* member) const;
  // The listings carry the token only to the current server.
  Headers listing_header(const std::string& inserted_url) const;

  GitLabTokenHelper token_helper_;
  std::string base_issue_url_;
  std::string base_project_url_;
  std::string base_groups_url_;
  std::string current_project_;
  std::string gl_home_url_;
  Headers header_;
};

}  // namespace quarvex
