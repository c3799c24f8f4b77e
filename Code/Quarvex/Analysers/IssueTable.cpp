#include "Quarvex/Analysers/IssueTable.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "Quarvex/Analysers/IssueTimes.hpp"
#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/EventLog/RecordShape.hpp"
#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex {
namespace {

namespace info_key = log_keys::general_info;
namespace note_key = log_keys::note;

// The members of "_general_info" the rows read, themselves or through IssueTimes.
constexpr std::array kInfoKeys = [] {
  using G = GlGeneralIssueInfo;
  return std::array{record_key<G>(info_key::iid),
                    record_key<G>(info_key::title),
                    record_key<G>(info_key::state),
                    record_key<G>(info_key::creation_time),
                    record_key<G>(info_key::update_time),
                    record_key<G>(info_key::closing_time),
                    record_key<G>(info_key::author),
                    record_key<G>(info_key::notes_count),
                    record_key<G>(info_key::labels),
                    record_key<G>(info_key::participants),
                    record_key<G>(info_key::assigne),
                    record_key<G>(info_key::milestone_assigned),
                    record_key<G>(info_key::issue_type),
                    record_key<G>(info_key::confidential),
                    record_key<G>(info_key::milestone_title),
                    record_key<G>(info_key::web_url)};
}();
consteval std::string_view read_info(std::string_view key) { return declared_key(kInfoKeys, key); }

// A note's members the rows read, themselves or through IssueTimes.
constexpr std::string_view kNoteAuthor = record_key<GlNote>(note_key::author);
constexpr std::array kNoteKeys{record_key<GlNote>(note_key::timestamp), record_key<GlNote>(note_key::activity),
                               record_key<GlNote>(note_key::content), record_key<GlNote>(note_key::author)};

// What the rows read of the stored milestones.
constexpr std::array kMilestoneKeys{record_key<GlMilestoneInfo>(log_keys::milestone::iid),
                                    record_key<GlMilestoneInfo>(log_keys::milestone::title)};
consteval std::string_view milestone_key(std::string_view key) { return declared_key(kMilestoneKeys, key); }

constexpr double kSecondsPerHour = 3600.0;
constexpr std::string_view kMilestoneNote = "changed milestone to %";

Json hours(const std::optional<double>& seconds) { return seconds ? Json(*seconds / kSecondsPerHour) : Json(); }

Json timestamp_or_null(const Json& stored_time) {
  if (stored_time.is_null()) return Json();
  return TimeStringParser::xml_date_time_of_stored_time(stored_time.get<std::string>());
}

bool is_web_address(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
  };
  return starts("https://") || starts("http://");
}

// A project path as it goes into an address: its segments' characters outside the unreserved set
// percent-encoded, the slashes kept.
std::string encoded_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return out;
}

// How a note names a milestone: %"Sprint 4" by its title, %v1.0 by a title without spaces, %2 by
// the project milestone's iid.
struct MilestoneReference {
  std::string text;
  bool quoted;
};

// "changed milestone to %"Sprint 4"" or "changed milestone to %v1.0 and …" -> the reference.
std::optional<MilestoneReference> milestone_of_note(const std::string& content) {
  const auto at = content.find(kMilestoneNote);
  if (at == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(content).substr(at + kMilestoneNote.size());
  if (rest.starts_with('"')) {
    const auto end = rest.find('"', 1);
    if (end == std::string_view::npos) return std::nullopt;
    return MilestoneReference{std::string(rest.substr(1, end - 1)), true};
  }
  const auto end = rest.find_first_of(" \t\n");
  const std::string_view title = rest.substr(0, end);
  if (title.empty()) return std::nullopt;
  return MilestoneReference{std::string(title), false};
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The title a reference stands for among the project's stored milestones; "" for a number no
// stored milestone has (a log from before milestones kept their iid).
std::string resolved_title(const MilestoneReference& reference, const Json& milestones) {
  if (reference.quoted || !all_digits(reference.text)) return reference.text;
  for (const auto& milestone : milestones) {
    const auto iid = milestone.find(milestone_key(log_keys::milestone::iid));
    if (iid != milestone.end() && iid->is_number_integer() &&
        std::to_string(iid->get<std::int64_t>()) == reference.text) {
      return milestone.at(milestone_key(log_keys::milestone::title)).get<std::string>();
    }
  }
  for (const auto& milestone : milestones) {
    if (milestone.at(milestone_key(log_keys::milestone::title)) == reference.text) return reference.text;
  }
  return "";
}

// The title by GitLab's milestone events: the last one added and not removed since.
std::optional<std::string> milestone_of_events(const Json& events) {
  std::optional<std::string> current;
  for (const auto& event : events) {
    const std::string title = event.at("milestone").at("title").get<std::string>();
    if (event.at("action").get<std::string>() == "add") {
      current = title;
    } else if (current == title) {
      current.reset();
    }
  }
  return current;
}

Json person_event(const char* action, const Json& person, Json at) {
  return {{"action", action}, {"person", person.is_string() ? person : Json()}, {"at", std::move(at)}};
}

const Json* list_member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? &*found : nullptr;
}

// Closes and reopens by GitLab's state events where the server kept any, else by the notes.
void add_state_changes(const Json& issue, Json& events) {
  const Json* states = list_member(issue, log_keys::issue::issue_state_events);
  if (states && !states->empty()) {
    for (const auto& change : *states) {
      const Json& state = change.at("state");
      if (state != "closed" && state != "reopened") continue;
      const auto user = change.find("user");
      const Json name = user != change.end() && user->is_object() && user->contains("name") ? user->at("name") : Json();
      const auto at = TimeStringParser::format_time_string(change.at("created_at").get<std::string>());
      events.push_back(person_event(state == "closed" ? "closed" : "reopened", name,
                                    TimeStringParser::xml_date_time_of_stored_time(*at)));
    }
    return;
  }
  for (const auto& note : issue.at(log_keys::issue::issue_notes)) {
    const Json& activity = note.at(EventLogIssues::kNoteActivity);
    if (activity != "closed" && activity != "reopened") continue;
    events.push_back(person_event(activity == "closed" ? "closed" : "reopened", note.at(kNoteAuthor),
                                  timestamp_or_null(note.at(EventLogIssues::kNoteTime))));
  }
}

// Who opened, closed, reopened and commented on the issue, and when, in time order: the events
// the analysis' per-person bars count, so that a bar can list the very events it counts.
Json person_events(const Json& issue, const Json& info) {
  Json events = Json::array();
  events.push_back(person_event("opened", info.at(read_info(info_key::author)),
                                timestamp_or_null(info.at(read_info(info_key::creation_time)))));
  add_state_changes(issue, events);
  for (const auto& note : issue.at(log_keys::issue::issue_notes)) {
    if (note.at(EventLogIssues::kNoteActivity) != "commented on") continue;
    events.push_back(person_event("commented on", note.at(kNoteAuthor),
                                  timestamp_or_null(note.at(EventLogIssues::kNoteTime))));
  }
  std::stable_sort(events.begin(), events.end(), [](const Json& a, const Json& b) {
    return a.at("at").is_string() && b.at("at").is_string() && a.at("at").get_ref<const std::string&>() < b.at("at").get_ref<const std::string&>();
  });
  return events;
}

Json assignee_name(const EventLogIssues::Issue& issue) {
  if (!issue_times::has_assignee(issue)) return Json();
  return issue.field(EventLogIssues::Field::assignee).at("name");
}

// Issues stored before the type and confidentiality were kept were plain, open issues.
Json issue_type(const Json& info) {
  const auto type = info.find(read_info(info_key::issue_type));
  return type != info.end() && type->is_string() ? *type : Json("issue");
}

bool confidential(const Json& info) {
  const auto flag = info.find(read_info(info_key::confidential));
  return flag != info.end() && flag->is_boolean() && flag->get<bool>();
}

Json row(const Json& issue, const Json& milestones, const IssueAddresses& addresses) {
  const Json& info = issue.at(log_keys::issue::general_info);
  const EventLogIssues::Issue stored(issue);
  return {{"iid", info.at(read_info(info_key::iid)).get<std::int64_t>()},
          {"title", info.at(read_info(info_key::title)).get<std::string>()},
          {"state", info.at(read_info(info_key::state)).get<std::string>()},
          {"author", info.at(read_info(info_key::author)).get<std::string>()},
          {"assignee", assignee_name(stored)},
          {"labels", info.at(read_info(info_key::labels)).get<std::vector<std::string>>()},
          {"milestone", IssueTable::milestone(issue, milestones)},
          {"participants", info.at(read_info(info_key::participants)).get<std::vector<std::string>>()},
          {"created_at", timestamp_or_null(info.at(read_info(info_key::creation_time)))},
          {"updated_at", timestamp_or_null(info.at(read_info(info_key::update_time)))},
          {"closed_at", timestamp_or_null(info.at(read_info(info_key::closing_time)))},
          {"hours_to_close", hours(issue_times::seconds_to_close(stored))},
          {"hours_to_first_assignment", hours(issue_times::seconds_to_first_assignment(stored))},
          {"notes_count", info.at(read_info(info_key::notes_count)).get<std::int64_t>()},
          {"web_url", IssueTable::web_url(info, addresses)},
          {"events", person_events(issue, info)},
          {"issue_type", issue_type(info)},
          {"confidential", confidential(info)}};
}

}  // namespace

const JsonShape& IssueTable::event_log_shape() {
  // GitLab's milestone events, kept as sent: their keys are the server's.
  static const JsonShape milestone_events{{{"action", {}}, {"milestone", {{{"title", {}}}}}}};
  static const JsonShape state_events{{{"state", {}}, {"created_at", {}}, {"user", {{{"name", {}}}}}}};
  static const JsonShape shape = record_shape<GlProjectInfos>({
      {log_keys::project::issues,
       record_shape<GlIssue>({{log_keys::issue::general_info, record_shape<GlGeneralIssueInfo>(kInfoKeys)},
                              {log_keys::issue::issue_notes, record_shape<GlNote>(kNoteKeys)},
                              {log_keys::issue::issue_milestone_events, milestone_events},
                              {log_keys::issue::issue_state_events, state_events}})},
      {log_keys::project::milestone_statistics, record_shape<GlMilestoneInfo>(kMilestoneKeys)},
      {log_keys::project::gitlab_url},
  });
  return shape;
}

Json IssueTable::rows(const Json& event_log, const IssueAddresses& addresses) {
  const auto stored = event_log.find(log_keys::project::milestone_statistics);
  const Json milestones = stored != event_log.end() && stored->is_array() ? *stored : Json::array();
  Json rows = Json::array();
  for (const auto& issue : event_log.at(log_keys::project::issues)) rows.push_back(row(issue, milestones, addresses));
  return rows;
}

Json IssueTable::web_url(const Json& general_info, const IssueAddresses& addresses) {
  std::string url;
  if (const auto stored = general_info.find(read_info(info_key::web_url));
      stored != general_info.end() && stored->is_string()) {
    url = stored->get<std::string>();
  } else if (addresses.project_path) {
    url = addresses.server_url;
    if (!url.empty() && url.back() != '/') url += '/';
    url += encoded_path(*addresses.project_path) + "/-/issues/" +
           std::to_string(general_info.at(read_info(info_key::iid)).get<std::int64_t>());
  }
  return is_web_address(url) ? Json(url) : Json();
}

Json IssueTable::milestone(const Json& issue, const Json& milestones) {
  const Json& info = issue.at(log_keys::issue::general_info);
  if (!info.at(read_info(info_key::milestone_assigned)).get<bool>()) return Json();
  if (const auto named = info.find(read_info(info_key::milestone_title)); named != info.end() && named->is_string())
    return *named;
  if (const auto events = issue.find(log_keys::issue::issue_milestone_events);
      events != issue.end() && events->is_array()) {
    if (auto title = milestone_of_events(*events)) return *title;
  }
  std::optional<MilestoneReference> reference;
  for (const auto& note : issue.at(log_keys::issue::issue_notes)) {
    if (auto named = milestone_of_note(note.at(EventLogIssues::kNoteContent).get<std::string>()))
      reference = std::move(named);
  }
  return reference ? Json(resolved_title(*reference, milestones)) : Json("");
}

}  // namespace quarvex
