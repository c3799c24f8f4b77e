#include "Quarvex/Analysers/TidyResults.hpp"

#include <map>

namespace quarvex::tidy {
namespace {

// Where the rows of one project and period go, before the figure and the value.
struct Place {
  const Request& request;
  std::optional<std::int64_t> project_id;
  std::string project;
  const TimeBox* box;  // null for the whole history
};

std::string figure_name(const std::string& key) { return key.starts_with("_") ? key.substr(1) : key; }

std::string day_of(const std::string& timestamp) { return timestamp.substr(0, 10); }

bool is_number(const Json& value) { return value.is_number(); }

// The member, or null when `object` is none or lacks it: payloads from older runs may lack parts.
const Json& member(const Json& object, const char* key) {
  static const Json none;
  if (!object.is_object()) return none;
  const auto found = object.find(key);
  return found == object.end() ? none : *found;
}

bool has_text(const Json& object, const char* key) { return member(object, key).is_string(); }

// A list's elements; nothing for anything else.
const Json& items(const Json& list) {
  static const Json empty = Json::array();
  return list.is_array() ? list : empty;
}

std::string gitlab_unit(const std::string& figure) {
  static const std::map<std::string, std::string> units{{"avg_title_length", "characters"},
                                                        {"avg_decr_length", "characters"},
                                                        {"median_participation", "people"},
                                                        {"mean_participation", "people"},
                                                        {"total_tasks", "tasks"},
                                                        {"completed_tasks", "tasks"},
                                                        {"time_spent", "notes"},
                                                        {"changed_time_estimate", "notes"},
                                                        {"total_commits", "commits"},
                                                        {"issue_commit_referencing", "notes"},
                                                        {"issue_cross_referencing", "notes"},
                                                        {"merge_requests", "merge requests"},
                                                        {"merge_requests_merged", "merge requests"},
                                                        {"labels", "labels"},
                                                        {"total_comments", "comments"},
                                                        {"mean_assigned_issues", "issues"},
                                                        {"median_assigned_issues", "issues"},
                                                        {"branch_information.total_branches", "branches"},
                                                        {"branch_information.merged_into_default", "branches"}};
  if (const auto found = units.find(figure); found != units.end()) return found->second;
  if (figure.ends_with("_hours")) return "hours";
  if (figure.find("issues") != std::string::npos || figure.ends_with("assigned")) return "issues";
  if (figure.find("milestones") != std::string::npos || figure == "active" || figure == "closed" ||
      figure.find("planed") != std::string::npos) {
    return "milestones";
  }
  if (figure.starts_with("branch_information.commits")) return "commits";
  return "count";
}

// "git.insert_delete_stat.total_insertions" -> "lines"
std::string repository_unit(const std::string& figure) {
  if (figure.find("insert") != std::string::npos || figure.find("deletion") != std::string::npos ||
      figure.find("lines") != std::string::npos) {
    return "lines";
  }
  if (figure.find("changed_files") != std::string::npos) return "files";
  if (figure.find("days_with") != std::string::npos) return "days";
  if (figure.ends_with(".pages")) return "pages";
  return "commits";
}

class RowsOf {
 public:
  RowsOf(const Place& place, std::vector<Row>& rows) : place_(place), rows_(rows) {}

  void add(const std::string& figure, const std::string& person, const Json& value, const std::string& unit) const {
    rows_.push_back({place_.request.scope, place_.project_id, place_.project,
                     place_.box ? day_of(place_.box->from_val) : "", place_.box ? day_of(place_.box->to_val) : "",
                     figure, person, is_number(value) ? value : Json(), unit});
  }

  // Each number of `record`, a nested record's under "outer.inner"; lists are left to the caller.
  template <class UnitOf>
  void numbers(const Json& record, const std::string& prefix, const std::string& person, UnitOf unit_of) const {
    if (!record.is_object()) return;
    for (const auto& [key, value] : record.items()) {
      const std::string figure = prefix + figure_name(key);
      // A duration with nothing to measure is an empty cell, not a missing row.
      if (value.is_number() || (value.is_null() && figure.ends_with("_hours")))
        add(figure, person, value, unit_of(figure));
      if (value.is_object()) numbers(value, figure + ".", person, unit_of);
    }
  }

  // [{"name": PERSON, "value": N}]
  void per_person(const Json& list, const std::string& figure, const std::string& unit) const {
    for (const Json& entry : items(list)) {
      if (has_text(entry, "name")) {
        add(figure, entry["name"].get<std::string>(), member(entry, "value"), unit);
      }
    }
  }

  // Each person's points, one figure per point: [{PERSON_KEY: PERSON, POINTS_KEY: [{name, value}]}].
  struct PointsOf {
    const char* person;
    const char* points;
    const char* name;
    const char* value;
    std::string figure_prefix;
    std::string unit;
  };
  void per_person_points(const Json& list, const PointsOf& keys) const {
    for (const Json& entry : items(list)) {
      if (!has_text(entry, keys.person)) continue;
      for (const Json& point : items(member(entry, keys.points))) {
        if (has_text(point, keys.name)) {
          add(keys.figure_prefix + point[keys.name].get<std::string>(), entry[keys.person].get<std::string>(),
              member(point, keys.value), keys.unit);
        }
      }
    }
  }

  // [{"name": PERSON, "series": [{"name": ACTION, "value": N}]}]
  void per_person_series(const Json& list) const {
    per_person_points(list, {"name", "series", "name", "value", "", "events"});
  }

  // [{"user": PERSON, "branches": [{"branch_name", "commits"}]}]
  void branch_commits(const Json& list) const {
    per_person_points(list, {"user", "branches", "branch_name", "commits", "commits_on_branch:", "commits"});
  }

 private:
  const Place& place_;
  std::vector<Row>& rows_;
};

std::string project_name_of(const Json& raw) {
  for (const char* section : {"_general_project_info", "_project_time_infos", "_used_features"}) {
    if (const Json& name = member(member(raw, section), "_project_name"); name.is_string())
      return name.get<std::string>();
  }
  return "";
}

void add_gitlab_rows(const Json& raw, const RowsOf& rows) {
  const Json& general = member(raw, "_general_project_info");
  rows.numbers(general, "", "", gitlab_unit);
  if (general.is_object()) {
    rows.per_person(member(general, "_user_participation"), "participation", "issues");
    for (const char* series :
         {"_statistic_open_closed_comment", "_statistic_pushed_commit", "_statistic_assignment_mentioned"}) {
      rows.per_person_series(member(general, series));
    }
    rows.branch_commits(member(general, "_user_branch_commit_stat"));
  }
  rows.numbers(member(raw, "_project_time_infos"), "", "", gitlab_unit);
  rows.numbers(member(raw, "_used_features"), "", "", gitlab_unit);
  rows.numbers(member(raw, "_milestone_statistics"), "", "", gitlab_unit);
}

const TimeBox* box_of(const Request& request, std::size_t period) {
  return period < request.boxes.size() ? &request.boxes[period] : nullptr;
}

const Json& element(const Json& list, std::size_t index) {
  static const Json none;
  return list.is_array() && index < list.size() ? list[index] : none;
}

// `prefix` names the clone the figures are of: "git." or "wiki.".
void add_repository_rows(const std::string& prefix, const Json& statistics, const Json& users, const RowsOf& rows) {
  rows.numbers(statistics, prefix, "", repository_unit);
  if (!users.is_array()) return;
  for (const Json& user : users) {
    if (has_text(user, "_user_name")) {
      rows.numbers(user, prefix, user["_user_name"].get<std::string>(), repository_unit);
    }
  }
}

// RFC 4180, with text that a spreadsheet would run as a formula made plain text.
std::string text_cell(const std::string& text) {
  std::string cell = text;
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos) cell = "'" + cell;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string number_cell(const Json& value) { return value.is_number() ? value.dump() : ""; }

std::string person_of(const Row& row, const Pseudonyms* pseudonyms) {
  return pseudonyms && !row.person.empty() ? pseudonyms->person(row.person) : row.person;
}

}  // namespace

std::vector<Row> gitlab_rows(const Request& request, const Json& raw_per_period) {
  std::vector<Row> rows;
  if (!raw_per_period.is_array()) return rows;
  for (std::size_t period = 0; period < raw_per_period.size(); ++period) {
    const Json& projects = raw_per_period[period];
    if (!projects.is_array()) continue;
    for (std::size_t p = 0; p < projects.size(); ++p) {
      const Place place{request, p < request.project_ids.size() ? std::optional(request.project_ids[p]) : std::nullopt,
                        project_name_of(projects[p]), box_of(request, period)};
      add_gitlab_rows(projects[p], RowsOf(place, rows));
    }
  }
  return rows;
}

std::vector<Row> repository_rows(const Request& request, const std::string& project_name,
                                 const RepositoryLists& lists) {
  std::vector<Row> rows;
  const std::optional<std::int64_t> id =
      request.project_ids.empty() ? std::nullopt : std::optional(request.project_ids.front());
  const std::size_t periods = std::max<std::size_t>(request.boxes.size(), 1);
  for (std::size_t period = 0; period < periods; ++period) {
    const Place place{request, id, project_name, box_of(request, period)};
    const RowsOf of(place, rows);
    add_repository_rows("git.", element(lists.git_statistics, period), element(lists.git_user_lists, period), of);
    of.per_person(member(element(lists.git_group_payloads, period), "_survived_pi_chart"), "git.surviving_lines",
                  "lines");
    add_repository_rows("wiki.", element(lists.wiki_statistics, period), element(lists.wiki_user_lists, period), of);
    if (const Json& pages = element(lists.wiki_page_counts, period); pages.is_number()) {
      of.add("wiki.pages", "", pages, "pages");
    }
  }
  return rows;
}

std::string csv(const std::vector<Row>& rows, const Pseudonyms* pseudonyms) {
  std::string out = std::string(kHeader) + "\r\n";
  for (const Row& row : rows) {
    out += text_cell(row.scope) + ',' + (row.project_id ? std::to_string(*row.project_id) : "") + ',' +
           text_cell(row.project) + ',' + text_cell(row.period_from) + ',' + text_cell(row.period_to) + ',' +
           text_cell(row.figure) + ',' + text_cell(person_of(row, pseudonyms)) + ',' + number_cell(row.value) + ',' +
           text_cell(row.unit) + "\r\n";
  }
  return out;
}

Json json(const std::vector<Row>& rows, const Pseudonyms* pseudonyms) {
  Json out = Json::array();
  for (const Row& row : rows) {
    out.push_back({{"scope", row.scope},
                   {"project_id", row.project_id ? Json(*row.project_id) : Json()},
                   {"project", row.project},
                   {"period_from", row.period_from},
                   {"period_to", row.period_to},
                   {"figure", row.figure},
                   {"person", person_of(row, pseudonyms)},
                   {"value", row.value},
                   {"unit", row.unit}});
  }
  return out;
}

}  // namespace quarvex::tidy
