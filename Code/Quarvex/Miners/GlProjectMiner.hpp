#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/EventLog/jsonCreator.hpp"
#include "Quarvex/EventLog/ocelCreator.hpp"
#include "Quarvex/EventLog/xesCreator.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueCollector.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueLabelEventCollector.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueResourceEventCollector.hpp"
#include "Quarvex/Miners/StoredIssues.hpp"
#include "Quarvex/Models/AnalysisModels/ActivityRow.hpp"
#include "Quarvex/Models/GitLabModels/GlIssue.hpp"
#include "Quarvex/Models/GitLabModels/GlLabelModel.hpp"
#include "Quarvex/Models/GitLabModels/GlMilestoneInfo.hpp"
#include "Quarvex/Models/GitLabModels/GlUserEvent.hpp"
#include "Quarvex/Utils/GitLabTokenHelper.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// The issue pass of one project: the issue records, and the CSV lines of each issue.
struct IssueInformation {
  std::vector<GlIssue> json_data;
  std::vector<std::string> csv_data;
  std::size_t skipped = 0;  // listed, but gone (404) when asked for
};

// Mines whole projects into their four event-log files (JSON, CSV, XES and OCEL). Everything of a
// project is collected before the first file is written, and the files are replaced together:
// a failure leaves that project's earlier files untouched, and a run cut off between the renames
// is completed by the next start. The per-issue requests run on QUARVEX_CONNECTIONS connections
// (default 4, 1 to 16); results are put together in issue order, so the files do not depend on
// that number. When the project has an event log from the same server, only issues that are new
// or whose updated_at changed are asked for; the others are taken from that log (unless full
// mining is on). An issue moved or deleted between the listing and its requests (404) is left
// out, and a project whose issue tracker is off is mined without issues. The project's labels
// are asked for once per project: the notes of every issue read the same list.
class GlProjectMiner {
 public:
  // Builds the CSV writer before the JSON writer (the first creates the folders the second
  // needs), then the XES and OCEL writers.
  // Full mining starts on when QUARVEX_FULL_MINING is 1.
  GlProjectMiner();

  // Mines the project with this id (decimal text) on the client's current server.
  void collect_all_project_information(const std::string& project_id);
  // Every issue of the current project, each asked for anew (those gone meanwhile left out).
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

  // On: every issue is asked for again, whatever the stored event log holds.
  void set_full_mining(bool on) { full_mining_ = on; }
  bool full_mining() const { return full_mining_; }

 private:
  // The listed issues, each asked for or, when unchanged, taken from `stored`.
  // `labels` is the project's label list as GitLab sent it.
  IssueInformation collect_issue_information(std::vector<ApiConnectionService::ListedIssue> listing,
                                             StoredIssues* stored, const Json& labels);
  // `listed_object` is the issue's dumped listing object. Absent when the issue is gone: one of
  // its requests answered 404.
  std::optional<IssueEntry> fetch_issue(std::int64_t iid, std::string listed_object,
                                        const std::vector<GlLabelModel>& labels);
  // The listed issues, or absent when the project's issue tracker is switched off.
  std::optional<std::vector<ApiConnectionService::ListedIssue>> issue_listing();
  // Runs `ask`; true when it was refused (403) because the project's issue tracker is off: the
  // project itself still answers. A 403 that is the token's (the project refuses too) goes on.
  bool refused_by_tracker(const std::function<void()>& ask);
  // The stored issues of the project (its name is asked for first and kept in `project_name`),
  // when re-mining can use them.
  std::optional<StoredIssues> stored_issues(const std::string& project_id, std::optional<std::string>& project_name);
  // AnalysisResults/Event_Logs, where a project's files are replaced together.
  std::filesystem::path event_logs_folder() const;

  ApiConnectionService& apiService;
  IssueCollector issue_collector;
  IssueLabelEventCollector issue_label_events_collector;
  IssueResourceEventCollector issue_resource_events_collector;
  CsvCreator csv_creator;
  JsonCreator json_creator;
  XesCreator xes_creator;
  OcelCreator ocel_creator;
  GitLabTokenHelper token_helper;
  bool full_mining_ = false;
};

// QUARVEX_CONNECTIONS: 4 when unset or not a number, else brought into 1 to 16.
int mining_connections_from_environment();

}  // namespace quarvex
