#include "Quarvex/Miners/StoredIssues.hpp"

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

void add_rows(std::vector<ActivityRow>& rows, std::int64_t iid, const Json& list, std::string_view activity) {
  if (!list.is_array()) return;
  for (const Json& item : list) {
    rows.push_back({iid, text_of(item, activity), text_of(item, log_keys::note::timestamp),
                    text_of(item, log_keys::note::author)});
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
  if (const Json& general = issue.at(log_keys::issue::general_info); general.is_object()) {
    rows.push_back({iid, "created", text_of(general, log_keys::general_info::creation_time),
                    text_of(general, log_keys::general_info::author)});
  }
  std::vector<ActivityRow> note_rows;
  add_rows(note_rows, iid, issue.at(log_keys::issue::issue_notes), log_keys::note::activity);
  rows.insert(rows.end(), note_rows.begin(), note_rows.end());
  add_rows(rows, iid, issue.at(log_keys::issue::issue_label_events), log_keys::label_event::label_name);
  // Then the closes, reopens and milestone changes that no note told.
  const std::string of_issue = " of issue " + std::to_string(iid);
  std::vector<ActivityRow> event_rows =
      state_event_rows(iid, issue.at(log_keys::issue::issue_state_events), "the state events" + of_issue);
  for (ActivityRow& row : milestone_event_rows(iid, issue.at(log_keys::issue::issue_milestone_events),
                                               "the milestone events" + of_issue)) {
    event_rows.push_back(std::move(row));
  }
  for (ActivityRow& row : rows_not_noted(note_rows, std::move(event_rows))) rows.push_back(std::move(row));
  std::ostringstream text;
  NestedObjectJsonConverter::write_value(text, issue, GlIssue::kDepthInEventLog);
  // Kept until the files are written, so without the spare capacity that growing them left.
  std::string csv_lines = CsvCreator::csv_lines(rows);
  csv_lines.shrink_to_fit();
  return {GlIssue::from_json_text(iid, text.str()), std::move(csv_lines)};
}

IssueEntry issue_entry(const GlIssue& issue) { return issue_entry(Json(issue)); }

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
