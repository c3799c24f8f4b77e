#include "Quarvex/ConnectionServices/UiCommandsReceiver.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "Quarvex/Analysers/ChangeAnalyser.hpp"
#include "Quarvex/Analysers/CourseFigures.hpp"
#include "Quarvex/Analysers/GitHistory.hpp"
#include "Quarvex/Analysers/FlowTidyRows.hpp"
#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "Quarvex/Analysers/RepoAnalyser.hpp"
#include "Quarvex/Analysers/TidyResults.hpp"
#include "Quarvex/Analysers/UserAnalyser.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/ConnectionServices/PeopleCommands.hpp"
#include "Quarvex/EventLog/EventLogCatalogue.hpp"
#include "Quarvex/EventLog/PseudonymisedCopy.hpp"
#include "Quarvex/EventLog/Pseudonyms.hpp"
#include "Quarvex/EventLog/jsonCreator.hpp"
#include "Quarvex/Miners/GitQuarvex.hpp"
#include "Quarvex/Miners/GlProjectMiner.hpp"
#include "Quarvex/Miners/WikiMiner.hpp"
#include "Quarvex/Platform/BackgroundProgram.hpp"
#include "Quarvex/Platform/GitCommand.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/SecretKey.hpp"
#include "Quarvex/SampleServer/DemoMode.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/CloneOrigin.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/GitLabTokenHelper.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"
#include "Quarvex/Utils/repoPathHandler.hpp"

namespace quarvex {
namespace {

// The services, in start-up order; they live until the process ends.
struct Services {
  std::unique_ptr<GlProjectMiner> gl_project_miner;  // first: it creates AnalysisResults
  std::unique_ptr<GitLabAnalyser> gl_analyser;
  ApiConnectionService* apiService = nullptr;
  std::unique_ptr<GitQuarvex> gitQuarvex;
  std::unique_ptr<RepoAnalyser> repoAnalyser;
  std::unique_ptr<ChangeAnalyser> changeAnalyser;
  std::unique_ptr<UserAnalyser> userAnalyser;
  std::unique_ptr<WikiMiner> wikiMiner;
  RepoPathHandler* path_handler = nullptr;
  RepoCheckoutHelper* repoCheckoutHelper = nullptr;
  std::unique_ptr<UICommandsReceiver> receiver;
  bool connected = false;  // the last setupApi found a token for its server
  // Whether the git folder of the last single-project analysis is the project's clone.
  std::string compared_git_folder;
  std::optional<bool> git_folder_is_clone;
  std::optional<DemoState> demo;
  // The last analysis as tidy rows, and the people its payloads name beside its event logs.
  std::optional<std::vector<tidy::Row>> last_tidy;
  Json last_people = Json::array();
  bool pseudonyms = false;  // people shown and downloaded as pseudonyms
  std::optional<std::filesystem::path> page_folder;
};

Services& services() {
  static Services instance;
  return instance;
}

ApiConnectionService& api() { return ApiConnectionService::get_instance(); }

// --- pseudonyms and the tidy table ---

// Beside token_info.json, in a folder only the user can open.
std::filesystem::path pseudonym_key_file() {
  return GitLabTokenHelper().working_directory() / ".quarvex" / "pseudonym.key";
}

struct AnalysedProject {
  std::int64_t id;
  std::string name;
};

// The people of the projects' event logs (which map names to usernames) and of `payloads`.
Pseudonyms people_of(const std::vector<AnalysedProject>& projects, const Json& payloads) {
  Pseudonyms names(read_or_make_secret_key(pseudonym_key_file()));
  for (const AnalysedProject& project : projects) {
    const std::string path = services().gl_analyser->event_log_path(project.name, project.id);
    if (std::filesystem::is_regular_file(path)) names.learn_people(GitLabAnalyser::load_project_data_file(path));
  }
  names.learn_people(payloads);
  return names;
}

std::vector<AnalysedProject> projects_of(const std::vector<tidy::Row>& rows) {
  std::vector<AnalysedProject> projects;
  for (const tidy::Row& row : rows) {
    if (!row.project_id) continue;
    const bool seen = std::any_of(projects.begin(), projects.end(), [&](const AnalysedProject& p) {
      return p.id == *row.project_id && p.name == row.project;
    });
    if (!seen) projects.push_back({*row.project_id, row.project});
  }
  return projects;
}

// Kept for get_tidy_results and export_results; the people for their pseudonyms are read then.
void keep_tidy(std::vector<tidy::Row> rows, const Json& people) {
  services().last_tidy = std::move(rows);
  services().last_people = people;
}

// What leaves for the page: with pseudonyms on, every person of the payloads is their pseudonym.
Json shown(const std::vector<tidy::Row>& rows, Json payloads) {
  if (!services().pseudonyms) return payloads;
  return people_of(projects_of(rows), payloads).json(payloads);
}

const std::vector<tidy::Row>& last_tidy_rows() {
  if (!services().last_tidy) throw QuarvexError("No analysis has run yet: run one, then take its tidy table");
  return *services().last_tidy;
}

std::string last_tidy_csv() {
  const std::vector<tidy::Row>& rows = last_tidy_rows();
  if (!services().pseudonyms) return tidy::csv(rows);
  const Pseudonyms names = people_of(projects_of(rows), services().last_people);
  return tidy::csv(rows, &names);
}

void get_tidy_results(const Json&, CallbackSink& callbacks) {
  const std::string csv = last_tidy_csv();
  callbacks.callback(
      "callbackTidyResults",
      Json::array({{{"csv", csv}, {"rows", last_tidy_rows().size()}, {"pseudonyms", services().pseudonyms}}}));
}

void export_results(const Json& args, CallbackSink& callbacks) {
  const std::string path = text_argument(args[0], "the file");
  if (path.empty()) throw CommandError("path must name a file, got \"\"");
  write_file_atomically(path, last_tidy_csv());
  callbacks.callback("callbackExport", Json::array({path}));
}

// true or false switches pseudonyms on or off; null only asks.
void set_pseudonyms(const Json& args, CallbackSink& callbacks) {
  if (!args[0].is_boolean() && !args[0].is_null()) {
    throw CommandError("on must be true, false or null, got " + args[0].dump());
  }
  if (args[0].is_boolean()) services().pseudonyms = args[0].get<bool>();
  if (services().pseudonyms) read_or_make_secret_key(pseudonym_key_file());  // a key problem shows now
  callbacks.callback("callbackPseudonyms", Json::array({services().pseudonyms}));
}

void export_pseudonymised(const Json& args, CallbackSink& callbacks) {
  const std::string folder = text_argument(args[0], "the folder");
  if (folder.empty()) throw CommandError("folder must name a folder, got \"\"");
  const std::filesystem::path event_logs = JsonCreator().path_dir().parent_path();
  const auto files = write_pseudonymised_copy(event_logs, folder, read_or_make_secret_key(pseudonym_key_file()));
  Json names = Json::array();
  for (const auto& file : files) names.push_back(file.string());
  progress().line("Pseudonymised copies written: " + std::to_string(files.size()));
  callbacks.callback("callbackExportPseudonymised", Json::array({{{"folder", folder}, {"files", names}}}));
}

// What the running command does, as the stop line names it.
void doing(const std::string& what) { stop_signal().describe(what); }

// A command that told nothing of itself runs under its registered name.
std::string what_runs(const std::string& told) {
  return told.find(' ') == std::string::npos ? "the running command" : told;
}

// Beside the queue: it only asks the running command to stop at its next request or program run.
void cancel(const Json&, CallbackSink& callbacks) {
  std::optional<std::string> stopping = stop_signal().request();
  progress().line(stopping ? "Stopping " + what_runs(*stopping) + " at its next request or program run"
                           : "Nothing is running: there is nothing to stop");
  callbacks.callback("callbackCancel", Json::array({stopping ? Json(*stopping) : Json(nullptr)}));
}

// Beside the queue, so that a page reloaded during a long command learns of it at once (started:
// milliseconds since 1970, UTC); null when nothing runs.
void get_running(const Json&, CallbackSink& callbacks) {
  Json running = nullptr;
  if (auto command = stop_signal().running()) {
    auto started = std::chrono::duration_cast<std::chrono::milliseconds>(command->started.time_since_epoch());
    running = {{"name", command->name}, {"started", started.count()}, {"stopping", command->stopping}};
  }
  callbacks.callback("callbackRunning", Json::array({running}));
}

// --- connection commands ---

void setupApi(const Json& args, CallbackSink&) {
  std::string url = text_argument(args[0], "the server address");
  std::string analysis_type = text_argument(args[1], "the branch analysis");
  services().connected = false;
  api().set_gitlab_url(url);  // a missing token fails here, before the type is stored
  RepoCheckoutHelper::get_instance().set_branch_analysis_type(analysis_type);
  services().connected = true;
}

// What the program holds now, so that a reloaded page shows it instead of its own defaults.
void get_state(const Json&, CallbackSink& callbacks) {
  const RepoPathHandler& paths = RepoPathHandler::get_instance();
  auto folder = [](const std::optional<std::string>& path) { return is_selected(path) ? *path : std::string(); };
  std::string git_folder = folder(paths.get_git_path());
  const Services& s = services();
  std::optional<bool> clone;
  if (!git_folder.empty() && git_folder == s.compared_git_folder) clone = s.git_folder_is_clone;
  Json state = {{"server", api().gl_home_url()},
                {"branchAnalysis", RepoCheckoutHelper::get_instance().get_selected_branch_analysis_type()},
                {"connected", s.connected},
                {"gitFolder", git_folder},
                {"wikiFolder", folder(paths.get_wiki_path())},
                {"gitFolderIsProjectClone", clone},
                {"demo", s.demo.has_value()},
                {"sampleServer", s.demo ? s.demo->server_url : std::string()},
                {"tokenFile", std::filesystem::exists(kTokenFileName)}};
  callbacks.callback("callbackState", Json::array({state}));
}

// Another Quarvex, in demo mode beside this one's folder; the page moves over to its address.
void start_sample_server(const Json&, CallbackSink& callbacks) {
  if (services().demo) throw QuarvexError("This Quarvex already serves the sample data.");
  std::string address = start_demo_program(running_executable(), std::filesystem::current_path(),
                                           services().page_folder, std::chrono::seconds(60));
  callbacks.callback("callbackSampleServer", Json::array({address}));
}

void list_event_logs(const Json&, CallbackSink& callbacks) {
  callbacks.callback("callbackEventLogs", Json::array({event_log_catalogue(JsonCreator().path_dir())}));
}

void test_connection(const Json& args, CallbackSink& callbacks) {
  Json status = api().test_connection(text_argument(args[0], "the server address"));
  callbacks.callback("callbackConnectionStatus", Json::array({status}));
}

void find_project_names_for_gitlab_url(const Json& args, CallbackSink& callbacks) {
  Json projects = api().get_projects(text_argument(args[0], "the server address"));
  callbacks.callback("callbackProjects", Json::array({projects}));
}

void find_group_names_for_gitlab_url(const Json& args, CallbackSink& callbacks) {
  Json groups = api().get_groups(text_argument(args[0], "the server address"));
  callbacks.callback("callbackProjects", Json::array({groups}));
}

SearchScope search_scope_argument(const Json& value) {
  const std::string scope = text_argument(value, "the search scope");
  if (scope == "mine") return SearchScope::MyProjects;
  if (scope == "all") return SearchScope::AllProjects;
  if (scope == "mine-groups") return SearchScope::MyGroups;
  if (scope == "all-groups") return SearchScope::AllGroups;
  throw CommandError("scope must be \"mine\", \"all\", \"mine-groups\" or \"all-groups\", got " + value.dump());
}

// The matches in the listings' form, then what was searched and whether the bound cut the list.
void search_projects(const Json& args, CallbackSink& callbacks) {
  const std::string url = text_argument(args[0], "the server address");
  const std::string text = text_argument(args[1], "the search text");
  const SearchScope scope = search_scope_argument(args[2]);
  ApiConnectionService::SearchResult found = api().search_projects(url, text, scope);
  Json about = {{"search", text},
                {"scope", args[2]},
                {"shown", found.items.is_array() ? found.items.size() : 0},
                {"total", found.total ? Json(*found.total) : Json()},
                {"more", found.more}};
  callbacks.callback("callbackProjects", Json::array({found.items, about}));
}

// --- mining ---

std::string listed(const std::vector<ProjectRef>& projects) {
  return std::to_string(projects.size()) + " listed project(s)";
}

void start_mining_project(const Json& args, CallbackSink&) {
  const std::string id = id_argument(args[0], "the project id");
  doing("the mining of project " + id);
  services().gl_project_miner->mine_project(id);
}

// The group's name for the stop line; its id when the server does not tell (mining then says why).
std::string group_words(const std::string& id) {
  try {
    const Json group = api().get_content_json(api().base_groups_url() + id);
    if (group.is_object() && group.contains("name") && group["name"].is_string()) {
      return "group " + group["name"].get<std::string>();
    }
  } catch (const QuarvexError&) {
  }
  return "group " + id;
}

void start_mining_group(const Json& args, CallbackSink&) {
  const std::string id = id_argument(args[0], "the group id");
  doing("the mining of group " + id);
  doing("the mining of " + group_words(id));
  services().gl_project_miner->mine_group(id);
}

void start_mining_individual_projects(const Json& args, CallbackSink&) {
  doing("the mining of " + listed(project_refs_argument(args[0], "the project list")));  // checks the list too
  services().gl_project_miner->collect_all_individual_project_infos(args[0]);
}

// true: every issue is fetched again; false: unchanged ones come from the stored event log.
void set_full_mining(const Json& args, CallbackSink&) {
  if (!args[0].is_boolean()) throw CommandError("on must be true or false, got " + args[0].dump());
  services().gl_project_miner->set_full_mining(args[0].get<bool>());
  progress().line(std::string("Re-mine everything: ") + (args[0].get<bool>() ? "on" : "off"));
}

// --- group and individual-projects analyses ---

// `boxes` empty for the whole history.
void send_group_analysis(const std::string& scope, const std::vector<TimeBox>& boxes,
                         const GitLabAnalyser::Payloads& payloads, CallbackSink& callbacks) {
  const tidy::Request request{scope, services().gl_analyser->last_project_ids(), boxes};
  std::vector<tidy::Row> rows = tidy::gitlab_rows(request, payloads.first);
  const Json sent = shown(rows, Json::array({payloads.first, payloads.second}));
  keep_tidy(std::move(rows), payloads.first);
  callbacks.callback("callbackGroupAnalysis", sent);
}

void start_group_analysis(const Json& args, CallbackSink& callbacks) {
  const std::int64_t g_id = gitlab_id_argument(args[0], "the group id");
  doing("the analysis of group " + std::to_string(g_id));
  send_group_analysis("group", {}, services().gl_analyser->group_analysis(g_id), callbacks);
}

void start_time_boxed_group_analysis(const Json& args, CallbackSink& callbacks) {
  const std::int64_t g_id = gitlab_id_argument(args[0], "the group id");
  const std::vector<TimeBox> boxes = time_boxes_argument(args[1], "the time boxes");
  doing("the analysis of group " + std::to_string(g_id));
  send_group_analysis("group", boxes, services().gl_analyser->time_boxed_group_analysis(g_id, boxes), callbacks);
}

void start_individual_projects_analysis(const Json& args, CallbackSink& callbacks) {
  const auto projects = project_refs_argument(args[0], "the project list");
  doing("the analysis of " + listed(projects));
  send_group_analysis("projects", {}, services().gl_analyser->individual_projects_analysis(projects), callbacks);
}

void start_time_boxed_individual_projects_analysis(const Json& args, CallbackSink& callbacks) {
  const auto projects = project_refs_argument(args[0], "the project list");
  const std::vector<TimeBox> boxes = time_boxes_argument(args[1], "the time boxes");
  doing("the analysis of " + listed(projects));
  send_group_analysis("projects", boxes,
                      services().gl_analyser->time_boxed_individual_projects_analysis(projects, boxes), callbacks);
}

// --- the issue explorer ---

void get_issue_table(const Json& args, CallbackSink& callbacks) {
  const std::int64_t project_id = gitlab_id_argument(args[0], "the project id");
  doing("the reading of project " + std::to_string(project_id) + "'s issues");
  Json table = services().gl_analyser->issue_table(project_id);
  if (services().pseudonyms) {
    const std::vector<AnalysedProject> project{{project_id, table["project_name"].get<std::string>()}};
    table = people_of(project, table).json(table);
  }
  callbacks.callback("callbackIssueTable", Json::array({std::move(table)}));
}

// --- milestones, for the time boxes ---

// The scope as "Analyse" names it: "project" or "group" with an id, "list" with the project list.
void get_milestones(const Json& args, CallbackSink& callbacks) {
  const std::string scope = text_argument(args[0], "the scope");
  GitLabAnalyser& analyser = *services().gl_analyser;
  Json found;
  if (scope == "project") {
    found = Json::array({analyser.milestones(gitlab_id_argument(args[1], "the project id"))});
  } else if (scope == "group") {
    found = analyser.group_milestones(gitlab_id_argument(args[1], "the group id"));
  } else if (scope == "list") {
    found = analyser.individual_projects_milestones(project_refs_argument(args[1], "the project list"));
  } else {
    throw CommandError("the scope must be \"project\", \"group\" or \"list\", got " + args[0].dump());
  }
  callbacks.callback("callbackMilestones", Json::array({std::move(found)}));
}

// --- how work flows ---

// null or an empty list: the whole history.
std::vector<TimeBox> flow_boxes_argument(const Json& value) {
  if (value.is_null() || (value.is_array() && value.empty())) return {};
  return time_boxes_argument(value, "the time boxes");
}

// Its rows are the tidy table of the last analysis from now on; flow figures name no people.
void send_flow(const std::string& scope, const FlowWorkflow& workflow, Json projects, CallbackSink& callbacks) {
  keep_tidy(tidy::flow_rows(scope, projects), Json::array());
  callbacks.callback("callbackFlow", Json::array({Json{{"scope", scope},
                                                       {"workflow", workflow.to_json()},
                                                       {"projects", std::move(projects)}}}));
}

void start_flow_analysis(const Json& args, CallbackSink& callbacks) {
  const std::int64_t p_id = gitlab_id_argument(args[0], "the project id");
  const FlowWorkflow workflow = workflow_argument(args[1], "the stages");
  const std::vector<TimeBox> boxes = flow_boxes_argument(args[2]);
  doing("the flow analysis of project " + std::to_string(p_id));
  send_flow("project", workflow, Json::array({services().gl_analyser->flow_analysis(p_id, workflow, boxes)}),
            callbacks);
}

void start_group_flow_analysis(const Json& args, CallbackSink& callbacks) {
  const std::int64_t g_id = gitlab_id_argument(args[0], "the group id");
  const FlowWorkflow workflow = workflow_argument(args[1], "the stages");
  const std::vector<TimeBox> boxes = flow_boxes_argument(args[2]);
  doing("the flow analysis of group " + std::to_string(g_id));
  send_flow("group", workflow, services().gl_analyser->group_flow_analysis(g_id, workflow, boxes), callbacks);
}

void start_individual_projects_flow_analysis(const Json& args, CallbackSink& callbacks) {
  const auto projects = project_refs_argument(args[0], "the project list");
  const FlowWorkflow workflow = workflow_argument(args[1], "the stages");
  const std::vector<TimeBox> boxes = flow_boxes_argument(args[2]);
  doing("the flow analysis of " + listed(projects));
  send_flow("projects", workflow,
            services().gl_analyser->individual_projects_flow_analysis(projects, workflow, boxes), callbacks);
}

// --- a course at a glance ---

// null or []: the whole history; "milestones": a box per milestone title; else time boxes.
course_figures::CourseBoxes course_boxes_argument(const Json& value) {
  if (value == "milestones") return {course_figures::BoxKind::Milestones, {}};
  course_figures::CourseBoxes boxes;
  for (const TimeBox& box : flow_boxes_argument(value)) {
    boxes.kind = course_figures::BoxKind::Dates;
    boxes.dates.push_back(
        {flow_history::day_of_written_date(box.from_val), flow_history::day_of_written_date(box.to_val)});
  }
  return boxes;
}

// {"group": ID}, {"project": ID} or {"projects": PROJECT_INFOS}.
std::pair<std::string, std::vector<CourseTeam>> course_teams_of(const Json& scope) {
  GitLabAnalyser& analyser = *services().gl_analyser;
  if (scope.is_object() && scope.size() == 1 && scope.contains("group")) {
    return {"group", analyser.group_course_teams(gitlab_id_argument(scope["group"], "scope.group"))};
  }
  if (scope.is_object() && scope.size() == 1 && scope.contains("project")) {
    return {"project", {analyser.course_team(gitlab_id_argument(scope["project"], "scope.project"))}};
  }
  if (scope.is_object() && scope.size() == 1 && scope.contains("projects")) {
    return {"projects",
            analyser.individual_projects_course_teams(project_refs_argument(scope["projects"], "scope.projects"))};
  }
  throw CommandError("scope must be {\"group\": ID}, {\"project\": ID} or {\"projects\": PROJECT_INFOS}");
}

// Settings sent are kept for the next run; null runs with the kept ones.
CourseSettings course_settings_argument(const Json& value) {
  if (value.is_null()) return course_settings_file::load(course_settings_file::kPath);
  CourseSettings settings = CourseSettings::from_json(value);
  course_settings_file::save(course_settings_file::kPath, settings);
  return settings;
}

void start_course_analysis(const Json& args, CallbackSink& callbacks) {
  const course_figures::CourseBoxes boxes = course_boxes_argument(args[1]);
  const CourseSettings settings = course_settings_argument(args[2]);
  auto [scope, teams] = course_teams_of(args[0]);
  Json table = course_figures::course_table(teams, boxes, settings);
  table["scope"] = scope;
  if (services().pseudonyms) {
    std::vector<AnalysedProject> projects;
    for (const CourseTeam& team : teams) projects.push_back({team.project_id, team.name});
    // The settings are the user's own words, and go back as they came.
    Json sent_settings = std::move(table["settings"]);
    table = people_of(projects, table).json(table);
    table["settings"] = std::move(sent_settings);
  }
  callbacks.callback("callbackCourse", Json::array({std::move(table)}));
}

// --- single-project analyses with the local repositories ---

// The eleven lists of one single-project command, filled period by period.
struct ProjectAnalysisLists {
  Json project_statistics = Json::array();
  Json project_charts = Json::array();
  Json git_reports = Json::array();
  Json wiki_reports = Json::array();
  Json wiki_page_counts = Json::array();
  Json git_statistics = Json::array();
  Json wiki_statistics = Json::array();
  Json git_user_lists = Json::array();
  Json git_group_payloads = Json::array();
  Json wiki_user_lists = Json::array();
  Json wiki_group_payloads = Json::array();

  // `boxes` empty for the whole history.
  void send(std::int64_t project_id, const std::string& project_name, const std::vector<TimeBox>& boxes,
            CallbackSink& callbacks) const {
    const tidy::Request request{"project", {project_id}, boxes};
    Json per_period = Json::array();
    for (const Json& raw : project_statistics) per_period.push_back(Json::array({raw}));
    std::vector<tidy::Row> rows = tidy::gitlab_rows(request, per_period);
    const auto repository = tidy::repository_rows(
        request, project_name,
        {git_statistics, git_user_lists, git_group_payloads, wiki_statistics, wiki_user_lists, wiki_page_counts});
    rows.insert(rows.end(), repository.begin(), repository.end());
    const Json project =
        shown(rows, Json::array({project_statistics, project_charts, git_reports, wiki_reports, wiki_page_counts}));
    const Json visual = shown(rows, Json::array({git_statistics, wiki_statistics, git_user_lists, git_group_payloads,
                                                 wiki_user_lists, wiki_group_payloads}));
    keep_tidy(std::move(rows), Json::array({project_statistics, git_user_lists, git_reports}));
    callbacks.callback("callbackProjectAnalysis", project);
    callbacks.callback("callbackVisualizationData", visual);
  }
};

struct SelectedFolders {
  std::optional<std::string> git;
  std::optional<std::string> wiki;
};

// One period (`times` an empty list for the whole history, else one time box) of the folders.
void analyse_repositories(const std::string& project_name, const Json& times, const SelectedFolders& folders,
                          const Json& raw_statistics, ProjectAnalysisLists& lists) {
  Services& s = services();
  if (folders.git) {
    auto [report, history] =
        GitHistory::read_during(*folders.git, times, [&] { return s.gitQuarvex->mine_repo(times, *folders.git).value(); });
    lists.git_reports.push_back(report);
    lists.git_statistics.push_back(
        s.repoAnalyser->get_git_repo_statistics(project_name, history, raw_statistics, report));
    auto [users, group] = s.userAnalyser->get_git_user_statistics(history, report);
    lists.git_user_lists.push_back(users);
    lists.git_group_payloads.push_back(group);
  }
  if (folders.wiki) {
    auto [report, history] =
        GitHistory::read_during(*folders.wiki, times, [&] { return s.wikiMiner->mine_wiki(times, *folders.wiki).value(); });
    lists.wiki_reports.push_back(report);
    lists.wiki_statistics.push_back(s.repoAnalyser->get_wiki_repo_statistics(project_name, history));
    auto [users, group] = s.userAnalyser->get_wiki_user_statistics(history, report);
    lists.wiki_user_lists.push_back(users);
    lists.wiki_group_payloads.push_back(group);
  }
  lists.wiki_page_counts.push_back(api().get_number_of_wiki_pages());
}

// Compares the git folder's remotes with the current project's repository URLs. Only a note for
// the page: whatever fails here leaves the answer unknown and the analysis as it was.
void compare_git_folder_with_project(const SelectedFolders& folders) {
  Services& s = services();
  s.compared_git_folder = folders.git.value_or("");
  s.git_folder_is_clone.reset();
  if (!folders.git) return;
  try {
    ProcessResult config = GitCommand(process_runner(), *folders.git)
                               .run({.arguments = {"config", "--get-regexp", "^remote\\..*\\.url$"},
                                     .extra_env = {{"LC_ALL", "C"}},
                                     .capture_stderr = true});
    std::vector<std::string> remotes = config.exit_code == 0 ? remote_urls(config.out) : std::vector<std::string>{};
    if (remotes.empty()) return;
    s.git_folder_is_clone =
        clone_of_project(remotes, project_repository_urls(api().get_content_json(api().base_project_url())));
  } catch (const std::exception&) {
    s.git_folder_is_clone.reset();
  }
}

SelectedFolders selected_folders() {
  const RepoPathHandler& paths = RepoPathHandler::get_instance();
  SelectedFolders folders;
  if (is_selected(paths.get_git_path())) folders.git = paths.get_git_path();
  if (is_selected(paths.get_wiki_path())) folders.wiki = paths.get_wiki_path();
  return folders;
}

void start_single_project_analysis(const Json& args, CallbackSink& callbacks) {
  const std::int64_t p_id = gitlab_id_argument(args[0], "the project id");
  doing("the analysis of project " + std::to_string(p_id));
  api().set_project_id(std::to_string(p_id));
  std::string project_name = api().get_project_name_of_project_id(std::to_string(p_id));
  SelectedFolders folders = selected_folders();
  ProjectAnalysisLists lists;
  auto [raw, charts] = services().gl_analyser->get_project_statistics(p_id);
  lists.project_statistics.push_back(raw);
  lists.project_charts.push_back(charts);
  // The branch analysis has just picked the branch: read the clone on it.
  if (folders.git) RepoCheckoutHelper::get_instance().checkout_branch_on_patch(*folders.git);
  analyse_repositories(project_name, Json::array(), folders, raw, lists);
  compare_git_folder_with_project(folders);
  lists.send(p_id, project_name, {}, callbacks);
}

void start_single_time_boxed_project_analysis(const Json& args, CallbackSink& callbacks) {
  const std::int64_t p_id = gitlab_id_argument(args[0], "the project id");
  const Json times = times_argument(args[1], "the time boxes");
  const std::vector<TimeBox> boxes = time_boxes_argument(times, "the time boxes");
  doing("the analysis of project " + std::to_string(p_id));
  api().set_project_id(std::to_string(p_id));
  std::string project_name = api().get_project_name_of_project_id(std::to_string(p_id));
  SelectedFolders folders = selected_folders();
  ProjectAnalysisLists lists;
  std::optional<GitLabAnalyser::EventLog> event_log;  // read by the first box, kept for the others
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    auto [raw, charts] = services().gl_analyser->get_time_boxed_project_statistics(p_id, boxes[b], event_log);
    lists.project_statistics.push_back(raw);
    lists.project_charts.push_back(charts);
    analyse_repositories(project_name, times[b], folders, raw, lists);
  }
  compare_git_folder_with_project(folders);
  lists.send(p_id, project_name, boxes, callbacks);
}

// --- folder selection ---

void select_git_path(const Json&, CallbackSink& callbacks) {
  std::string folder = RepoPathHandler::get_instance().set_git_path();
  callbacks.callback("callbackRepoPath", Json::array({folder}));
}

void select_wiki_path(const Json&, CallbackSink& callbacks) {
  std::string folder = RepoPathHandler::get_instance().set_wiki_path();
  callbacks.callback("callbackWikiPath", Json::array({folder}));
}

void clear_git_path(const Json&, CallbackSink& callbacks) {
  RepoPathHandler::get_instance().clear_git_path();
  callbacks.callback("callbackRepoPath", Json::array({""}));
}

void clear_wiki_path(const Json&, CallbackSink& callbacks) {
  RepoPathHandler::get_instance().clear_wiki_path();
  callbacks.callback("callbackWikiPath", Json::array({""}));
}

}  // namespace

UICommandsReceiver::UICommandsReceiver() { std::cout << "UICommandsReceiver ready" << std::endl; }

void start_services(const std::optional<DemoState>& demo) {
  Services& s = services();
  s.demo = demo;
  const char* pseudonyms = std::getenv("QUARVEX_PSEUDONYMS");
  s.pseudonyms = pseudonyms && std::string(pseudonyms) == "1";
  s.gl_project_miner = std::make_unique<GlProjectMiner>();  // brings the GitLab client into being
  s.gl_analyser = std::make_unique<GitLabAnalyser>();       // brings the branch selection into being
  s.apiService = &ApiConnectionService::get_instance();
  s.gitQuarvex = std::make_unique<GitQuarvex>();
  s.repoAnalyser = std::make_unique<RepoAnalyser>();
  s.changeAnalyser = std::make_unique<ChangeAnalyser>();
  s.userAnalyser = std::make_unique<UserAnalyser>();
  s.wikiMiner = std::make_unique<WikiMiner>();
  s.path_handler = &RepoPathHandler::get_instance();
  if (demo) s.path_handler->choose_folders(demo->git_folder, demo->wiki_folder);
  s.repoCheckoutHelper = &RepoCheckoutHelper::get_instance();
  s.receiver = std::make_unique<UICommandsReceiver>();
}

void set_page_folder(const std::filesystem::path& web_dir) { services().page_folder = web_dir; }

CommandRegistry make_command_registry() {
  CommandRegistry registry;
  registry.add("cancel", 0, cancel, CommandTurn::Beside);
  registry.add("setupApi", 2, setupApi);
  // The user waits for it: it must not wait behind a mining run.
  registry.add("test_connection", 1, test_connection, CommandTurn::Beside);
  registry.add("find_project_names_for_gitlab_url", 1, find_project_names_for_gitlab_url);
  registry.add("find_group_names_for_gitlab_url", 1, find_group_names_for_gitlab_url);
  registry.add("search_projects", 3, search_projects);
  registry.add("select_git_path", 0, select_git_path);
  registry.add("start_mining_project", 1, start_mining_project);
  registry.add("start_mining_group", 1, start_mining_group);
  registry.add("start_mining_individual_projects", 1, start_mining_individual_projects);
  registry.add("set_full_mining", 1, set_full_mining);
  registry.add("start_group_analysis", 1, start_group_analysis);
  registry.add("start_time_boxed_group_analysis", 2, start_time_boxed_group_analysis);
  registry.add("start_individual_projects_analysis", 1, start_individual_projects_analysis);
  registry.add("start_time_boxed_individual_projects_analysis", 2, start_time_boxed_individual_projects_analysis);
  registry.add("start_single_project_analysis", 1, start_single_project_analysis);
  registry.add("start_single_time_boxed_project_analysis", 2, start_single_time_boxed_project_analysis);
  registry.add("select_wiki_path", 0, select_wiki_path);
  registry.add("clear_git_path", 0, clear_git_path);
  registry.add("clear_wiki_path", 0, clear_wiki_path);
  registry.add("get_state", 0, get_state);
  registry.add("get_running", 0, get_running, CommandTurn::Beside);
  registry.add("list_event_logs", 0, list_event_logs);
  registry.add("start_sample_server", 0, start_sample_server);
  registry.add("get_issue_table", 1, get_issue_table);
  registry.add("get_milestones", 2, get_milestones);
  registry.add("get_tidy_results", 0, get_tidy_results);
  registry.add("export_results", 1, export_results);
  registry.add("set_pseudonyms", 1, set_pseudonyms);
  registry.add("export_pseudonymised", 1, export_pseudonymised);
  registry.add("start_flow_analysis", 3, start_flow_analysis);
  registry.add("start_group_flow_analysis", 3, start_group_flow_analysis);
  registry.add("start_individual_projects_flow_analysis", 3, start_individual_projects_flow_analysis);
  registry.add("start_course_analysis", 3, start_course_analysis);
  add_people_commands(registry, {[]() -> GitLabAnalyser& { return *services().gl_analyser; },
                                 [] { return services().gitQuarvex->report_folder(); },
                                 [] { return services().pseudonyms; },
                                 [](std::int64_t id, const std::string& name, const Json& payload) {
                                   return people_of({{id, name}}, payload).json(payload);
                                 }});
  return registry;
}

}  // namespace quarvex
