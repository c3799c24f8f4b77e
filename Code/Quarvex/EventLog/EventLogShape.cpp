#include "Quarvex/EventLog/EventLogShape.hpp"

namespace quarvex {

const JsonShape& event_log_shape() {
  static const JsonShape shape{{
      {"_issue_statistics", {}},
      {"_project_commits", {}},
      {"_merge_requests_total", {}},
      {"_merge_requests_merged", {}},
      {"_number_of_labels", {}},
      {"_milestone_statistics", {}},
      {"_user_events_statistic", {}},
      {"_issues",
       {{{"_general_info",
          {{{"_creation_time", {}}, {"_update_time", {}}, {"_closing_time", {}}, {"_description", {}},
            {"_notes_count", {}}, {"_has_tasks", {}}, {"_total_tasks", {}}, {"_completed_tasks", {}},
            {"_participants", {}}, {"_assigne", {}}, {"_milestone_assigned", {}}}}},
         {"_issue_notes", {{{"_timestamp", {}}, {"_activity", {}}, {"_content", {}}}}}}}},
      {"_members", {}},
      {"_branch_info", {}},
  }};
  return shape;
}

}  // namespace quarvex
