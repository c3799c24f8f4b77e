#pragma once
// Small event-log pieces written as JSON, in the stored form of the miner.
#include <map>
#include <string>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex::test_support {

inline Json note(const std::string& activity, const std::string& timestamp = "2024-01-01 00:00:00.000",
                 const std::string& content = "") {
  return {{"_content", content},
          {"_notes_id", 1},
          {"_timestamp", timestamp},
          {"_author", "Someone"},
          {"_activity", activity}};
}

// An open, unassigned issue created 2024-01-01; `changes` overrides general-info keys.
inline Json issue(const std::map<std::string, Json>& changes = {}, const std::vector<Json>& notes = {}) {
  Json general = {{"_iid", 1},
                  {"_project_id", 1},
                  {"_title", "t"},
                  {"_description", nullptr},
                  {"_state", "opened"},
                  {"_creation_time", "2024-01-01 00:00:00.000"},
                  {"_update_time", "2024-01-01 00:00:00.000"},
                  {"_closing_time", nullptr},
                  {"_author", "Ann"},
                  {"_notes_count", 0},
                  {"_has_tasks", false},
                  {"_total_tasks", 0},
                  {"_completed_tasks", 0},
                  {"_labels", Json::array()},
                  {"_participants", Json::array()},
                  {"_assigne", "No assigne"},
                  {"_milestone_assigned", false}};
  for (const auto& [key, value] : changes) general[key] = value;
  return {
      {"_issue_id", 10}, {"_general_info", general}, {"_issue_notes", notes}, {"_issue_label_events", Json::array()}};
}

inline Json assignee(const std::string& name) { return {{"id", 5}, {"name", name}, {"username", "u"}}; }

inline Json event(const std::string& action, const Json& target, const std::string& author,
                  const Json& noteable = nullptr, const Json& branch = nullptr, const Json& commits = nullptr,
                  const std::string& timestamp = "2024-01-01T00:00:00.000Z") {
  return {
      {"_action_name", action},  {"_target_type", target},  {"_ref_type", branch.is_null() ? Json() : Json("branch")},
      {"_timestamp", timestamp}, {"_author", author},       {"_noteable_type", noteable},
      {"_branch", branch},       {"_commit_count", commits}};
}

inline Json milestone(const std::string& state, const Json& start, const Json& due, int issues,
                      const std::string& updated = "2024-01-01T00:00:00.000Z") {
  return {{"_id", 1},
          {"_project_id", 1},
          {"_title", "m"},
          {"_state", state},
          {"_created_at", "2023-12-01T00:00:00.000Z"},
          {"_updated_at", updated},
          {"_due_date", due},
          {"_start_date", start},
          {"_assigend_issues", issues}};
}

inline Json branch(const std::string& name, int commits, const std::string& last_updated = "2024-01-01T00:00:00.000Z",
                   bool is_default = false, const Json& merged = false) {
  return {{"_name", name},
          {"_last_updated", last_updated},
          {"_merged", merged},
          {"_default", is_default},
          {"_commits", commits}};
}

// Ties keep the earlier branch: b over c on commits, e over f on the same instant; d is the
// default, a the merged one.
inline Json tied_branches() {
  return Json::array(
      {branch("a", 5, "2024-01-02T00:00:00.000Z", false, true), branch("b", 9, "2024-01-03T01:00:00.000+01:00"),
       branch("c", 9, "2024-01-03T00:00:00.000Z", true, nullptr), branch("d", 0, "2024-01-01T00:00:00.000Z", true),
       branch("e", 3, "2024-01-04T00:00:00.000Z"), branch("f", 1, "2024-01-04T01:00:00.000+01:00")});
}

// A whole event log around the given issues, events and milestones.
inline Json event_log(const Json& issues, const Json& events = Json::array(), const Json& milestones = Json::array(),
                      const Json& branches = Json::array()) {
  return {{"_analysis_date", "01/01/2024 00:00"},
          {"_issue_statistics", {{"all", issues.size()}, {"closed", 0}, {"opened", issues.size()}}},
          {"_total_commits", 0},
          {"_project_commits", Json::array()},
          {"_merge_requests_total", 4},
          {"_merge_requests_merged", 2},
          {"_number_of_labels", 3},
          {"_milestone_statistics", milestones},
          {"_user_events_statistic", events},
          {"_issues", issues},
          {"_members", Json::array({{{"id", 1}, {"username", "ann"}, {"name", "Ann"}}})},
          {"_branch_info", branches}};
}

}  // namespace quarvex::test_support
