#include "Quarvex/Analysers/FlowHistory.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/EventLog/RecordShape.hpp"
#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"
#include "Quarvex/Utils/JsonMembers.hpp"
#include "Quarvex/Utils/CivilCalendar.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex::flow_history {
namespace {

namespace info_key = log_keys::general_info;
namespace issue_key = log_keys::issue;
namespace note_key = log_keys::note;
namespace milestone_key = log_keys::milestone;

constexpr std::array kInfoKeys = [] {
  using G = GlGeneralIssueInfo;
  return std::array{record_key<G>(info_key::iid),          record_key<G>(info_key::title),
                    record_key<G>(info_key::creation_time), record_key<G>(info_key::closing_time),
                    record_key<G>(info_key::milestone_title), record_key<G>(info_key::web_url)};
}();
consteval std::string_view info(std::string_view key) { return declared_key(kInfoKeys, key); }

constexpr std::array kNoteKeys{record_key<GlNote>(note_key::timestamp), record_key<GlNote>(note_key::activity)};
consteval std::string_view note(std::string_view key) { return declared_key(kNoteKeys, key); }

constexpr std::array kLabelEventKeys{record_key<GlLabelEvent>(log_keys::label_event::label_name),
                                     record_key<GlLabelEvent>(log_keys::label_event::timestamp)};

constexpr std::array kMilestoneKeys{
    record_key<GlMilestoneInfo>(milestone_key::id), record_key<GlMilestoneInfo>(milestone_key::title),
    record_key<GlMilestoneInfo>(milestone_key::created_at), record_key<GlMilestoneInfo>(milestone_key::due_date),
    record_key<GlMilestoneInfo>(milestone_key::start_date)};
consteval std::string_view milestone(std::string_view key) { return declared_key(kMilestoneKeys, key); }

template <class T>
void sort_by_time(std::vector<T>& changes) {
  std::stable_sort(changes.begin(), changes.end(), [](const T& a, const T& b) { return a.at < b.at; });
}

// GitLab's resource state events where the server kept any, else the notes that tell a close or
// a reopen; and the stored closing time where neither tells the last close.
std::vector<FlowStateChange> state_changes_of(const Json& issue, const Json& general_info) {
  std::vector<FlowStateChange> changes;
  const Json* events = json_member(issue, issue_key::issue_state_events);
  // Issues brought over from other trackers have no state events but may have the notes.
  if (events && events->is_array() && !events->empty()) {
    for (const Json& event : *events) {
      const auto state = text_member(event, "state");
      const auto at = text_member(event, "created_at");
      if (!state || !at || (*state != "closed" && *state != "reopened")) continue;
      changes.push_back({instant_of_timestamp(*at), *state == "closed"});
    }
  } else if (const Json* notes = json_member(issue, issue_key::issue_notes); notes && notes->is_array()) {
    for (const Json& stored : *notes) {
      const auto activity = text_member(stored, note(note_key::activity));
      const auto at = text_member(stored, note(note_key::timestamp));
      if (!activity || !at || (*activity != "closed" && *activity != "reopened")) continue;
      changes.push_back({instant_of_stored_time(*at), *activity == "closed"});
    }
  }
  sort_by_time(changes);
  if (const auto closing = text_member(general_info, info(info_key::closing_time))) {
    const FlowInstant closed = instant_of_stored_time(*closing);
    if (changes.empty() || (!changes.back().closed && changes.back().at <= closed)) {
      changes.push_back({closed, true});
    }
  }
  return changes;
}

std::vector<FlowLabelChange> label_changes_of(const Json& issue) {
  std::vector<FlowLabelChange> changes;
  const Json* events = json_member(issue, issue_key::issue_label_changes);
  if (events && events->is_array()) {
    for (const Json& event : *events) {
      const auto action = text_member(event, "action");
      const auto at = text_member(event, "created_at");
      const Json* label = json_member(event, "label");
      const auto name = label ? text_member(*label, "name") : std::nullopt;
      if (!action || !at || !name || (*action != "add" && *action != "remove")) continue;
      changes.push_back({instant_of_timestamp(*at), *name, *action == "add"});
    }
  } else if (const Json* added = json_member(issue, issue_key::issue_label_events); added && added->is_array()) {
    // Logs from before removals were kept: additions only.
    for (const Json& event : *added) {
      const auto name = text_member(event, kLabelEventKeys[0]);
      const auto at = text_member(event, kLabelEventKeys[1]);
      if (name && at) changes.push_back({instant_of_stored_time(*at), *name, true});
    }
  }
  sort_by_time(changes);
  return changes;
}

void read_milestone_changes(const Json& issue, FlowIssue& flow) {
  const Json* events = json_member(issue, issue_key::issue_milestone_events);
  flow.milestone_events_known = events && events->is_array();
  if (!flow.milestone_events_known) return;
  for (const Json& event : *events) {
    const auto action = text_member(event, "action");
    const auto at = text_member(event, "created_at");
    const Json* stone = json_member(event, "milestone");
    if (!action || !at || !stone || !stone->is_object() || (*action != "add" && *action != "remove")) continue;
    flow.milestone_changes.push_back({instant_of_timestamp(*at), integer_member(*stone, "id"),
                                      text_member(*stone, "title").value_or(""), *action == "add"});
  }
  sort_by_time(flow.milestone_changes);
}

FlowIssue flow_issue_of(const Json& issue, const std::function<Json(const Json& general_info)>& web_url) {
  const Json& general_info = issue.at(issue_key::general_info);
  FlowIssue flow;
  flow.iid = general_info.at(info(info_key::iid)).get<std::int64_t>();
  flow.title = text_member(general_info, info(info_key::title)).value_or("");
  flow.web_url = web_url(general_info);
  flow.created = instant_of_stored_time(general_info.at(info(info_key::creation_time)).get<std::string>());
  flow.state_changes = state_changes_of(issue, general_info);
  flow.label_changes = label_changes_of(issue);
  read_milestone_changes(issue, flow);
  flow.milestone_title = text_member(general_info, info(info_key::milestone_title));
  return flow;
}

}  // namespace

std::vector<FlowMilestone> milestones_of(const Json& stored) {
  std::vector<FlowMilestone> found;
  if (!stored.is_array()) return found;
  for (const Json& entry : stored) {
    FlowMilestone stone;
    stone.id = integer_member(entry, milestone(milestone_key::id));
    stone.title = text_member(entry, milestone(milestone_key::title)).value_or("");
    if (const auto start = text_member(entry, milestone(milestone_key::start_date))) {
      stone.first_day = day_of_written_date(*start);
    } else if (const auto created = text_member(entry, milestone(milestone_key::created_at))) {
      stone.first_day = day_of_written_date(*created);
    } else {
      continue;  // no dates to draw it over
    }
    if (const auto due = text_member(entry, milestone(milestone_key::due_date))) stone.due_day = day_of_written_date(*due);
    found.push_back(std::move(stone));
  }
  return found;
}

std::optional<FlowInstant> analysis_instant(const Json& event_log) {
  const auto text = text_member(event_log, log_keys::project::analysis_date);
  int day = 0, month = 0, year = 0, hour = 0, minute = 0;
  char tail = 0;
  if (!text || std::sscanf(text->c_str(), "%2d/%2d/%4d %2d:%2d%c", &day, &month, &year, &hour, &minute, &tail) != 5) {
    return std::nullopt;
  }
  return days_from_civil(year, month, day) * kMillisPerDay + (hour * 60 + minute) * 60'000LL;
}

namespace {

FlowInstant latest_instant(const FlowIssue& issue) {
  FlowInstant latest = issue.created;
  if (!issue.state_changes.empty()) latest = std::max(latest, issue.state_changes.back().at);
  if (!issue.label_changes.empty()) latest = std::max(latest, issue.label_changes.back().at);
  if (!issue.milestone_changes.empty()) latest = std::max(latest, issue.milestone_changes.back().at);
  return latest;
}

}  // namespace

const JsonShape& event_log_shape() {
  // GitLab's resource events, kept as sent: their keys are the server's.
  static const JsonShape label_changes{{{"action", {}}, {"created_at", {}}, {"label", {{{"name", {}}}}}}};
  static const JsonShape state_events{{{"state", {}}, {"created_at", {}}}};
  static const JsonShape milestone_events{
      {{"action", {}}, {"created_at", {}}, {"milestone", {{{"id", {}}, {"title", {}}}}}}};
  static const JsonShape shape = record_shape<GlProjectInfos>({
      {log_keys::project::analysis_date},
      {log_keys::project::issues,
       record_shape<GlIssue>({{issue_key::general_info, record_shape<GlGeneralIssueInfo>(kInfoKeys)},
                              {issue_key::issue_notes, record_shape<GlNote>(kNoteKeys)},
                              {issue_key::issue_label_events, record_shape<GlLabelEvent>(kLabelEventKeys)},
                              {issue_key::issue_state_events, state_events},
                              {issue_key::issue_milestone_events, milestone_events},
                              {issue_key::issue_label_changes, label_changes}})},
      {log_keys::project::milestone_statistics, record_shape<GlMilestoneInfo>(kMilestoneKeys)},
      {log_keys::project::gitlab_url},  // whose log it is
  });
  return shape;
}

FlowLog gather(const Json& event_log, const std::function<Json(const Json& general_info)>& web_url) {
  FlowLog log;
  for (const Json& issue : event_log.at(log_keys::project::issues)) log.issues.push_back(flow_issue_of(issue, web_url));
  if (const Json* milestones = json_member(event_log, log_keys::project::milestone_statistics)) {
    log.milestones = milestones_of(*milestones);
  }
  FlowInstant latest = 0;
  for (const FlowIssue& issue : log.issues) latest = std::max(latest, latest_instant(issue));
  log.as_of = std::max(latest, analysis_instant(event_log).value_or(latest));
  return log;
}

FlowInstant instant_of_stored_time(const std::string& stored_time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  const int read = std::sscanf(stored_time.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d", &year, &month, &day, &hour,
                               &minute, &second, &millis);
  if (read < 6) throw TimeFormatError("\"" + stored_time + "\" is no stored UTC time (YYYY-MM-DD HH:MM:SS.mmm)");
  return days_from_civil(year, month, day) * kMillisPerDay + ((hour * 60LL + minute) * 60 + second) * 1000 +
         (read == 7 ? millis : 0);
}

FlowInstant instant_of_timestamp(const std::string& timestamp) {
  return instant_of_stored_time(TimeStringParser::format_time_string(timestamp).value());
}

std::int64_t day_of_written_date(const std::string& date) {
  int year = 0, month = 0, day = 0;
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3 || month < 1 || month > 12 || day < 1 ||
      day > 31) {
    throw TimeFormatError("\"" + date + "\" does not begin with a date (YYYY-MM-DD)");
  }
  return days_from_civil(year, month, day);
}

std::string date_text(std::int64_t day) {
  const CivilDate date = civil_from_days(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string instant_text(FlowInstant instant) {
  const std::int64_t day = instant >= 0 ? instant / kMillisPerDay : (instant - kMillisPerDay + 1) / kMillisPerDay;
  const std::int64_t millis = instant - day * kMillisPerDay;
  char text[40];
  std::snprintf(text, sizeof text, "%sT%02lld:%02lld:%02lld.%03lldZ", date_text(day).c_str(),
                static_cast<long long>(millis / 3'600'000), static_cast<long long>(millis / 60'000 % 60),
                static_cast<long long>(millis / 1000 % 60), static_cast<long long>(millis % 1000));
  return text;
}

}  // namespace quarvex::flow_history
