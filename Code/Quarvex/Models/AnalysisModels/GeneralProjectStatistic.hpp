#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Models/AnalysisModels/BranchStatisticsModel.hpp"
#include "Quarvex/Models/AnalysisModels/SeriesEntry.hpp"
#include "Quarvex/Models/AnalysisModels/UserBranchEntry.hpp"

namespace quarvex {

// Issue counts, descriptions, comments, tasks, assignment, milestones, participation, the
// per-user statistics, members and branches of one project. Members, participation figures and
// the average description length stay JSON values: defaults are the number 0 or null, computed
// values keep their int or float form.
class GeneralProjectStatistic {
 public:
  GeneralProjectStatistic() = default;
  explicit GeneralProjectStatistic(std::string project_name) : project_name_(std::move(project_name)) {}
  GeneralProjectStatistic(
      std::string project_name, std::int64_t total_issues, std::int64_t open_issues, std::int64_t closed_issues,
      std::int64_t issues_with_tasks, Json members, std::optional<std::vector<std::string>> other_members_found,
      std::int64_t issues_with_comments, std::int64_t issues_with_description, std::int64_t are_still_assigned,
      std::int64_t were_assigned, std::int64_t never_assigned, std::int64_t avg_title_length, Json avg_descr_length,
      std::int64_t issues_of_milestones, Json user_participation, Json median_participation, Json mean_participation,
      std::vector<SeriesEntry> statistic_open_closed_comment, std::vector<SeriesEntry> statistic_pushed_commit,
      std::vector<SeriesEntry> statistic_assignment_mentioned, std::optional<BranchStatisticsModel> branch_information,
      std::optional<std::vector<UserBranchEntry>> user_branch_commit_stat)
      : project_name_(std::move(project_name)),
        total_issues_(total_issues),
        open_issues_(open_issues),
        closed_issues_(closed_issues),
        issues_with_tasks_(issues_with_tasks),
        members_(std::move(members)),
        other_members_found_(std::move(other_members_found)),
        issues_with_comments_(issues_with_comments),
        issues_with_description_(issues_with_description),
        are_still_assigned_(are_still_assigned),
        were_assigned_(were_assigned),
        never_assigned_(never_assigned),
        avg_title_length_(avg_title_length),
        avg_descr_length_(std::move(avg_descr_length)),
        issues_of_milestones_(issues_of_milestones),
        user_participation_(std::move(user_participation)),
        median_participation_(std::move(median_participation)),
        mean_participation_(std::move(mean_participation)),
        statistic_open_closed_comment_(std::move(statistic_open_closed_comment)),
        statistic_pushed_commit_(std::move(statistic_pushed_commit)),
        statistic_assignment_mentioned_(std::move(statistic_assignment_mentioned)),
        branch_information_(std::move(branch_information)),
        user_branch_commit_stat_(std::move(user_branch_commit_stat)) {}

  const std::string& project_name() const { return project_name_; }
  std::int64_t total_issues() const { return total_issues_; }
  std::int64_t open_issues() const { return open_issues_; }
  std::int64_t closed_issues() const { return closed_issues_; }
  std::int64_t issues_with_tasks() const { return issues_with_tasks_; }
  const Json& members() const { return members_; }
  const std::optional<std::vector<std::string>>& other_members_found() const { return other_members_found_; }
  std::int64_t issues_with_comments() const { return issues_with_comments_; }
  std::int64_t issues_with_description() const { return issues_with_description_; }
  std::int64_t are_still_assigned() const { return are_still_assigned_; }
  std::int64_t were_assigned() const { return were_assigned_; }
  std::int64_t never_assigned() const { return never_assigned_; }
  std::int64_t avg_title_length() const { return avg_title_length_; }
  const Json& avg_descr_length() const { return avg_descr_length_; }
  std::int64_t issues_of_milestones() const { return issues_of_milestones_; }
  const Json& user_participation() const { return user_participation_; }
  const Json& median_participation() const { return median_participation_; }
  const Json& mean_participation() const { return mean_participation_; }
  const std::vector<SeriesEntry>& statistic_open_closed_comment() const { return statistic_open_closed_comment_; }
  const std::vector<SeriesEntry>& statistic_pushed_commit() const { return statistic_pushed_commit_; }
  const std::vector<SeriesEntry>& statistic_assignment_mentioned() const { return statistic_assignment_mentioned_; }
  const std::optional<BranchStatisticsModel>& branch_information() const { return branch_information_; }

  static constexpr auto fields() {
    using M = GeneralProjectStatistic;
    return std::tuple{field("_project_name", &M::project_name_),
                      field("_total_issues", &M::total_issues_),
                      field("_open_issues", &M::open_issues_),
                      field("_closed_issues", &M::closed_issues_),
                      field("_issues_with_tasks", &M::issues_with_tasks_),
                      field("_members", &M::members_),
                      field("_other_members_found", &M::other_members_found_),
                      field("_issues_with_comments", &M::issues_with_comments_),
                      field("_issues_with_description", &M::issues_with_description_),
                      field("_are_still_assigned", &M::are_still_assigned_),
                      field("_were_assigned", &M::were_assigned_),
                      field("_never_assigned", &M::never_assigned_),
                      field("_avg_title_length", &M::avg_title_length_),
                      field("_avg_decr_length", &M::avg_descr_length_),
                      field("_issues_of_milestones", &M::issues_of_milestones_),
                      field("_user_participation", &M::user_participation_),
                      field("_median_participation", &M::median_participation_),
                      field("_mean_participation", &M::mean_participation_),
                      field("_statistic_open_closed_comment", &M::statistic_open_closed_comment_),
                      field("_statistic_pushed_commit", &M::statistic_pushed_commit_),
                      field("_statistic_assignment_mentioned", &M::statistic_assignment_mentioned_),
                      field("_branch_information", &M::branch_information_),
                      field("_user_branch_commit_stat", &M::user_branch_commit_stat_)};
  }

 private:
  std::string project_name_ = "unknown";
  std::int64_t total_issues_ = 0;
  std::int64_t open_issues_ = 0;
  std::int64_t closed_issues_ = 0;
  std::int64_t issues_with_tasks_ = 0;
  Json members_;
  std::optional<std::vector<std::string>> other_members_found_;
  std::int64_t issues_with_comments_ = 0;
  std::int64_t issues_with_description_ = 0;
  std::int64_t are_still_assigned_ = 0;
  std::int64_t were_assigned_ = 0;
  std::int64_t never_assigned_ = 0;
  std::int64_t avg_title_length_ = 0;
  Json avg_descr_length_ = 0;
  std::int64_t issues_of_milestones_ = 0;
  Json user_participation_ = 0;
  Json median_participation_ = 0;
  Json mean_participation_ = 0;
  std::vector<SeriesEntry> statistic_open_closed_comment_;
  std::vector<SeriesEntry> statistic_pushed_commit_;
  std::vector<SeriesEntry> statistic_assignment_mentioned_;
  std::optional<BranchStatisticsModel> branch_information_;
  // Reaches only the JSON form: no accessor.
  std::optional<std::vector<UserBranchEntry>> user_branch_commit_stat_;
};

}  // namespace quarvex
