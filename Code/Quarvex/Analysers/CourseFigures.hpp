#pragma once
// A course at a glance: per team and box, who was active, issues opened and closed, the share
// closed on time, commits, merge requests, comments, how evenly the team shares each kind of work
// (Gini, the top contributor's share, members with nothing) and the practice checks' hits. Pure:
// it reads only the gathered histories (CourseHistory) and the settings (PracticeChecks).
//
// A box spans calendar days (UTC, both inclusive): the whole history, a time box the same for every
// team, or per team the days of its milestone of the box's title (start date, else creation, to
// due date, else the team's as-of day). A team without that milestone has a row marked missing.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Analysers/CourseHistory.hpp"
#include "Quarvex/Analysers/FlowFigures.hpp"
#include "Quarvex/Analysers/PracticeChecks.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::course_figures {

enum class BoxKind { WholeHistory, Dates, Milestones };

struct CourseBoxes {
  BoxKind kind = BoxKind::WholeHistory;
  std::vector<flow_figures::FlowPeriod> dates;  // for BoxKind::Dates
};

// Who a name (and e-mail, for commits) is. The seam where the identities' "one person" links plug
// in; without them a person is their display name.
using PersonOf = std::function<std::string(const std::string& name, const std::string& email)>;
std::string by_display_name(const std::string& name, const std::string& email);

// G = Σ_i Σ_j |x_i − x_j| / (2 n² mean); 0 for no counts or when all are zero.
double gini(const std::vector<std::int64_t>& counts);

// {"gini", "top_share", "top": [names], "without": [names], "total", "counts": {name: n}} over the
// members (who count with zero) and everyone counted; gini and top_share null when nothing counts.
Json balance(const std::vector<std::string>& members, const std::map<std::string, std::int64_t>& counted);

// The whole table: {"times", "boxes", "settings", "teams", "rows"}, one row per team and box,
// team by team.
Json course_table(const std::vector<CourseTeam>& teams, const CourseBoxes& boxes, const CourseSettings& settings,
                  const PersonOf& person_of = by_display_name);

}  // namespace quarvex::course_figures
