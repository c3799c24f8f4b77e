#pragma once
// What the course figures read of one team's event log: its issues with their assignees,
// milestone, estimate, comments and last activity, its commits as the server listed them, its
// milestones and members. Gathered once per log, so the figures never touch JSON or time texts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Analysers/FlowHistory.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/JsonReader.hpp"

namespace quarvex {

struct CourseComment {
  FlowInstant at = 0;
  std::string author;  // display name
};

struct CourseIssue {
  std::int64_t iid = 0;
  std::string title;
  Json web_url;  // text or null
  FlowInstant created = 0;
  std::optional<FlowInstant> closed;  // the stored closing time, for closed issues
  std::string author;
  std::optional<std::string> closed_by;
  std::vector<std::string> assignees;  // display names
  std::optional<std::string> milestone_title;
  std::int64_t estimate_seconds = 0;
  std::vector<CourseComment> comments;     // the people's notes, not the system's
  std::vector<FlowInstant> activity;       // every note's time and the last update, in time order
};

struct CourseCommit {
  std::string id;
  std::string title;
  Json web_url;  // text or null
  std::string author_name;
  std::string author_email;
  FlowInstant at = 0;
  std::optional<std::int64_t> insertions;  // from the commit's stats, where the log kept them
};

struct CourseTeam {
  std::int64_t project_id = 0;
  std::string name;
  std::vector<std::string> members;  // the project's members, display names
  std::vector<CourseIssue> issues;
  std::vector<CourseCommit> commits;
  std::vector<FlowMilestone> milestones;
  std::optional<std::int64_t> merge_requests_merged;  // a count only: merge requests are not mined
  FlowInstant as_of = 0;
};

namespace course_history {

const JsonShape& event_log_shape();
// Throws Json::exception or TimeFormatError for a value it cannot use. `web_url` gives each
// issue's address from its general info (the explorer's rule).
CourseTeam gather(const Json& event_log, std::int64_t project_id, const std::string& name,
                  const std::function<Json(const Json& general_info)>& web_url);

}  // namespace course_history
}  // namespace quarvex
