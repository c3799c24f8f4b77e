#pragma once
// Analyses mined projects: reads a project's event log, cuts it to each time box asked for, asks the
// server what the log does not hold, and only then hands the plain values to the figures
// (ProjectFigures), whose records it sends as the page's payloads. Arguments come checked by the
// command registry's readers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Analysers/CourseHistory.hpp"
#include "Quarvex/Analysers/IssueTable.hpp"
#include "Quarvex/Analysers/ProjectFigures.hpp"
#include "Quarvex/Analysers/TimeBoxCut.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/EventLog/jsonCreator.hpp"
#include "Quarvex/Models/AnalysisModels/BranchStatisticsModel.hpp"
#include "Quarvex/Models/GitLabModels/BranchModel.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/GitLabTokenHelper.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"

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
    ElementDates element_dates;  // read by the first time box, kept for the others
    std::string project_name;    // the server's, under which the log was found
    ServerLists server;
  };

  GitLabAnalyser();

  // One project, its whole history or one time box.
  Payloads get_project_statistics(std::int64_t project_id);
  Payloads get_time_boxed_project_statistics(std::int64_t project_id, const TimeBox& box);
  // The same, for one of several boxes in a row: the log read by the first is `kept` for the others.
  Payloads get_time_boxed_project_statistics(std::int64_t project_id, const TimeBox& box,
                                             std::optional<EventLog>& kept);

  // What the group and list commands send: always nested per time box, then per project (a
  // whole-history run is the one time box). Project lists look up every server's token first.
  Payloads group_analysis(std::int64_t group_id);
  Payloads time_boxed_group_analysis(std::int64_t group_id, const std::vector<TimeBox>& boxes);
  Payloads individual_projects_analysis(const std::vector<ProjectRef>& projects);
  Payloads time_boxed_individual_projects_analysis(const std::vector<ProjectRef>& projects,
                                                   const std::vector<TimeBox>& boxes);

  // The projects of the last group or list command, in its payloads' order.
  const std::vector<std::int64_t>& last_project_ids() const { return last_project_ids_; }

  // The issue explorer's table of one project, read from its event log under the project's current
  // name: {"project_id", "project_name", "rows"} (rows as IssueTable makes them).
  Json issue_table(std::int64_t project_id);

  // The project's event log as `shape` keeps it, under the project's current name:
  // {"project_name", "event_log"}; for the people of a project.
  Json shaped_event_log(std::int64_t project_id, const JsonShape& shape, const std::string& then);

  // How work flowed, per project and period (`boxes` empty: the whole history):
  // {"project_id", "project_name", "stages", "families", "periods": [FlowFigures' figures]}.
  Json flow_analysis(std::int64_t project_id, const FlowWorkflow& workflow, const std::vector<TimeBox>& boxes);
  // The same for every project of a group, or of a list on several servers, in a list.
  Json group_flow_analysis(std::int64_t group_id, const FlowWorkflow& workflow, const std::vector<TimeBox>& boxes);
  Json individual_projects_flow_analysis(const std::vector<ProjectRef>& projects, const FlowWorkflow& workflow,
                                         const std::vector<TimeBox>& boxes);

  // What the course table reads of each team's event log: one project, every project of a group
  // and its subgroups, or a list on several servers.
  CourseTeam course_team(std::int64_t project_id);
  std::vector<CourseTeam> group_course_teams(std::int64_t group_id);
  std::vector<CourseTeam> individual_projects_course_teams(const std::vector<ProjectRef>& projects);
  // The milestones of mined projects as their event logs hold them, one entry per project:
  // {"project_id", "project_name", "milestones": [{"_title", "_start_date", "_due_date"}]}.
  Json milestones(std::int64_t project_id);
  Json group_milestones(std::int64_t group_id);
  Json individual_projects_milestones(const std::vector<ProjectRef>& projects);

  // "AnalysisResults/Event_Logs/json/" + base name + ".json".
  std::string event_log_path(const std::string& project_name, std::int64_t project_id) const;
  static Json load_project_data_file(const std::string& path);
  // The branch whose commits are counted (and which is checked out), by the chosen branch-analysis
  // type: "most", "latest" or "default"; another type leaves the earlier choice.
  static void select_branch_to_analyse(const BranchStatisticsModel& branches, RepoCheckoutHelper& checkout);

 private:
  // What the server (or, for the whole history, the log) tells beside the stored lists.
  struct AskedFigures {
    const Json& issue_statistics;
    std::int64_t commit_count;
    const Json& commits;
    std::int64_t merge_requests_total;
    std::int64_t merge_requests_merged;
  };
  // A project's event log on disk, under the project's current name on the current server.
  struct MinedProject {
    std::string name;
    std::string log_path;
    IssueAddresses addresses;
  };
  // Throws EventLogError when there is none, its message ending in what to do `then`.
  MinedProject find_mined_project(std::int64_t project_id, const std::string& then);
  struct ProjectOnServer {
    ProjectRef project;
    std::string token;
  };

  // The record's JSON text, parsed back: exactly what the page receives.
  template <class T>
  Json to_payload(const T& record) const {
    return Json::parse(json_creator_.make_json(record));
  }
  Payloads payloads_of(const Json& data, const std::string& project_name, const BranchStatisticsModel& branches,
                       const AskedFigures& asked, ServerLists& server);
  void ask_server_lists(const Json& issues, ServerLists& server);
  BranchStatisticsModel branches_of(const Json& data) const;
  std::int64_t commits_on_selected_branch(const TimeBox* box);
  EventLog load_event_log(std::int64_t project_id, const std::string& project_name) const;
  std::string switch_to_project(std::int64_t project_id);
  std::vector<ProjectOnServer> with_tokens(const std::vector<ProjectRef>& projects) const;
  // `of` for each project of the group, or of the list (each on its server), in a list.
  Json each_of_group(std::int64_t group_id, const std::function<Json(std::int64_t)>& of);
  Json each_listed(const std::vector<ProjectRef>& projects, const std::function<Json(std::int64_t)>& of);
  void switch_server(const ProjectOnServer& project);

  std::string event_log_dir_ = "AnalysisResults/Event_Logs/json/";
  std::vector<std::int64_t> last_project_ids_;
  ApiConnectionService& api_;
  JsonCreator json_creator_;
  GitLabTokenHelper token_helper_;
  RepoCheckoutHelper& checkout_;
};

}  // namespace quarvex
