#include "Quarvex/Analysers/CourseHistory.hpp"

#include <algorithm>
#include <array>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/EventLog/RecordShape.hpp"
#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"
#include "Quarvex/Utils/JsonMembers.hpp"

namespace quarvex::course_history {
namespace {

namespace info_key = log_keys::general_info;
namespace issue_key = log_keys::issue;
namespace note_key = log_keys::note;
namespace project_key = log_keys::project;

constexpr std::array kInfoKeys = [] {
  using G = GlGeneralIssueInfo;
  return std::array{record_key<G>(info_key::iid),           record_key<G>(info_key::title),
                    record_key<G>(info_key::creation_time),  record_key<G>(info_key::update_time),
                    record_key<G>(info_key::closing_time),   record_key<G>(info_key::author),
                    record_key<G>(info_key::assigne),        record_key<G>(info_key::assignees),
                    record_key<G>(info_key::closed_by),      record_key<G>(info_key::milestone_title),
                    record_key<G>(info_key::time_stats),     record_key<G>(info_key::web_url)};
}();
consteval std::string_view info(std::string_view key) { return declared_key(kInfoKeys, key); }

constexpr std::array kNoteKeys{record_key<GlNote>(note_key::timestamp), record_key<GlNote>(note_key::author),
                               record_key<GlNote>(note_key::activity)};
consteval std::string_view note(std::string_view key) { return declared_key(kNoteKeys, key); }

// A GitLab user object's display name, or a stored name.
std::optional<std::string> person_name(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return text_member(value, "name");
}

// Every assignee; older logs hold only the first, or the text "No assigne".
std::vector<std::string> assignees_of(const Json& general_info) {
  std::vector<std::string> names;
  if (const Json* all = json_member(general_info, info(info_key::assignees)); all && all->is_array()) {
    for (const Json& one : *all) {
      if (auto name = person_name(one)) names.push_back(std::move(*name));
    }
  }
  if (names.empty()) {
    if (const Json* one = json_member(general_info, info(info_key::assigne)); one && one->is_object()) {
      if (auto name = person_name(*one)) names.push_back(std::move(*name));
    }
  }
  return names;
}

std::int64_t estimate_of(const Json& general_info) {
  const Json* stats = json_member(general_info, info(info_key::time_stats));
  const Json* estimate = stats ? json_member(*stats, "time_estimate") : nullptr;
  return estimate && estimate->is_number_integer() ? estimate->get<std::int64_t>() : 0;
}

void read_notes(const Json& issue, CourseIssue& course) {
  const Json* notes = json_member(issue, issue_key::issue_notes);
  if (!notes || !notes->is_array()) return;
  for (const Json& stored : *notes) {
    const auto at = text_member(stored, note(note_key::timestamp));
    if (!at) continue;
    const FlowInstant instant = flow_history::instant_of_stored_time(*at);
    course.activity.push_back(instant);
    if (text_member(stored, note(note_key::activity)) == "commented on") {
      course.comments.push_back({instant, text_member(stored, note(note_key::author)).value_or("")});
    }
  }
}

CourseIssue course_issue_of(const Json& issue, const std::function<Json(const Json& general_info)>& web_url) {
  const Json& general_info = issue.at(issue_key::general_info);
  CourseIssue course;
  course.iid = general_info.at(info(info_key::iid)).get<std::int64_t>();
  course.title = text_member(general_info, info(info_key::title)).value_or("");
  course.web_url = web_url(general_info);
  course.created = flow_history::instant_of_stored_time(general_info.at(info(info_key::creation_time)).get<std::string>());
  if (const auto closed = text_member(general_info, info(info_key::closing_time))) {
    course.closed = flow_history::instant_of_stored_time(*closed);
  }
  if (const Json* author = json_member(general_info, info(info_key::author))) {
    course.author = person_name(*author).value_or("");
  }
  if (const Json* closer = json_member(general_info, info(info_key::closed_by))) course.closed_by = person_name(*closer);
  course.assignees = assignees_of(general_info);
  course.milestone_title = text_member(general_info, info(info_key::milestone_title));
  course.estimate_seconds = estimate_of(general_info);
  read_notes(issue, course);
  if (const auto updated = text_member(general_info, info(info_key::update_time))) {
    course.activity.push_back(flow_history::instant_of_stored_time(*updated));
  }
  course.activity.push_back(course.created);
  std::sort(course.activity.begin(), course.activity.end());
  std::stable_sort(course.comments.begin(), course.comments.end(),
                   [](const CourseComment& a, const CourseComment& b) { return a.at < b.at; });
  return course;
}

// The server's commit list as sent.
CourseCommit course_commit_of(const Json& commit) {
  CourseCommit course;
  course.id = text_member(commit, "id").value_or("");
  course.title = text_member(commit, "title").value_or("");
  const Json* web = json_member(commit, "web_url");
  course.web_url = web && web->is_string() ? *web : Json();
  course.author_name = text_member(commit, "author_name").value_or("");
  course.author_email = text_member(commit, "author_email").value_or("");
  course.at = flow_history::instant_of_timestamp(text_member(commit, "committed_date").value());
  if (const Json* stats = json_member(commit, "stats")) {
    if (const Json* additions = json_member(*stats, "additions"); additions && additions->is_number_integer()) {
      course.insertions = additions->get<std::int64_t>();
    }
  }
  return course;
}

std::vector<std::string> member_names(const Json& members) {
  std::vector<std::string> names;
  if (!members.is_array()) return names;
  for (const Json& one : members) {
    if (auto name = person_name(one)) names.push_back(std::move(*name));
  }
  return names;
}

FlowInstant latest_instant(const CourseTeam& team) {
  FlowInstant latest = 0;
  for (const CourseIssue& issue : team.issues) {
    if (!issue.activity.empty()) latest = std::max(latest, issue.activity.back());
  }
  for (const CourseCommit& commit : team.commits) latest = std::max(latest, commit.at);
  return latest;
}

}  // namespace

const JsonShape& event_log_shape() {
  static const JsonShape commit{{{"id", {}},
                                 {"title", {}},
                                 {"web_url", {}},
                                 {"author_name", {}},
                                 {"author_email", {}},
                                 {"committed_date", {}},
                                 {"stats", {}}}};
  static const JsonShape shape = merged_shapes(
      record_shape<GlProjectInfos>({
          {project_key::analysis_date},
          {project_key::issues, record_shape<GlIssue>({{issue_key::general_info, record_shape<GlGeneralIssueInfo>(kInfoKeys)},
                                                        {issue_key::issue_notes, record_shape<GlNote>(kNoteKeys)}})},
          {project_key::project_commits, commit},
          {project_key::merge_requests_merged},
          {project_key::members, {{{"name", {}}}}},
          {project_key::gitlab_url},  // whose log it is
      }),
      flow_history::event_log_shape());  // its milestones, read the flow's way
  return shape;
}

CourseTeam gather(const Json& event_log, std::int64_t project_id, const std::string& name,
                  const std::function<Json(const Json& general_info)>& web_url) {
  CourseTeam team;
  team.project_id = project_id;
  team.name = name;
  for (const Json& issue : event_log.at(project_key::issues)) team.issues.push_back(course_issue_of(issue, web_url));
  if (const Json* commits = json_member(event_log, project_key::project_commits); commits && commits->is_array()) {
    for (const Json& commit : *commits) {
      // A commit without its date cannot be placed in any box.
      if (text_member(commit, "committed_date")) team.commits.push_back(course_commit_of(commit));
    }
  }
  std::stable_sort(team.commits.begin(), team.commits.end(),
                   [](const CourseCommit& a, const CourseCommit& b) { return a.at < b.at; });
  if (const Json* milestones = json_member(event_log, project_key::milestone_statistics)) {
    team.milestones = flow_history::milestones_of(*milestones);
  }
  if (const Json* members = json_member(event_log, project_key::members)) team.members = member_names(*members);
  if (const Json* merged = json_member(event_log, project_key::merge_requests_merged); merged && merged->is_number_integer()) {
    team.merge_requests_merged = merged->get<std::int64_t>();
  }
  const FlowInstant latest = latest_instant(team);
  team.as_of = std::max(latest, flow_history::analysis_instant(event_log).value_or(latest));
  return team;
}

}  // namespace quarvex::course_history
