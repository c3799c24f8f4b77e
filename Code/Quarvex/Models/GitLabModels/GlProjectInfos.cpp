#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"

#include <utility>

namespace quarvex {

GlProjectInfos::GlProjectInfos(std::string analysis_date, Json issue_statistics,
                               std::optional<std::vector<GlIssue>> issues, std::int64_t total_commits,
                               Json project_commits, std::int64_t merge_requests_total,
                               std::int64_t merge_requests_merged, std::int64_t number_of_labels,
                               std::optional<std::vector<GlMilestoneInfo>> milestone_statistics,
                               std::optional<std::vector<GlUserEvent>> user_events_statistic, Json members,
                               std::vector<BranchModel> branch_info, std::string gitlab_url)
    : analysis_date_(std::move(analysis_date)),
      issue_statistics_(std::move(issue_statistics)),
      total_commits_(total_commits),
      project_commits_(std::move(project_commits)),
      merge_requests_total_(merge_requests_total),
      merge_requests_merged_(merge_requests_merged),
      number_of_labels_(number_of_labels),
      milestone_statistics_(std::move(milestone_statistics)),
      user_events_statistic_(std::move(user_events_statistic)),
      issues_(issues ? std::move(*issues) : std::vector<GlIssue>{}),
      members_(std::move(members)),
      branch_info_(std::move(branch_info)),
      gitlab_url_(std::move(gitlab_url)) {}

}  // namespace quarvex
