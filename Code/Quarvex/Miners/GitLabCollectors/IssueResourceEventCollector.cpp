#include "Quarvex/Miners/GitLabCollectors/IssueResourceEventCollector.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "Quarvex/Miners/GitLabCollectors/GitLabAnswer.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex {
namespace {

namespace answer = gitlab_answer;

constexpr double kSameChangeSeconds = 5.0;

ActivityRow event_row(std::int64_t iid, std::string activity, const Json& event, const std::string& what) {
  return ActivityRow{iid, std::move(activity), answer::stored_time(event, "created_at", what),
                     answer::actor_name(event, "user", what)};
}

// The change a row stands for, in the terms of the event rows; empty for any other row.
std::string_view change_kind(std::string_view activity) {
  if (activity == "closed" || activity.starts_with("closed via ")) return "closed";
  if (activity == "reopened") return "reopened";
  if (activity == "changed milestone") return "changed milestone";
  return {};
}

bool same_change(const ActivityRow& note, const ActivityRow& event) {
  return !change_kind(event.activity).empty() && change_kind(note.activity) == change_kind(event.activity) &&
         note.actor == event.actor &&
         std::abs(TimeStringParser::calculate_time_diff(note.time, event.time)) <= kSameChangeSeconds;
}

std::string issue_part(const char* part, std::int64_t iid, const std::string& project) {
  return std::string("the ") + part + " of issue " + std::to_string(iid) + " of project " + project;
}

}  // namespace

IssueResourceEventCollector::IssueResourceEventCollector() = default;

// The lists are checked as the rows read them off the stored record, so a list that cannot give
// its rows fails while mining, naming the issue and the project.
Json IssueResourceEventCollector::collect_single_issue_state_events(std::int64_t iid) {
  const std::string what = issue_part("state events", iid, apiService.current_project());
  Json events = apiService.get_issue_state_events(iid).value_or(Json());
  state_event_rows(iid, events, what);
  return events;
}

Json IssueResourceEventCollector::collect_single_issue_milestone_events(std::int64_t iid) {
  const std::string what = issue_part("milestone events", iid, apiService.current_project());
  Json events = apiService.get_issue_milestone_events(iid).value_or(Json());
  milestone_event_rows(iid, events, what);
  return events;
}

std::vector<ActivityRow> state_event_rows(std::int64_t iid, const Json& events, const std::string& what) {
  std::vector<ActivityRow> rows;
  if (events.is_null()) return rows;
  for (const Json& event : answer::list(events, what)) {
    rows.push_back(event_row(iid, answer::text(event, "state", what), event, what));
  }
  return rows;
}

std::vector<ActivityRow> milestone_event_rows(std::int64_t iid, const Json& events, const std::string& what) {
  std::vector<ActivityRow> rows;
  if (events.is_null()) return rows;
  for (const Json& event : answer::list(events, what)) {
    rows.push_back(event_row(iid, "changed milestone", event, what));
  }
  return rows;
}

std::vector<std::size_t> unnoted_event_positions(const std::vector<ActivityRow>& note_rows,
                                                 const std::vector<ActivityRow>& event_rows) {
  std::vector<bool> note_used(note_rows.size(), false);
  std::vector<std::size_t> kept;
  for (std::size_t e = 0; e < event_rows.size(); ++e) {
    bool noted = false;
    for (std::size_t i = 0; i < note_rows.size() && !noted; ++i) {
      if (!note_used[i] && same_change(note_rows[i], event_rows[e])) note_used[i] = noted = true;
    }
    if (!noted) kept.push_back(e);
  }
  return kept;
}

std::vector<ActivityRow> rows_not_noted(const std::vector<ActivityRow>& note_rows,
                                        std::vector<ActivityRow> event_rows) {
  std::vector<ActivityRow> kept;
  for (std::size_t e : unnoted_event_positions(note_rows, event_rows)) kept.push_back(std::move(event_rows[e]));
  return kept;
}

}  // namespace quarvex
