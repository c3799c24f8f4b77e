#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Models/GitLabModels/BranchModel.hpp"
#include "Quarvex/Models/GitLabModels/GlIssue.hpp"
#include "Quarvex/Models/GitLabModels/GlMilestoneInfo.hpp"
#include "Quarvex/Models/GitLabModels/GlUserEvent.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Root of one project's event log: everything mined from the project, owned as one graph.
// Raw GitLab values (issue counts, commit and member objects) are kept as sent.
class GlProjectInfos {
 public:
  // `analysis_date` is the local time of the mining, "%d/%m/%Y %H:%M". Absent issues become an
  // empty list.
  explicit GlProjectInfos(std::string analysis_date, Json issue_statistics = nullptr,
                          std::optional<std::vector<GlIssue>> issues = std::nullopt, std::int64_t total_commits = 0,
                          Json project_commits = nullptr, std::int64_t merge_requests_total = 0,
                          std::int64_t merge_requests_merged = 0, std::int64_t number_of_labels = 0,
                          std::optional<std::vector<GlMilestoneInfo>> milestone_statistics = std::nullopt,
                          std::optional<std::vector<GlUserEvent>> user_events_statistic = std::nullopt,
                          Json members = Json::array(), std::vector<BranchModel> branch_info = {},
                          std::string gitlab_url = {});

  const Json& issue_statistics() const { return issue_statistics_; }
  std::int64_t total_commits() const { return total_commits_; }
  const Json& project_commits() const { return project_commits_; }
  std::int64_t merge_requests_total() const { return merge_requests_total_; }
  std::int64_t merge_requests_merged() const { return merge_requests_merged_; }
  std::int64_t number_of_labels() const { return number_of_labels_; }
  const std::optional<std::vector<GlMilestoneInfo>>& milestone_statistics() const { return milestone_statistics_; }
  const std::optional<std::vector<GlUserEvent>>& user_events_statistic() const { return user_events_statistic_; }
  const std::vector<GlIssue>& issues() const { return issues_; }
  const std::vector<BranchModel>& branch_info() const { return branch_info_; }
  // The server it was mined from, so that re-mining reuses only records of the same server.
  const std::string& gitlab_url() const { return gitlab_url_; }

  // Key order is the event-log format: issues come late although they are the second argument.
  static constexpr auto fields() {
    using P = GlProjectInfos;
    return std::tuple{field(log_keys::project::analysis_date, &P::analysis_date_),
                      field(log_keys::project::issue_statistics, &P::issue_statistics_),
                      field(log_keys::project::total_commits, &P::total_commits_),
                      field(log_keys::project::project_commits, &P::project_commits_),
                      field(log_keys::project::merge_requests_total, &P::merge_requests_total_),
                      field(log_keys::project::merge_requests_merged, &P::merge_requests_merged_),
                      field(log_keys::project::number_of_labels, &P::number_of_labels_),
                      field(log_keys::project::milestone_statistics, &P::milestone_statistics_),
                      field(log_keys::project::user_events_statistic, &P::user_events_statistic_),
                      field(log_keys::project::issues, &P::issues_),
                      field(log_keys::project::members, &P::members_),
                      field(log_keys::project::branch_info, &P::branch_info_),
                      field(log_keys::project::gitlab_url, &P::gitlab_url_)};
  }

 private:
  std::string analysis_date_;
  Json issue_statistics_;
  std::int64_t total_commits_;
  Json project_commits_;
  std::int64_t merge_requests_total_;
  std::int64_t merge_requests_merged_;
  std::int64_t number_of_labels_;
  std::optional<std::vector<GlMilestoneInfo>> milestone_statistics_;
  std::optional<std::vector<GlUserEvent>> user_events_statistic_;
  std::vector<GlIssue> issues_;
  Json members_;
  std::vector<BranchModel> branch_info_;
  std::string gitlab_url_;
};

}  // namespace quarvex
