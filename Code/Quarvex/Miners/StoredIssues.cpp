#include "Quarvex/Miners/StoredIssues.hpp"

#include <charconv>
#include <sstream>
#include <string_view>
#include <tuple>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/EventLog/EventLogServer.hpp"
#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueResourceEventCollector.hpp"
#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/NestedObjectJsonConverter.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex {
namespace {

// Callers have checked the record's layout, so every member read here is there as a text.
const std::string& text_of(const Json& object, std::string_view key) {
  return object.at(key).get_ref<const std::string&>();
}

// Notes and label events name their time and actor alike.
static_assert(log_keys::note::timestamp == log_keys::label_event::timestamp &&
              log_keys::note::author == log_keys::label_event::author);

// A row with the part of the record it was read off.
struct SourcedRow {
  ActivityRow row;
  const Json* source = nullptr;
};

void add_rows(std::vector<SourcedRow>& rows, std::int64_t iid, const Json& list, std::string_view activity) {
  if (!list.is_array()) return;
  for (const Json& item : list) {
    rows.push_back({{iid, text_of(item, activity), text_of(item, log_keys::note::timestamp),
                     text_of(item, log_keys::note::author)},
                    &item});
  }
}

std::vector<ActivityRow> plain(const std::vector<SourcedRow>& rows) {
  std::vector<ActivityRow> plain_rows;
  for (const SourcedRow& row : rows) plain_rows.push_back(row.row);
  return plain_rows;
}

// Each row an issue record gives, in CSV order: creation, notes, label events, then the closes,
// reopens and milestone changes that no note told.
struct IssueRows {
  std::vector<SourcedRow> created;
  std::vector<SourcedRow> notes;
  std::vector<SourcedRow> label_events;
  std::vector<SourcedRow> state_events;
  std::vector<SourcedRow> milestone_events;
};

IssueRows issue_rows(const Json& issue) {
  const std::int64_t iid = issue.at(log_keys::issue::issue_id).get<std::int64_t>();
  IssueRows rows;
  if (const Json& general = issue.at(log_keys::issue::general_info); general.is_object()) {
    rows.created.push_back({{iid, "created", text_of(general, log_keys::general_info::creation_time),
                             text_of(general, log_keys::general_info::author)},
                            &general});
  }
  add_rows(rows.notes, iid, issue.at(log_keys::issue::issue_notes), log_keys::note::activity);
  add_rows(rows.label_events, iid, issue.at(log_keys::issue::issue_label_events), log_keys::label_event::label_name);
  const std::string of_issue = " of issue " + std::to_string(iid);
  const Json& state_events = issue.at(log_keys::issue::issue_state_events);
  const Json& milestone_events = issue.at(log_keys::issue::issue_milestone_events);
  std::vector<SourcedRow> events;
  for (ActivityRow& row : state_event_rows(iid, state_events, "the state events" + of_issue)) {
    events.push_back({std::move(row), nullptr});
  }
  const std::size_t state_count = events.size();
  std::size_t k = 0;
  for (ActivityRow& row : milestone_event_rows(iid, milestone_events, "the milestone events" + of_issue)) {
    events.push_back({std::move(row), &milestone_events.at(k++)});
  }
  for (std::size_t e : unnoted_event_positions(plain(rows.notes), plain(events))) {
    (e < state_count ? rows.state_events : rows.milestone_events).push_back(std::move(events[e]));
  }
  return rows;
}

template <class Visit>
void each_row(const IssueRows& rows, Visit&& visit) {
  for (const auto* part :
       {&rows.created, &rows.notes, &rows.label_events, &rows.state_events, &rows.milestone_events}) {
    for (const SourcedRow& row : *part) visit(row, part);
  }
}

template <class T>
std::vector<std::string> field_keys() {
  std::vector<std::string> keys;
  std::apply([&](const auto&... f) { (keys.emplace_back(f.key), ...); }, T::fields());
  return keys;
}

// A stored log nested beyond the bound of every other input: copying or writing it would recurse
// that deep.
struct TooDeep {};

}  // namespace

IssueEntry issue_entry(const Json& issue) {
  const std::int64_t iid = issue.at(log_keys::issue::issue_id).get<std::int64_t>();
  std::vector<ActivityRow> rows;
  each_row(issue_rows(issue), [&](const SourcedRow& row, const auto*) { rows.push_back(row.row); });
  std::ostringstream text;
  NestedObjectJsonConverter::write_value(text, issue, GlIssue::kDepthInEventLog);
  // Kept until the files are written, so without the spare capacity that growing them left.
  std::string csv_lines = CsvCreator::csv_lines(rows);
  csv_lines.shrink_to_fit();
  return {GlIssue::from_json_text(iid, text.str()), std::move(csv_lines)};
}

IssueEntry issue_entry(const GlIssue& issue) { return issue_entry(Json(issue)); }

namespace {

const OcelMilestone* milestone_named(const std::vector<OcelMilestone>& milestones, std::string_view title) {
  for (const OcelMilestone& milestone : milestones) {
    if (milestone.title == title) return &milestone;
  }
  return nullptr;
}

// The milestone a note names: %"a title", %title or, in old notes, %iid.
std::optional<OcelMilestone> milestone_of_note(const std::string& content,
                                               const std::vector<OcelMilestone>& milestones) {
  for (std::size_t at = content.find('%'); at != std::string::npos; at = content.find('%', at + 1)) {
    const std::string_view rest = std::string_view(content).substr(at + 1);
    std::string_view name = rest.substr(0, rest.find_first_of(" \t\n"));
    if (rest.starts_with('"')) name = rest.substr(1, rest.find('"', 1) - 1);
    if (const OcelMilestone* named = milestone_named(milestones, name)) return *named;
    for (const OcelMilestone& milestone : milestones) {
      if (milestone.iid && name == std::to_string(*milestone.iid)) return milestone;
    }
  }
  return std::nullopt;
}

// The merge request of this project a note names as !iid.
std::optional<std::int64_t> merge_request_of_note(const std::string& content) {
  for (std::size_t at = content.find('!'); at != std::string::npos; at = content.find('!', at + 1)) {
    if (at > 0 && content[at - 1] != ' ') continue;
    std::int64_t iid = 0;
    const char* first = content.data() + at + 1;
    const auto [end, error] = std::from_chars(first, content.data() + content.size(), iid);
    if (error == std::errc() && end != first && iid > 0) return iid;
  }
  return std::nullopt;
}

// A resource milestone event's milestone as GitLab sent it, taken from the project's list when
// it is there.
std::optional<OcelMilestone> milestone_of_event(const Json& event, const std::vector<OcelMilestone>& milestones) {
  const auto found = event.find("milestone");
  if (found == event.end() || !found->is_object() || !found->contains("id") || !(*found)["id"].is_number_integer()) {
    return std::nullopt;
  }
  const Json& sent = *found;
  OcelMilestone milestone;
  milestone.id = sent["id"].get<std::int64_t>();
  for (const OcelMilestone& known : milestones) {
    if (known.id == milestone.id) return known;
  }
  auto text = [&](const char* key) {
    return sent.contains(key) && sent[key].is_string() ? sent[key].get<std::string>() : "";
  };
  milestone.title = text("title");
  milestone.state = text("state");
  milestone.updated_at = text("updated_at");
  if (sent.contains("iid") && sent["iid"].is_number_integer()) milestone.iid = sent["iid"].get<std::int64_t>();
  return milestone;
}

bool names_merge_request(const std::string& activity) {
  return activity == "created merge request" || activity == "closed via merge request" ||
         activity == "mentioned in merge request";
}

}  // namespace

OcelIssue ocel_issue(const Json& issue, const std::vector<OcelMilestone>& milestones) {
  OcelIssue result;
  result.iid = issue.at(log_keys::issue::issue_id).get<std::int64_t>();
  if (const Json& general = issue.at(log_keys::issue::general_info); general.is_object()) {
    result.title = text_of(general, log_keys::general_info::title);
    result.labels = general.at(log_keys::general_info::labels).get<std::vector<std::string>>();
    const Json& title = general.at(log_keys::general_info::milestone_title);
    if (title.is_string()) {
      const OcelMilestone* named = milestone_named(milestones, title.get_ref<const std::string&>());
      if (named) result.milestone = *named;
    }
  }
  const IssueRows rows = issue_rows(issue);
  each_row(rows, [&](const SourcedRow& row, const std::vector<SourcedRow>* part) {
    OcelIssueEvent event{row.row, std::nullopt, std::nullopt, std::nullopt};
    if (part == &rows.label_events && row.source->at(log_keys::label_event::label_id).is_number_integer()) {
      event.label = row.row.activity;
    } else if (part == &rows.notes) {
      const std::string& content = text_of(*row.source, log_keys::note::content);
      // A label note's rows are each named after the label it added.
      if (row.row.activity != "commented on" && content.find("added ~") != std::string::npos)
        event.label = row.row.activity;
      if (row.row.activity == "changed milestone") event.milestone = milestone_of_note(content, milestones);
      if (names_merge_request(row.row.activity)) event.merge_request = merge_request_of_note(content);
    } else if (part == &rows.milestone_events) {
      event.milestone = milestone_of_event(*row.source, milestones);
    }
    result.events.push_back(std::move(event));
  });
  return result;
}

OcelIssue ocel_issue(const GlIssue& issue, const std::vector<OcelMilestone>& milestones) {
  if (const std::string* text = issue.json_text()) return ocel_issue(Json::parse(*text), milestones);
  return ocel_issue(Json(issue), milestones);
}

std::optional<StoredIssues> read_stored_issues(const std::filesystem::path& path, const std::string& server_url,
                                               std::int64_t project_id) {
  std::optional<std::string> text = read_whole_file(path);
  if (!text) return std::nullopt;
  StoredIssues issues;
  std::vector<std::string> root_keys;
  std::optional<std::string> stored_url;
  bool usable = true;
  // Each issue is taken out as it is parsed and dropped from the tree, so the whole log's tree
  // never sits in memory; of the other members only the server is kept.
  auto take = [&](int depth, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    // `depth` counts the levels around the one that starts.
    const bool starts = event == E::object_start || event == E::array_start;
    if (starts && static_cast<std::size_t>(depth) >= kMaxJsonDepth) throw TooDeep{};
    if (depth == 1 && event == E::key) {
      root_keys.push_back(parsed.get<std::string>());
      return true;
    }
    const bool in_issues = !root_keys.empty() && root_keys.back() == log_keys::project::issues;
    if (depth == 2 && in_issues && event == E::object_end) {
      if (!usable) return false;
      const Json* general = parsed.is_object() ? &parsed[std::string(log_keys::issue::general_info)] : nullptr;
      if (!matches_fields<GlIssue>(parsed) || !general->is_object() ||
          (*general)[std::string(log_keys::general_info::project_id)] != project_id) {
        usable = false;
        return false;
      }
      std::string update_time = (*general)[std::string(log_keys::general_info::update_time)].get<std::string>();
      IssueEntry entry = issue_entry(parsed);
      const std::int64_t iid = entry.issue.issue_id();
      usable = issues.try_emplace(iid, StoredIssue{std::move(update_time), std::move(entry)}).second;
      return false;
    }
    const bool ends_value = event == E::value || event == E::object_end || event == E::array_end;
    if (depth == 1 && ends_value) {
      if (root_keys.back() == log_keys::project::gitlab_url && parsed.is_string())
        stored_url = parsed.get<std::string>();
      return false;
    }
    if (depth >= 2 && !in_issues && ends_value) return false;
    return true;
  };
  try {
    [[maybe_unused]] const Json rest = Json::parse(*text, take);  // the issues went to `issues`
  } catch (const Json::exception&) {
    return std::nullopt;  // cut, not JSON, or a member of the wrong type
  } catch (const TooDeep&) {
    return std::nullopt;
  } catch (const QuarvexError&) {
    return std::nullopt;  // events whose rows cannot be read
  }
  text.reset();
  if (!usable || root_keys != field_keys<GlProjectInfos>() || !stored_url || !same_server(*stored_url, server_url)) {
    return std::nullopt;
  }
  return issues;
}

}  // namespace quarvex
