#include "Quarvex/Miners/GlProjectMiner.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/EventLog/EventLogName.hpp"
#include "Quarvex/Miners/GitLabCollectors/GitLabAnswer.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueNotesCollector.hpp"
#include "Quarvex/Miners/GitLabCollectors/LabelsCollector.hpp"
#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/InOrderPool.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex {
namespace {

constexpr const char* kJournalSuffix = ".replacing";
// Where the files a replacement journal may name lie, below Event_Logs.
const std::vector<std::string> kEventLogSubfolders{"json", "csv", "xes", "ocel"};

namespace answer = gitlab_answer;

GlMilestoneInfo milestone_record(const Json& milestone, std::int64_t assigned_issues, const std::string& what) {
  return GlMilestoneInfo(
      answer::integer(milestone, "id", what), answer::integer(milestone, "project_id", what),
      answer::text(milestone, "title", what), answer::text(milestone, "state", what),
      answer::text(milestone, "created_at", what), answer::text(milestone, "updated_at", what),
      answer::text_or_null(milestone, "due_date", what), answer::text_or_null(milestone, "start_date", what),
      assigned_issues,
      // Without its iid a milestone is still mined; notes naming it stay unresolved.
      answer::sent(milestone, "iid") ? std::optional(answer::integer(milestone, "iid", what)) : std::nullopt);
}

GlUserEvent user_event_record(const Json& event, const std::string& what) {
  std::string action = answer::text(event, "action_name", what);
  // Push events come without a target at all on some servers.
  std::optional<std::string> target_type =
      answer::sent(event, "target_type") ? answer::text_or_null(event, "target_type", what) : std::nullopt;
  std::string created_at = answer::text(event, "created_at", what);
  std::string author = answer::actor_name(event, "author", what);
  std::optional<std::string> noteable_type;
  std::optional<std::string> ref_type;
  std::optional<std::string> branch;
  std::optional<std::int64_t> commit_count;
  if (action == "commented on") {
    noteable_type = answer::text_or_null(answer::member(event, "note", what), "noteable_type", what);
  }
  if (action == "pushed to" || action == "pushed new") {
    const Json& push = answer::member(event, "push_data", what);
    // Tag pushes keep the three branch fields absent.
    if (answer::text_or_null(push, "ref_type", what) == "branch") {
      ref_type = "branch";
      // A branch created without commits comes without its ref on older servers.
      branch = answer::sent(push, "ref") ? answer::text_or_null(push, "ref", what) : std::nullopt;
      commit_count = answer::integer(push, "commit_count", what);
    }
  }
  return GlUserEvent(std::move(action), std::move(target_type), std::move(ref_type), std::move(created_at),
                     std::move(author), std::move(noteable_type), std::move(branch), commit_count);
}

// False when the project itself is refused (403): a refused request about its issues is then
// the token's doing.
bool project_answers(ApiConnectionService& api) {
  try {
    api.get_content_json(api.base_project_url());
    return true;
  } catch (const GitLabStatusError& refused) {
    if (refused.status() == 403) return false;
    throw;
  }
}

std::vector<OcelMilestone> ocel_milestones_of(const GlProjectInfos& project) {
  std::vector<OcelMilestone> milestones;
  for (const GlMilestoneInfo& milestone : project.milestone_statistics().value_or(std::vector<GlMilestoneInfo>())) {
    milestones.push_back(
        {milestone.id(), milestone.iid(), milestone.title(), milestone.state(), milestone.updated_at()});
  }
  return milestones;
}

}  // namespace

int mining_connections_from_environment() {
  const char* text = std::getenv("QUARVEX_CONNECTIONS");
  if (!text || !*text) return 4;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0') return 4;
  return static_cast<int>(std::clamp(value, 1L, 16L));
}

GlProjectMiner::GlProjectMiner() : apiService(ApiConnectionService::get_instance()) {
  const char* full = std::getenv("QUARVEX_FULL_MINING");
  full_mining_ = full && std::string(full) == "1";
  // A run that ended between the files of a project completes here; its temporaries go.
  for (const std::string& problem : repair_after_crash(event_logs_folder(), kJournalSuffix, kEventLogSubfolders))
    progress().line(problem);
}

std::filesystem::path GlProjectMiner::event_logs_folder() const { return csv_creator.path_dir().parent_path(); }

bool GlProjectMiner::refused_by_tracker(const std::function<void()>& ask) {
  try {
    ask();
    return false;
  } catch (const GitLabStatusError& refused) {
    if (refused.status() != 403 || !project_answers(apiService)) throw;
    return true;
  }
}

std::optional<std::vector<ApiConnectionService::ListedIssue>> GlProjectMiner::issue_listing() {
  std::vector<ApiConnectionService::ListedIssue> listing;
  if (refused_by_tracker([&] { listing = apiService.get_issue_listing(); })) {
    progress().line("Project " + apiService.current_project() +
                    " has its issue tracker switched off: mined without issues");
    return std::nullopt;
  }
  return listing;
}

void GlProjectMiner::collect_all_project_information(const std::string& project_id) {
  apiService.set_project_id(project_id);
  // A project without issue tracker has no counts; GitLab may refuse them then.
  Json issue_statistics = {{"all", 0}, {"closed", 0}, {"opened", 0}};
  refused_by_tracker([&] { issue_statistics = apiService.get_current_project_issue_statistics(); });
  auto [total_commits, commits] = apiService.get_counted_project_commits();
  std::vector<ApiConnectionService::ListedIssue> listing =
      issue_listing().value_or(std::vector<ApiConnectionService::ListedIssue>());
  const Json labels = answer::list(apiService.get_project_labels(), "the labels of project " + project_id);
  std::optional<std::string> project_name;
  std::optional<StoredIssues> stored = stored_issues(project_id, project_name);
  IssueInformation issues = collect_issue_information(std::move(listing), stored ? &*stored : nullptr, labels);
  stored.reset();
  std::int64_t merge_requests_total = apiService.get_number_of_current_project_total_merge_requests();
  std::int64_t merge_requests_merged = apiService.get_number_of_current_project_merged_merge_requests();
  const auto number_of_labels = static_cast<std::int64_t>(labels.size());
  std::vector<GlMilestoneInfo> milestones = collect_milestone_info();
  std::vector<GlUserEvent> user_events = collect_user_event_infos();
  Json members = apiService.get_project_members();
  std::vector<BranchModel> branches = apiService.get_branch_info_of_current_project();

  GlProjectInfos project(clock().format_local(clock().now(), "%d/%m/%Y %H:%M"), std::move(issue_statistics),
                         std::move(issues.json_data), total_commits, std::move(commits), merge_requests_total,
                         merge_requests_merged, number_of_labels, std::move(milestones), std::move(user_events),
                         std::move(members), std::move(branches), apiService.gl_home_url());
  if (!project_name) project_name = apiService.get_current_project_name();
  const std::string file_name = event_log_base_name(*project_name, project_id);
  const std::vector<OcelMilestone> ocel_milestones = ocel_milestones_of(project);
  const std::vector<GlIssue>& mined_issues = project.issues();
  // All files or none: an analysis never reads a JSON log beside another run's CSV log.
  replace_files_together(
      {json_creator.event_log_json(file_name, project), csv_creator.event_log_csv_lines(file_name, issues.csv_data),
       xes_creator.event_log_xes(file_name, *project_name, issues.csv_data),
       ocel_creator.event_log_ocel(file_name, ocel_milestones, mined_issues.size(),
                                   [&](std::size_t i) { return ocel_issue(mined_issues[i], ocel_milestones); })},
      event_logs_folder() / ("." + file_name + kJournalSuffix), kEventLogSubfolders);
  if (issues.skipped > 0) progress().line("Issues skipped: " + std::to_string(issues.skipped));
}

std::optional<StoredIssues> GlProjectMiner::stored_issues(const std::string& project_id,
                                                          std::optional<std::string>& project_name) {
  if (full_mining_) return std::nullopt;
  // Only when some log may be this project's is its name (which names the file) asked for early.
  const std::string ending = "_" + project_id + ".json";
  bool candidate = false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(json_creator.path_dir(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kEventLogPrefix) && name.ends_with(ending)) candidate = true;
  }
  if (!candidate) return std::nullopt;
  project_name = apiService.get_current_project_name();
  return read_stored_issues(json_creator.path_dir() / (event_log_base_name(*project_name, project_id) + ".json"),
                            apiService.gl_home_url(), std::stoll(project_id));
}

namespace {
// The listing's updated_at as records store it; empty (never equal to a stored one) when unreadable.
std::string stored_update_time(const std::string& updated_at) {
  try {
    return TimeStringParser::format_time_string(updated_at).value_or("");
  } catch (const QuarvexError&) {
    return "";
  }
}
}  // namespace

IssueInformation GlProjectMiner::collect_all_issue_information() {
  auto listing = apiService.get_issue_listing();
  return collect_issue_information(std::move(listing), nullptr, apiService.get_project_labels());
}

IssueInformation GlProjectMiner::collect_issue_information(std::vector<ApiConnectionService::ListedIssue> listing,
                                                           StoredIssues* stored, const Json& labels) {
  std::vector<std::size_t> to_fetch;  // positions in the listing
  for (std::size_t i = 0; i < listing.size(); ++i) {
    auto found = stored ? stored->find(listing[i].iid) : StoredIssues::iterator();
    bool unchanged =
        stored && found != stored->end() && found->second.update_time == stored_update_time(listing[i].updated_at);
    if (unchanged) {
      std::string().swap(listing[i].object);  // its record comes from the log
    } else {
      to_fetch.push_back(i);
    }
  }
  if (stored) {
    progress().line("Issues re-fetched: " + std::to_string(to_fetch.size()) +
                    ", reused: " + std::to_string(listing.size() - to_fetch.size()));
  }
  // Fetched issues go straight to their place; the others are filled in from `stored` after.
  IssueInformation result;
  result.csv_data.resize(listing.size());
  for (const auto& listed : listing) result.json_data.emplace_back(listed.iid);
  enum class Place { from_log, fetched, gone };
  std::vector<Place> places(listing.size(), Place::from_log);
  const std::vector<GlLabelModel> label_names =
      to_fetch.empty() ? std::vector<GlLabelModel>() : LabelsCollector(labels).project_labels_collection();
  const std::string of_n = " of " + std::to_string(to_fetch.size());
  for_each_in_order<std::optional<IssueEntry>>(
      to_fetch.size(), mining_connections_from_environment(),
      [&](std::size_t k) { progress().detail("issue " + std::to_string(k + 1) + of_n); },
      [&](std::size_t k) {
        ApiConnectionService::ListedIssue& listed = listing[to_fetch[k]];
        return fetch_issue(listed.iid, std::exchange(listed.object, std::string()), label_names);
      },
      [&](std::size_t k, std::optional<IssueEntry>&& entry) {
        const std::size_t i = to_fetch[k];
        if (!entry) {
          progress().line("Skipped issue " + std::to_string(listing[i].iid) +
                          ": it was moved or deleted while mining (404)");
          places[i] = Place::gone;
          return;
        }
        result.json_data[i] = std::move(entry->issue);
        result.csv_data[i] = std::move(entry->csv_lines);
        places[i] = Place::fetched;
      });
  IssueInformation kept;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (places[i] == Place::gone) {
      ++kept.skipped;
      continue;
    }
    if (places[i] == Place::from_log) {
      IssueEntry& entry = stored->at(listing[i].iid).entry;
      result.json_data[i] = std::move(entry.issue);
      result.csv_data[i] = std::move(entry.csv_lines);
    }
    kept.json_data.push_back(std::move(result.json_data[i]));
    kept.csv_data.push_back(std::move(result.csv_data[i]));
  }
  return kept;
}

namespace {
// The text goes as soon as it is parsed.
Json parsed_once(std::string text) { return Json::parse(text); }
}  // namespace

// Runs on the pool's threads: the collectors keep no state, and the client is only read.
std::optional<IssueEntry> GlProjectMiner::fetch_issue(std::int64_t iid, std::string listed_object,
                                                      const std::vector<GlLabelModel>& labels) try {
  auto general = issue_collector.collect_general_single_issue_info(iid, parsed_once(std::move(listed_object)));
  auto notes = NotesCollector(labels).collect_single_issue_notes(iid);
  auto label_events = issue_label_events_collector.collect_single_issue_labels(iid);
  auto state_events = issue_resource_events_collector.collect_single_issue_state_events(iid);
  auto milestone_events = issue_resource_events_collector.collect_single_issue_milestone_events(iid);
  GlIssue issue(iid);
  issue.set_general_info(std::move(general));
  issue.set_issue_notes(std::move(notes));
  issue.set_issue_label_events(std::move(label_events.additions));
  issue.set_issue_state_events(std::move(state_events));
  issue.set_issue_milestone_events(std::move(milestone_events));
  issue.set_issue_label_changes(std::move(label_events.changes));
  // The rows are read off the record (as for a stored issue), so both logs tell the same.
  return issue_entry(issue);
} catch (const GitLabStatusError& gone) {
  if (gone.status() != 404) throw;
  return std::nullopt;
}

std::vector<GlMilestoneInfo> GlProjectMiner::collect_milestone_info() {
  const std::string what = "the milestones of project " + apiService.current_project();
  Json milestones = answer::list(apiService.get_current_project_milestones(), what);
  std::vector<std::pair<std::string, const Json*>> by_creation;
  for (const Json& milestone : milestones) {
    std::string created = answer::text(milestone, "created_at", what);
    answer::stored_time(milestone, "created_at", what);  // a bad time fails here, not in sorting
    by_creation.emplace_back(std::move(created), &milestone);
  }
  std::stable_sort(by_creation.begin(), by_creation.end(),
                   [](const auto& a, const auto& b) { return TimeStringParser::is_more_current(b.first, a.first); });
  std::vector<GlMilestoneInfo> records;
  for (const auto& [created, milestone] : by_creation) {
    std::int64_t id = answer::integer(*milestone, "id", what);
    records.push_back(milestone_record(*milestone, apiService.get_number_of_issues_assigned_to_milestone(id), what));
  }
  return records;
}

std::vector<GlUserEvent> GlProjectMiner::collect_user_event_infos() {
  const std::string what = "the events of project " + apiService.current_project();
  std::vector<GlUserEvent> records;
  for (const Json& event : answer::list(apiService.get_events_of_current_project(), what)) {
    records.push_back(user_event_record(event, what));
  }
  return records;
}

void GlProjectMiner::collect_all_individual_project_infos(const Json& project_infos) {
  for (const Json& info : answer::list(project_infos, "the project list")) {
    const std::string url = answer::text(info, "url", "a project-info object");
    // Looked up before switching, so a server without a token leaves the client where it was.
    const std::string token = token_helper.get_token_for_url(url);
    const std::string project_id = id_argument(answer::member(info, "projectId", "a project-info object"), "projectId");
    apiService.set_gitlab_url(url);
    apiService.set_token(token);
    mine_project(project_id);
  }
}

void GlProjectMiner::mine_project(const std::string& project_id) {
  progress().line("Start mining project: " + project_id);
  collect_all_project_information(project_id);
}

void GlProjectMiner::mine_group(const std::string& group_id) {
  for (std::int64_t project_id : apiService.get_all_project_ids_of_group(group_id)) {
    mine_project(std::to_string(project_id));
  }
}

}  // namespace quarvex
