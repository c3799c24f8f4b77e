#include "Quarvex/Analysers/GitLabAnalyser.hpp"

#include <array>
#include <filesystem>

#include "Quarvex/Analysers/BranchFigures.hpp"
#include "Quarvex/Analysers/FlowFigures.hpp"
#include "Quarvex/Analysers/FlowHistory.hpp"
#include "Quarvex/Analysers/IssueTable.hpp"
#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/EventLog/EventLogName.hpp"
#include "Quarvex/EventLog/EventLogServer.hpp"
#include "Quarvex/EventLog/EventLogShape.hpp"
#include "Quarvex/EventLog/RecordShape.hpp"
#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"
#include "Quarvex/Platform/MemoryPages.hpp"
#include "Quarvex/Utils/JsonReader.hpp"

namespace quarvex {
namespace {

// Declared before an event log, so that the log is freed first: its many small allocations then go
// back to the system instead of staying with the process.
struct HeapGivenBack {
  HeapGivenBack() = default;
  HeapGivenBack(const HeapGivenBack&) = delete;
  HeapGivenBack& operator=(const HeapGivenBack&) = delete;
  ~HeapGivenBack() { release_free_heap_memory(); }
};

Json read_event_log_file(const std::string& path, const JsonShape& shape) {
  std::optional<Json> data;
  try {
    data = JsonReader::read_file(path, shape);
  } catch (const JsonSyntaxError& e) {
    throw EventLogError("Event log " + path + " is not JSON: " + e.what());
  } catch (const JsonTooDeepError& e) {
    throw EventLogError("Event log " + path + " " + e.what());
  }
  if (!data) throw EventLogError("Cannot read event log " + path);
  return std::move(*data);
}

// A log of another server is no log of the current server's project of the same id.
void check_mined_from(const Json& data, const std::string& path, std::int64_t project_id, const std::string& server) {
  if (const auto other = other_server_of(data, server)) {
    throw EventLogError("Event log " + path + " was mined from " + *other + ", not from the current server " + server +
                        ": mine project " + std::to_string(project_id) + " from this server first");
  }
}

EventLogError unusable_value(const std::string& path, const Json::exception& e) {
  return EventLogError("Event log " + path + " has a missing or unusable value: " + e.what());
}

// The issue list's readers: the log at `path` read through `shape`, checked to hold issues and to
// be the current server's, then handed to `use`; a value that `use` cannot read names the file.
template <class Use>
auto use_issue_log(const std::string& path, const JsonShape& shape, std::int64_t project_id, const std::string& server,
                   Use&& use) {
  const Json data = read_event_log_file(path, shape);
  if (!data.is_object() || !data.contains(log_keys::project::issues)) {
    throw EventLogError("Event log " + path + " holds no issue list \"" + std::string(log_keys::project::issues) +
                        "\"");
  }
  check_mined_from(data, path, project_id, server);
  try {
    return use(data);
  } catch (const Json::exception& e) {
    throw unusable_value(path, e);
  } catch (const TimeFormatError& e) {
    throw EventLogError("Event log " + path + " has an unusable time: " + e.what());
  }
}

void append(GitLabAnalyser::Payloads& lists, GitLabAnalyser::Payloads project) {
  lists.first.push_back(std::move(project.first));
  lists.second.push_back(std::move(project.second));
}

GitLabAnalyser::Payloads empty_lists() { return {Json::array(), Json::array()}; }

// The one time box of a whole-history run.
GitLabAnalyser::Payloads as_one_box(GitLabAnalyser::Payloads lists) {
  return {Json::array({std::move(lists.first)}), Json::array({std::move(lists.second)})};
}

// One empty project list per time box, filled project by project.
GitLabAnalyser::Payloads lists_per_box(std::size_t boxes) {
  auto lists = empty_lists();
  for (std::size_t b = 0; b < boxes; ++b) append(lists, empty_lists());
  return lists;
}

void append_to_box(GitLabAnalyser::Payloads& boxes, std::size_t box, GitLabAnalyser::Payloads project) {
  boxes.first[box].push_back(std::move(project.first));
  boxes.second[box].push_back(std::move(project.second));
}

}  // namespace

GitLabAnalyser::GitLabAnalyser()
    : api_(ApiConnectionService::get_instance()), checkout_(RepoCheckoutHelper::get_instance()) {}

// ---- The event log ----

std::string GitLabAnalyser::event_log_path(const std::string& project_name, std::int64_t project_id) const {
  return event_log_dir_ + event_log_base_name(project_name, std::to_string(project_id)) + ".json";
}

Json GitLabAnalyser::load_project_data_file(const std::string& path) {
  return read_event_log_file(path, event_log_shape());
}

GitLabAnalyser::EventLog GitLabAnalyser::load_event_log(std::int64_t project_id,
                                                        const std::string& project_name) const {
  EventLog log{event_log_path(project_name, project_id), Json(), {}, project_name, {}};
  if (!std::filesystem::is_regular_file(log.path)) {
    throw EventLogError("No event log " + log.path + " for project " + std::to_string(project_id) +
                        ": the project must be mined first, under its current name \"" + project_name + "\"");
  }
  log.data = load_project_data_file(log.path);
  if (!log.data.is_object()) throw EventLogError("Event log " + log.path + " is not a JSON object");
  for (const auto& member : event_log_shape().members) {
    if (!log.data.contains(member.name) && member.name != log_keys::project::gitlab_url) {
      throw EventLogError("Event log " + log.path + " lacks the key \"" + member.name + "\"");
    }
  }
  check_mined_from(log.data, log.path, project_id, api_.gl_home_url());
  return log;
}

// ---- Gathering, then the figures ----

std::string GitLabAnalyser::switch_to_project(std::int64_t project_id) {
  const std::string id = std::to_string(project_id);
  api_.set_project_id(id);
  return api_.get_project_name_of_project_id(id);
}

void GitLabAnalyser::select_branch_to_analyse(const BranchStatisticsModel& branches, RepoCheckoutHelper& checkout) {
  const std::string& type = checkout.get_selected_branch_analysis_type();
  if (type == "most") {
    checkout.set_brach_to_analyse(branches.max_commits_branch());
  } else if (type == "latest") {
    checkout.set_brach_to_analyse(branches.latest_commits_branch());
  } else if (type == "default") {
    checkout.set_brach_to_analyse(branches.default_branch());
  }
}

// The stored branches' figures; they pick the branch whose commits are then asked.
BranchStatisticsModel GitLabAnalyser::branches_of(const Json& data) const {
  auto branches = branch_figures::branch_analysis(data.at(log_keys::project::branch_info));
  select_branch_to_analyse(branches, checkout_);
  return branches;
}

std::int64_t GitLabAnalyser::commits_on_selected_branch(const TimeBox* box) {
  const auto& branch = checkout_.get_selected_branch_name();
  // No branch to count (no branches, or none with commits): nothing to ask.
  if (!branch || branch->empty()) return 0;
  // The stored name ("%23" for '#'); the client asks about the real one.
  if (box) return api_.get_timeboxed_commits_on_branch(*branch, box->from_val, box->to_val);
  return api_.get_commits_on_branch(*branch);
}

// Only issues are matched against the members and branches: without any, neither is asked.
void GitLabAnalyser::ask_server_lists(const Json& issues, ServerLists& server) {
  if (issues.empty()) return;
  if (!server.members) server.members = api_.get_project_members();
  if (!server.branches) server.branches = api_.get_branch_info_of_current_project();
}

GitLabAnalyser::Payloads GitLabAnalyser::payloads_of(const Json& data, const std::string& project_name,
                                                     const BranchStatisticsModel& branches, const AskedFigures& asked,
                                                     ServerLists& server) {
  const Json& issues = data.at(log_keys::project::issues);
  const auto labels = data.at(log_keys::project::number_of_labels).get<std::int64_t>();
  ask_server_lists(issues, server);
  const auto figures = project_figures::project_figures({
      .project_name = project_name,
      .issues = issues,
      .events = data.at(log_keys::project::user_events_statistic),
      .milestones = data.at(log_keys::project::milestone_statistics),
      .labels = labels,
      .members = data.at(log_keys::project::members),
      .issue_statistics = asked.issue_statistics,
      .commit_count = asked.commit_count,
      .commits = asked.commits,
      .merge_requests_total = asked.merge_requests_total,
      .merge_requests_merged = asked.merge_requests_merged,
      .branch_statistics = branches,
      .server_members = server.members ? &*server.members : nullptr,
      .server_branches = server.branches ? &*server.branches : nullptr,
  });
  return {to_payload(figures.raw), to_payload(figures.charts)};
}

GitLabAnalyser::Payloads GitLabAnalyser::get_project_statistics(std::int64_t project_id) {
  const std::string name = switch_to_project(project_id);
  const HeapGivenBack given_back;
  auto log = load_event_log(project_id, name);
  try {
    const Json& data = log.data;
    const auto branches = branches_of(data);
    const std::int64_t commit_count = commits_on_selected_branch(nullptr);
    const AskedFigures stored{data.at(log_keys::project::issue_statistics), commit_count,
                              data.at(log_keys::project::project_commits),
                              data.at(log_keys::project::merge_requests_total).get<std::int64_t>(),
                              data.at(log_keys::project::merge_requests_merged).get<std::int64_t>()};
    return payloads_of(data, name, branches, stored, log.server);
  } catch (const Json::exception& e) {
    throw unusable_value(log.path, e);
  }
}

GitLabAnalyser::Payloads GitLabAnalyser::get_time_boxed_project_statistics(std::int64_t project_id,
                                                                           const TimeBox& box) {
  const HeapGivenBack given_back;
  std::optional<EventLog> log;
  return get_time_boxed_project_statistics(project_id, box, log);
}

GitLabAnalyser::Payloads GitLabAnalyser::get_time_boxed_project_statistics(std::int64_t project_id, const TimeBox& box,
                                                                           std::optional<EventLog>& kept) {
  if (kept) {
    api_.set_project_id(std::to_string(project_id));
  } else {
    kept = load_event_log(project_id, switch_to_project(project_id));
  }
  try {
    const TimeBoxView view(kept->data, kept->element_dates, box.from_val, box.to_val);
    const auto branches = branches_of(view.data());
    const std::int64_t commit_count = commits_on_selected_branch(&box);
    const Json issue_statistics = api_.get_current_project_issue_timeboxed_statistics(box.from_val, box.to_val);
    const Json commits = api_.get_timeboxed_current_project_commits(box.from_val, box.to_val);
    const auto merge_requests = api_.get_number_of_current_project_timeboxed_merge_requests(box.from_val, box.to_val);
    const auto merged = api_.get_number_of_current_project_timeboxed_merged_merge_requests(box.from_val, box.to_val);
    const AskedFigures asked{issue_statistics, commit_count, commits, merge_requests, merged};
    return payloads_of(view.data(), kept->project_name, branches, asked, kept->server);
  } catch (const Json::exception& e) {
    throw unusable_value(kept->path, e);
  }
}

// ---- The issue explorer ----

GitLabAnalyser::MinedProject GitLabAnalyser::find_mined_project(std::int64_t project_id, const std::string& then) {
  const std::string id = std::to_string(project_id);
  api_.set_project_id(id);
  const Json project = api_.get_content_json(api_.base_project_url());
  if (!project.is_object() || !project.contains("name") || !project["name"].is_string()) {
    throw GitLabError("The server's answer about project " + id + " names no project");
  }
  MinedProject mined{project["name"].get<std::string>(), "", {api_.gl_home_url(), std::nullopt}};
  if (const auto path = project.find("path_with_namespace"); path != project.end() && path->is_string()) {
    mined.addresses.project_path = path->get<std::string>();
  }
  mined.log_path = event_log_path(mined.name, project_id);
  if (!std::filesystem::is_regular_file(mined.log_path)) {
    throw EventLogError("Project \"" + mined.name + "\" (id " + id + ") has not been mined yet: mine it first, then " +
                        then + " (no event log " + mined.log_path + ")");
  }
  return mined;
}

Json GitLabAnalyser::issue_table(std::int64_t project_id) {
  const MinedProject mined = find_mined_project(project_id, "open its issues");
  const HeapGivenBack given_back;
  return use_issue_log(mined.log_path, IssueTable::event_log_shape(), project_id, api_.gl_home_url(),
                       [&](const Json& data) -> Json {
                         return {{"project_id", project_id},
                                 {"project_name", mined.name},
                                 {"rows", IssueTable::rows(data, mined.addresses)}};
                       });
}

Json GitLabAnalyser::shaped_event_log(std::int64_t project_id, const JsonShape& shape, const std::string& then) {
  const MinedProject mined = find_mined_project(project_id, then);
  Json data = read_event_log_file(mined.log_path, shape);
  if (!data.is_object()) throw EventLogError("Event log " + mined.log_path + " is not a JSON object");
  check_mined_from(data, mined.log_path, project_id, api_.gl_home_url());
  return {{"project_name", mined.name}, {"event_log", std::move(data)}};
}

// ---- How work flows ----

Json GitLabAnalyser::flow_analysis(std::int64_t project_id, const FlowWorkflow& workflow,
                                   const std::vector<TimeBox>& boxes) {
  const MinedProject mined = find_mined_project(project_id, "analyse how its work flows");
  const HeapGivenBack given_back;
  const FlowLog log =
      use_issue_log(mined.log_path, flow_history::event_log_shape(), project_id, api_.gl_home_url(), [&](const Json& data) {
        return flow_history::gather(data, [&](const Json& info) { return IssueTable::web_url(info, mined.addresses); });
      });
  const std::vector<std::string> stages = flow_figures::stage_labels(log, workflow);
  Json periods = Json::array();
  if (boxes.empty()) periods.push_back(flow_figures::period_figures(log, stages, std::nullopt));
  for (const TimeBox& box : boxes) {
    const flow_figures::FlowPeriod period{flow_history::day_of_written_date(box.from_val),
                                          flow_history::day_of_written_date(box.to_val)};
    periods.push_back(flow_figures::period_figures(log, stages, period));
  }
  Json stage_names = Json::array({flow_figures::kOpenStage});
  for (const std::string& stage : stages) stage_names.push_back(stage);
  stage_names.push_back(flow_figures::kClosedStage);
  return {{"project_id", project_id},
          {"project_name", mined.name},
          {"stages", std::move(stage_names)},
          {"families", flow_figures::scoped_label_families(log)},
          {"periods", std::move(periods)}};
}

Json GitLabAnalyser::group_flow_analysis(std::int64_t group_id, const FlowWorkflow& workflow,
                                         const std::vector<TimeBox>& boxes) {
  return each_of_group(group_id, [&](std::int64_t id) { return flow_analysis(id, workflow, boxes); });
}

Json GitLabAnalyser::individual_projects_flow_analysis(const std::vector<ProjectRef>& projects,
                                                       const FlowWorkflow& workflow,
                                                       const std::vector<TimeBox>& boxes) {
  return each_listed(projects, [&](std::int64_t id) { return flow_analysis(id, workflow, boxes); });
}

// ---- Milestones, for one time box each ----

namespace {
constexpr std::array kMilestoneKeys{record_key<GlMilestoneInfo>(log_keys::milestone::title),
                                    record_key<GlMilestoneInfo>(log_keys::milestone::start_date),
                                    record_key<GlMilestoneInfo>(log_keys::milestone::due_date)};

const JsonShape& milestone_log_shape() {
  static const JsonShape shape = record_shape<GlProjectInfos>({
      {log_keys::project::milestone_statistics, record_shape<GlMilestoneInfo>(kMilestoneKeys)},
      {log_keys::project::gitlab_url},
  });
  return shape;
}
}  // namespace

Json GitLabAnalyser::milestones(std::int64_t project_id) {
  const MinedProject mined = find_mined_project(project_id, "take its milestones");
  const Json data = read_event_log_file(mined.log_path, milestone_log_shape());
  check_mined_from(data, mined.log_path, project_id, api_.gl_home_url());
  const auto stored = data.find(log_keys::project::milestone_statistics);
  if (stored == data.end() || !stored->is_array()) {
    throw EventLogError("Event log " + mined.log_path + " holds no milestone list \"" +
                        std::string(log_keys::project::milestone_statistics) + "\"");
  }
  Json list = Json::array();
  for (const Json& milestone : *stored) {
    Json kept = Json::object();
    for (std::string_view key : kMilestoneKeys) {
      const auto value = milestone.is_object() ? milestone.find(key) : milestone.end();
      kept[std::string(key)] = milestone.is_object() && value != milestone.end() ? *value : Json();
    }
    list.push_back(std::move(kept));
  }
  return {{"project_id", project_id}, {"project_name", mined.name}, {"milestones", std::move(list)}};
}

Json GitLabAnalyser::group_milestones(std::int64_t group_id) {
  return each_of_group(group_id, [&](std::int64_t id) { return milestones(id); });
}

Json GitLabAnalyser::individual_projects_milestones(const std::vector<ProjectRef>& projects) {
  return each_listed(projects, [&](std::int64_t id) { return milestones(id); });
}

// ---- A course at a glance ----

CourseTeam GitLabAnalyser::course_team(std::int64_t project_id) {
  const MinedProject mined = find_mined_project(project_id, "analyse the course");
  const HeapGivenBack given_back;
  return use_issue_log(mined.log_path, course_history::event_log_shape(), project_id, api_.gl_home_url(),
                       [&](const Json& data) {
                         return course_history::gather(data, project_id, mined.name, [&](const Json& info) {
                           return IssueTable::web_url(info, mined.addresses);
                         });
                       });
}

std::vector<CourseTeam> GitLabAnalyser::group_course_teams(std::int64_t group_id) {
  std::vector<CourseTeam> teams;
  for (std::int64_t id : api_.get_all_project_ids_of_group(std::to_string(group_id), true)) {
    teams.push_back(course_team(id));
  }
  return teams;
}

std::vector<CourseTeam> GitLabAnalyser::individual_projects_course_teams(const std::vector<ProjectRef>& projects) {
  std::vector<CourseTeam> teams;
  for (const auto& project : with_tokens(projects)) {
    switch_server(project);
    teams.push_back(course_team(project.project.id));
  }
  return teams;
}

// ---- Scopes ----

namespace {
std::vector<std::int64_t> ids_of(const std::vector<ProjectRef>& projects) {
  std::vector<std::int64_t> ids;
  for (const auto& project : projects) ids.push_back(project.id);
  return ids;
}
}  // namespace

// Checked whole before the first project is analysed.
std::vector<GitLabAnalyser::ProjectOnServer> GitLabAnalyser::with_tokens(
    const std::vector<ProjectRef>& projects) const {
  std::vector<ProjectOnServer> found;
  for (const auto& project : projects) found.push_back({project, token_helper_.get_token_for_url(project.url)});
  return found;
}

Json GitLabAnalyser::each_of_group(std::int64_t group_id, const std::function<Json(std::int64_t)>& of) {
  Json each = Json::array();
  for (std::int64_t id : api_.get_all_project_ids_of_group(std::to_string(group_id))) each.push_back(of(id));
  return each;
}

Json GitLabAnalyser::each_listed(const std::vector<ProjectRef>& projects, const std::function<Json(std::int64_t)>& of) {
  Json each = Json::array();
  for (const auto& project : with_tokens(projects)) {
    switch_server(project);
    each.push_back(of(project.project.id));
  }
  return each;
}

void GitLabAnalyser::switch_server(const ProjectOnServer& project) {
  api_.set_gitlab_url(project.project.url);
  api_.set_token(project.token);
}

GitLabAnalyser::Payloads GitLabAnalyser::group_analysis(std::int64_t group_id) {
  auto lists = empty_lists();
  last_project_ids_ = api_.get_all_project_ids_of_group(std::to_string(group_id));
  for (std::int64_t id : last_project_ids_) {
    append(lists, get_project_statistics(id));
  }
  return as_one_box(std::move(lists));
}

GitLabAnalyser::Payloads GitLabAnalyser::time_boxed_group_analysis(std::int64_t group_id,
                                                                   const std::vector<TimeBox>& boxes) {
  auto lists = lists_per_box(boxes.size());
  last_project_ids_ = api_.get_all_project_ids_of_group(std::to_string(group_id));
  // Project by project, so each event log is read once and only one is held at a time.
  for (std::int64_t id : last_project_ids_) {
    const HeapGivenBack given_back;
    std::optional<EventLog> log;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      append_to_box(lists, b, get_time_boxed_project_statistics(id, boxes[b], log));
    }
  }
  return lists;
}

GitLabAnalyser::Payloads GitLabAnalyser::individual_projects_analysis(const std::vector<ProjectRef>& projects) {
  auto lists = empty_lists();
  last_project_ids_ = ids_of(projects);
  for (const auto& project : with_tokens(projects)) {
    switch_server(project);
    append(lists, get_project_statistics(project.project.id));
  }
  return as_one_box(std::move(lists));
}

GitLabAnalyser::Payloads GitLabAnalyser::time_boxed_individual_projects_analysis(
    const std::vector<ProjectRef>& projects, const std::vector<TimeBox>& boxes) {
  const auto found = with_tokens(projects);
  auto lists = lists_per_box(boxes.size());
  last_project_ids_ = ids_of(projects);
  if (boxes.empty()) return lists;
  for (const auto& project : found) {
    switch_server(project);
    const HeapGivenBack given_back;
    std::optional<EventLog> log;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      append_to_box(lists, b, get_time_boxed_project_statistics(project.project.id, boxes[b], log));
    }
  }
  return lists;
}

}  // namespace quarvex
