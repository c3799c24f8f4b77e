#pragma once
#include <cstdint>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/GitLabCollector.hpp"
#include "Quarvex/Models/AnalysisModels/ActivityRow.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// An issue's resource state events (close, reopen) and resource milestone events. Current
// servers record those changes only here, no longer as system notes. The JSON side is the list
// as GitLab sent it, or null when the server has no such endpoint.
class IssueResourceEventCollector : public GitLabCollector {
 public:
  IssueResourceEventCollector();

  Json collect_single_issue_state_events(std::int64_t iid);
  Json collect_single_issue_milestone_events(std::int64_t iid);
};

// One row per state event: the state it set ("closed", "reopened") as the activity. `events` is
// a list as GitLab sends it, or null (no rows); `what` names the list in errors.
std::vector<ActivityRow> state_event_rows(std::int64_t iid, const Json& events, const std::string& what);
// One row "changed milestone" per milestone event, added or removed.
std::vector<ActivityRow> milestone_event_rows(std::int64_t iid, const Json& events, const std::string& what);

// Servers that write both a system note and a resource event for one change would give it two
// rows: the event rows that a note row already tells (same kind, same actor, a few seconds
// apart; each note row stands for one event at most) are left out.
std::vector<ActivityRow> rows_not_noted(const std::vector<ActivityRow>& note_rows, std::vector<ActivityRow> event_rows);
// The positions in `event_rows` of the rows rows_not_noted keeps.
std::vector<std::size_t> unnoted_event_positions(const std::vector<ActivityRow>& note_rows,
                                                 const std::vector<ActivityRow>& event_rows);

}  // namespace quarvex
