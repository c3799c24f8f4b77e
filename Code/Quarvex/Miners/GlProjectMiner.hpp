#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueCollector.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueLabelEventCollector.hpp"
#include "Quarvex/Models/AnalysisModels/ActivityRow.hpp"
#include "Quarvex/Models/GitLabModels/GlIssue.hpp"
#include "Quarvex/Models/GitLabModels/GlMilestoneInfo.hpp"
#include "Quarvex/Models/GitLabModels/GlUserEvent.hpp"
#include "Quarvex/Utils/GitLabTokenHelper.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/csvCreator.hpp"
#include "Quarvex/Utils/jsonCreator.hpp"

namespace quarvex {

// The issue pass of one project: the issue records, and three row groups per issue (general
// information, notes, label events).
struct IssueInformation {
  std::vector<GlIssue> json_data;
  std::vector<std::vector<ActivityRow>> csv_data;
};

// Mines whole projects into their two event-log files. Everything of a project is collected
// before the first file is written, and the files are replaced together: a failure leaves that
// project's earlier files untouched, and a run cut off between the renames is completed by the
// next start.
class GlProjectMiner {
 public:
  // Builds the CSV writer before the JSON writer: the first creates the folders the second needs.
  GlProjectMiner();

  // Mines the project with this id (decimal text) on the client's current server.
  void collect_all_project_information(const std::string& project_id);
  IssueInformation collect_all_issue_information();
  std::vector<GlMilestoneInfo> collect_milestone_info();
  std::vector<GlUserEvent> collect_user_event_infos();
  // Mines each {"url", "projectId"} entry in order, switching server and token per entry; the
  // client stays on the last one.
  void collect_all_individual_project_infos(const Json& project_infos);
  // Prints "Start mining project: " + id, then mines it: the per-project step of every command.
  void mine_project(const std::string& project_id);
  // Mines every project of the group on the current server, in the server's order.
  void mine_group(const std::string& group_id);

 private:
  // AnalysisResults/Event_Logs, where a project's files are replaced together.
  std::filesystem::path event_logs_folder() const;

  ApiConnectionService& apiService;
  IssueCollector issue_collector;
  IssueLabelEventCollector issue_label_events_collector;
  CsvCreator csv_creator;
  JsonCreator json_creator;
  GitLabTokenHelper token_helper;
};

}  // namespace quarvex
