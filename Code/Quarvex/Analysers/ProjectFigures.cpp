#include "Quarvex/Analysers/ProjectFigures.hpp"

#include <optional>

#include "Quarvex/Analysers/BranchFigures.hpp"
#include "Quarvex/Analysers/FeatureFigures.hpp"
#include "Quarvex/Analysers/MilestoneFigures.hpp"
#include "Quarvex/Analysers/PeopleFigures.hpp"
#include "Quarvex/Analysers/TimeFigures.hpp"
#include "Quarvex/Utils/dataVisualisation.hpp"

namespace quarvex::project_figures {

Figures project_figures(const Inputs& in) {
  const DataVisualiser visualiser;
  if (in.issues.empty()) {
    return {
        AllGeneralProjectInformation(GeneralProjectStatistic(in.project_name), ProjectTimeStatistic(in.project_name),
                                     ProjectFeatureStatistic(in.project_name), in.milestones, std::nullopt),
        visualiser.prepare_statistics_for_project_info_visualisation(
            GeneralProjectStatistic(), ProjectTimeStatistic(), ProjectFeatureStatistic(), MilestoneAnalysisModel())};
  }
  const EventLogIssues issues(in.issues);
  const auto notes = feature_figures::comments_analysis(issues);
  const auto tasks = feature_figures::get_tasks_statistics(issues);
  ProjectMembersCollector member_names(*in.server_members);
  const auto user_events = people_figures::issue_user_event_analysis(in.events, issues, in.commits, member_names);
  UserBranchCommitHelper branch_columns(*in.server_branches);
  const auto user_branches = branch_figures::user_branch_commit_analysis(in.events, branch_columns);
  auto general =
      get_general_project_statistics(in.project_name, issues, in.issue_statistics, tasks, notes.issues_with_comments(),
                                     user_events, in.members, in.branch_statistics, user_branches);
  auto time = time_figures::get_time_statistics(in.project_name, issues);
  auto milestone_statistics = milestone_figures::get_milestone_statistics(in.milestones);
  auto features = feature_figures::get_used_features_statistic(in.project_name, issues, in.merge_requests_total,
                                                               in.merge_requests_merged, in.labels, tasks,
                                                               in.commit_count, notes.total_comments());
  auto charts =
      visualiser.prepare_statistics_for_project_info_visualisation(general, time, features, milestone_statistics);
  return {AllGeneralProjectInformation(std::move(general), std::move(time), std::move(features), in.milestones,
                                       std::move(milestone_statistics)),
          std::move(charts)};
}

GeneralProjectStatistic get_general_project_statistics(
    const std::string& project_name, const EventLogIssues& issues, const Json& issue_statistics,
    const TaskStatistics& task_statistics, std::int64_t issues_with_comments,
    const IssueUserEventStatisticModel& user_event_statistic, const Json& members,
    const BranchStatisticsModel& branch_statistics, const std::vector<UserBranchEntry>& user_branch_commits) {
  const auto descriptions = feature_figures::description_analysis(issues);
  const auto assignment = people_figures::assignment_analysis(issues);
  const auto participation = people_figures::issue_participation_analysis(issues);
  const auto with_milestone = milestone_figures::milestone_assignment_analysis(issues);
  return GeneralProjectStatistic(
      project_name, issue_statistics.at("all").get<std::int64_t>(), issue_statistics.at("opened").get<std::int64_t>(),
      issue_statistics.at("closed").get<std::int64_t>(), task_statistics.issues_with_tasks(), members,
      user_event_statistic.other_users_found(), issues_with_comments, descriptions.descr_count(),
      assignment.are_still_assigned(), assignment.were_assigned(), assignment.never_assigned(), 0,
      descriptions.avg_descr(), with_milestone, participation.user_participation(),
      participation.median_participation(), participation.mean_participation(),
      user_event_statistic.statistic_open_closed_comment(), user_event_statistic.statistic_pushed_commit(),
      user_event_statistic.statistic_assignment_mentioned(), branch_statistics, user_branch_commits);
}

}  // namespace quarvex::project_figures
