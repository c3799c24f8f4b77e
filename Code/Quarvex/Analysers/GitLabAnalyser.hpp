#pragma once
// Analyses mined projects: reads a project's event log, cuts it to a time box where asked, adds the
// live figures from the server and computes the project statistics and their chart data.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Analysers/EventLogIssues.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GitLabCollectors/ProjectMembersCollector.hpp"
#include "Quarvex/Models/AnalysisModels/AllGeneralProjectInformation.hpp"
#include "Quarvex/Models/AnalysisModels/AssignmentStatisticsModel.hpp"
#include "Quarvex/Models/AnalysisModels/DescriptionInformation.hpp"
#include "Quarvex/Models/AnalysisModels/IssueParticipationStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/IssueUserEventStatisticModel.hpp"
#include "Quarvex/Models/AnalysisModels/NotesInformation.hpp"
#include "Quarvex/Models/AnalysisModels/ProjectStatisticsResultsContainer.hpp"
#include "Quarvex/Models/AnalysisModels/TaskStatisitcs.hpp"
#include "Quarvex/Models/AnalysisModels/TimeAnalysisResults.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/GitLabTokenHelper.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"
#include "Quarvex/Utils/UserBranchCommitHelper.hpp"
#include "Quarvex/Utils/dataVisualisation.hpp"
#include "Quarvex/Utils/jsonCreator.hpp"

namespace quarvex {

// An event log that is missing, not JSON, or lacks a key the analysis reads.
class EventLogError : public QuarvexError {
 public:
  using QuarvexError::QuarvexError;
};

class GitLabAnalyser {
 public:
  // Raw project statistics, then chart data.
  using Payloads = std::pair<Json, Json>;
  // The project's lists on the server that no time box changes: asked when first needed, then
  // kept for the command's other boxes.
  struct ServerLists {
    std::optional<Json> members;
    std::optional<std::vector<BranchModel>> branches;
  };
  struct EventLog {
    std::string path;
    Json data;
    // Per cut list (issues, user events, milestones), each element's date as written: read by the
    // first time box, kept for the others.
    std::vector<std::vector<TimeStringParser::WrittenDate>> element_dates;
    std::string project_name;  // the server's, under which the log was found
    ServerLists server;
  };

  GitLabAnalyser();

  // Scopes. Ids are numbers or texts holding the number; `times` is one time-range object for the
  // single project, else a list of them. Lists come per project, or per time box then per project.
  Payloads get_project_statistics(const Json& p_id);
  Payloads get_time_boxed_project_statistics(const Json& p_id, const Json& times);
  // The same, for one of several boxes in a row: the log read by the first is `kept` for the others.
  Payloads get_time_boxed_project_statistics(const Json& p_id, const Json& times, std::optional<EventLog>& kept);
  Payloads get_group_statistics(const Json& g_id);
  Payloads get_individual_project_statistics(const Json& project_infos);
  Payloads get_timeboxed_group_statistics(const Json& g_id, const Json& times);
  Payloads get_timeboxed_individual_projects_statistics(const Json& project_infos, const Json& times);

  // What the group and list commands send: always nested per time box, then per project (a
  // whole-history run is the one time box).
  Payloads group_analysis(const Json& g_id);
  Payloads time_boxed_group_analysis(const Json& g_id, const Json& times);
  Payloads individual_projects_analysis(const Json& project_infos);
  Payloads time_boxed_individual_projects_analysis(const Json& project_infos, const Json& times);

  // One project.
  ProjectStatisticsResultsContainer perform_issue_analysis_for_project(const std::string& p_id);
  ProjectStatisticsResultsContainer perform_time_boxed_issue_analysis_for_project(const std::string& p_id,
                                                                                  const Json& times);
  ProjectStatisticsResultsContainer perform_time_boxed_issue_analysis_for_project(const std::string& p_id,
                                                                                  const Json& times,
                                                                                  std::optional<EventLog>& kept);
  Payloads perform_group_planning_analysis(const std::vector<std::string>& ids);
  Payloads perform_timeboxed_group_planning_analysis_for_project(const std::vector<std::string>& ids,
                                                                 const Json& times);
  Payloads perform_timeboxed_individual_projects_planning_analysis_for_project(const Json& project_infos,
                                                                              const Json& times);

  // The issue explorer's table of one project, read from its event log under the project's current
  // name: {"project_id", "project_name", "rows"} (rows as IssueTable makes them).
  Json issue_table(const std::string& p_id);

  // "AnalysisResults/Event_Logs/json/" + base name + ".json".
  std::string event_log_path(const std::string& project_name, const std::string& p_id) const;
  static Json load_project_data_file(const std::string& path);
  // Keeps the issues updated, and the events and milestones changed, within the box (calendar dates,
  // both bounds inclusive). Changes `data` and returns it.
  static Json& get_data_within_time_box(Json& data, const std::string& from_val, const std::string& to_val);

  ProjectStatisticsResultsContainer run_analysis(const Json& data, const std::string& p_name);
  ProjectStatisticsResultsContainer run_time_timeboxed_analysis(const Json& data, const std::string& p_name,
                                                                const std::string& from_val,
                                                                const std::string& to_val, ServerLists& server);
  // Asks the server's lists it needs.
  ProjectStatisticsResultsContainer collect_statistics_information(
      const Json& data, const std::string& p_name, const Json& issue_statistics, std::int64_t commit_count,
      const Json& commits, std::int64_t merge_requests_total, std::int64_t merge_requests_merged,
      const Json& members, const BranchStatisticsModel& branch_statistics);
  // Takes the server's lists from `server`, asking only those not there yet.
  ProjectStatisticsResultsContainer collect_statistics_information(
      const Json& data, const std::string& p_name, const Json& issue_statistics, std::int64_t commit_count,
      const Json& commits, std::int64_t merge_requests_total, std::int64_t merge_requests_merged,
      const Json& members, const BranchStatisticsModel& branch_statistics, ServerLists& server);

  // Time, assignment and milestones.
  static ProjectTimeStatistic get_time_statistics(const std::string& project_name, const EventLogIssues& issues);
  static TimeAnalysisResults closing_time_analysis(const EventLogIssues& issues);
  static TimeAnalysisResults assignment_time_analysis(const EventLogIssues& issues);
  static TimeAnalysisResults create_time_info_object(const std::vector<double>& durations);
  // The largest non-zero unit only: "3.0 day(s)", "12 second(s)", "~ 1 second".
  static std::string make_time_string(double seconds);
  static AssignmentStatisticsModel assignment_analysis(const EventLogIssues& issues);
  static std::int64_t milestone_assignment_analysis(const EventLogIssues& issues);
  static MilestoneAnalysisModel get_milestone_statistics(const Json& milestones);

  // Participation, user events and branches.
  static IssueParticipationStatictic issue_participation_analysis(const EventLogIssues& issues);
  // Loads the current project's members live.
  IssueUserEventStatisticModel issue_user_event_analysis(const Json& data, const Json& commits);
  static IssueUserEventStatisticModel issue_user_event_analysis(const Json& data, const Json& commits,
                                                                ProjectMembersCollector& members);
  static IssueUserEventStatisticModel issue_user_event_analysis(const Json& events, const EventLogIssues& issues,
                                                                const Json& commits,
                                                                ProjectMembersCollector& members);
  // Loads the current project's branches live.
  std::vector<UserBranchEntry> user_branch_commit_analysis(const Json& events);
  static std::vector<UserBranchEntry> user_branch_commit_analysis(const Json& events,
                                                                  UserBranchCommitHelper& helper);
  // Also sets the branch to analyse according to the selected branch-analysis type.
  static BranchStatisticsModel branch_analysis(const Json& branches);

  // Project-wide and feature figures.
  static GeneralProjectStatistic get_general_project_statistics(
      const std::string& project_name, const EventLogIssues& issues, const Json& issue_statistics,
      const TaskStatistics& task_statistics, std::int64_t issues_with_comments,
      const IssueUserEventStatisticModel& user_event_statistic, const Json& members,
      const BranchStatisticsModel& branch_statistics, const std::vector<UserBranchEntry>& user_branch_commits);
  static ProjectFeatureStatistic get_used_features_statistic(
      const std::string& project_name, const EventLogIssues& issues, std::int64_t merge_requests,
      std::int64_t merge_requests_merged, std::int64_t labels, const TaskStatistics& task_statistics,
      std::int64_t commits, std::int64_t comments);
  static DescriptionInformation description_analysis(const EventLogIssues& issues);
  static NotesInformation comments_analysis(const EventLogIssues& issues);
  static TaskStatistics get_tasks_statistics(const EventLogIssues& issues);

 private:
  // The record's JSON text, parsed back: exactly what the page receives.
  template <class T>
  Json to_payload(const T& record) const {
    return Json::parse(json_creator_.make_json(record));
  }
  EventLog load_event_log(const std::string& p_id, const std::string& project_name) const;
  std::string switch_to_project(const std::string& p_id);
  std::vector<std::string> group_project_ids(const Json& g_id);
  void switch_server(const std::string& url, const std::string& token);
  std::int64_t commits_on_selected_branch(const std::string* from_val, const std::string* to_val);

  std::string event_log_dir_ = "AnalysisResults/Event_Logs/json/";
  ApiConnectionService& api_;
  JsonCreator json_creator_;
  GitLabTokenHelper token_helper_;
  DataVisualiser visualiser_;
  RepoCheckoutHelper& checkout_;
};

}  // namespace quarvex
