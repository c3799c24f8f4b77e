#include "Quarvex/Utils/dataVisualisation.hpp"

namespace quarvex {

AllProjectInformationVisual DataVisualiser::prepare_statistics_for_project_info_visualisation(
    const GeneralProjectStatistic& general_stats, const ProjectTimeStatistic& time_statistic,
    const ProjectFeatureStatistic& used_features_statistic, const MilestoneAnalysisModel& milestone_statistics) const {
  auto issue_chart = make_issue_chart_data(general_stats);
  auto general = make_general_stats_data(general_stats);
  auto time = make_projekt_stats_data(time_statistic);
  auto tasks = make_task_chart_data(used_features_statistic);
  auto features = make_projekt_feature_stats_data(used_features_statistic);
  auto milestones = make_milestone_stats_data(milestone_statistics);
  return AllProjectInformationVisual(
      std::move(issue_chart), std::move(general), std::move(time), std::move(tasks), std::move(features),
      general_stats.user_participation(), general_stats.statistic_open_closed_comment(),
      general_stats.statistic_pushed_commit(), general_stats.statistic_assignment_mentioned(), std::move(milestones));
}

DataVisualiser::Entries DataVisualiser::make_issue_chart_data(const GeneralProjectStatistic& data) {
  return {{"Open", data.open_issues()}, {"Closed", data.closed_issues()}};
}

DataVisualiser::Entries DataVisualiser::make_general_stats_data(const GeneralProjectStatistic& data) {
  return {{"With Comments", data.issues_with_comments()},  {"With Description", data.issues_with_description()},
          {"Are assigned", data.are_still_assigned()},     {"Were assigned", data.were_assigned()},
          {"Never assigned", data.never_assigned()},       {"Milestone assigned", data.issues_of_milestones()},
          {"With Tasks", data.issues_with_tasks()},        {"Median participants", data.median_participation()},
          {"Mean participants", data.mean_participation()}};
}

DataVisualiser::Entries DataVisualiser::make_projekt_stats_data(const ProjectTimeStatistic& time_statistic) {
  return {{"Median closing", time_statistic.median_closing()},
          {"Mean Closing", time_statistic.mean_closing_time()},
          {"Median 1. Assignment", time_statistic.median_assignment()},
          {"Mean 1. Assignment", time_statistic.mean_assignment()}};
}

DataVisualiser::Entries DataVisualiser::make_task_chart_data(const ProjectFeatureStatistic& used_features_statistic) {
  return {{"Completed", used_features_statistic.completed_tasks()},
          {"Open", used_features_statistic.total_tasks() - used_features_statistic.completed_tasks()}};
}

DataVisualiser::Entries DataVisualiser::make_projekt_feature_stats_data(
    const ProjectFeatureStatistic& used_features_statistic) {
  const auto& f = used_features_statistic;
  return {{"Total commits", f.total_commits()},
          {"Time spent", f.time_spent()},
          {"Total comments", f.total_comments()},
          {"Commit referencing", f.issue_commit_referencing()},
          {"Total Merge requests", f.merge_requests()},
          {"Merged Merge requests", f.merge_requests_merged()},
          {"Labels", f.labels()}};
}

DataVisualiser::Entries DataVisualiser::make_milestone_stats_data(const MilestoneAnalysisModel& milestone_statistic) {
  const auto& m = milestone_statistic;
  return {{"Total milestones", m.number_of_milestones()},
          {"active", m.active()},
          {"closed", m.closed()},
          {"With Planed Start", m.with_planed_start()},
          {"Without Planed Start", m.without_planed_start()},
          {"With Planed End", m.with_planed_end()},
          {"Without Planed End", m.without_planed_end()},
          {"Mean assigned issues", m.mean_assigned_issues()},
          {"Median assigned issues", m.median_assigned_issues()}};
}

}  // namespace quarvex
