#pragma once
// The per-issue durations behind the time figures: the analysis' medians and means and the issue
// table's columns are read from these, so both follow one rule. Issues are in their stored form.
#include <optional>

#include "Quarvex/EventLog/EventLogIssues.hpp"

namespace quarvex::issue_times {

// The stored `_assigne` is an assignee, not the "No assigne" text.
bool has_assignee(const EventLogIssues::Issue& issue);
// Creation to closing; absent while the issue is open.
std::optional<double> seconds_to_close(const EventLogIssues::Issue& issue);
// Creation to the first "assigned to" note; 0 when the first assignment note is an "unassigned"
// (it was assigned at creation) or when it is assigned now without any such note; absent when it
// was never assigned.
std::optional<double> seconds_to_first_assignment(const EventLogIssues::Issue& issue);

}  // namespace quarvex::issue_times
