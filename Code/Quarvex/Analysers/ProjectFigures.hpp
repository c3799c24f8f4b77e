#pragma once
// One project's statistics (of its whole history or of one time box) from values gathered
// beforehand: the stored lists of its event log and what the server said.
#include <cstdint>
#include <string>
#include <vector>

#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "Quarvex/Models/AnalysisModels/AllGeneralProjectInformation.hpp"
#include "Quarvex/Models/AnalysisModels/AllProjectInformationVisual.hpp"
#include "Quarvex/Models/AnalysisModels/BranchStatisticsModel.hpp"
#include "Quarvex/Models/AnalysisModels/GeneralProjectStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/IssueUserEventStatisticModel.hpp"
#include "Quarvex/Models/AnalysisModels/TaskStatisitcs.hpp"
#include "Quarvex/Models/AnalysisModels/UserBranchEntry.hpp"
#include "Quarvex/Models/GitLabModels/BranchModel.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::project_figures {

struct Inputs {
  std::string project_name;
  const Json& issues;      // the stored "_issues"
  const Json& events;      // the stored "_user_events_statistic"
  const Json& milestones;  // the stored "_milestone_statistics"
  std::int64_t labels;
  const Json& members;  // shown as they stand
  const Json& issue_statistics;
  std::int64_t commit_count;  // on the branch to analyse
  const Json& commits;
  std::int64_t merge_requests_total;
  std::int64_t merge_requests_merged;
  BranchStatisticsModel branch_statistics;
  // The server's member and branch lists; read only when there are issues, and then not null.
  const Json* server_members;
  const std::vector<BranchModel>* server_branches;
};

struct Figures {
  AllGeneralProjectInformation raw;
  AllProjectInformationVisual charts;
};

// Without issues only the name and the stored milestones show, over empty charts.
Figures project_figures(const Inputs& inputs);

GeneralProjectStatistic get_general_project_statistics(
    const std::string& project_name, const EventLogIssues& issues, const Json& issue_statistics,
    const TaskStatistics& task_statistics, std::int64_t issues_with_comments,
    const IssueUserEventStatisticModel& user_event_statistic, const Json& members,
    const BranchStatisticsModel& branch_statistics, const std::vector<UserBranchEntry>& user_branch_commits);

}  // namespace quarvex::project_figures
