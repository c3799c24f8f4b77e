#pragma once
// Every key of the event log's JSON form, spelled once. The records' field tables and every reader
// of a stored log name keys by these constants, so a key cannot be written one way and read
// another. Each namespace is one record, its keys in the record's order.
#include <string_view>

namespace quarvex::log_keys {

// GlProjectInfos: the root of one project's event log.
namespace project {
inline constexpr std::string_view analysis_date = "_analysis_date";
inline constexpr std::string_view issue_statistics = "_issue_statistics";
inline constexpr std::string_view total_commits = "_total_commits";
inline constexpr std::string_view project_commits = "_project_commits";
inline constexpr std::string_view merge_requests_total = "_merge_requests_total";
inline constexpr std::string_view merge_requests_merged = "_merge_requests_merged";
inline constexpr std::string_view number_of_labels = "_number_of_labels";
inline constexpr std::string_view milestone_statistics = "_milestone_statistics";
inline constexpr std::string_view user_events_statistic = "_user_events_statistic";
inline constexpr std::string_view issues = "_issues";
inline constexpr std::string_view members = "_members";
inline constexpr std::string_view branch_info = "_branch_info";
inline constexpr std::string_view gitlab_url = "_gitlab_url";
}  // namespace project

// GlIssue: one issue of "_issues".
namespace issue {
inline constexpr std::string_view issue_id = "_issue_id";
inline constexpr std::string_view general_info = "_general_info";
inline constexpr std::string_view issue_notes = "_issue_notes";
inline constexpr std::string_view issue_label_events = "_issue_label_events";
inline constexpr std::string_view issue_state_events = "_issue_state_events";
inline constexpr std::string_view issue_milestone_events = "_issue_milestone_events";
inline constexpr std::string_view issue_label_changes = "_issue_label_changes";
}  // namespace issue

// GlGeneralIssueInfo: an issue's "_general_info".
namespace general_info {
inline constexpr std::string_view iid = "_iid";
inline constexpr std::string_view project_id = "_project_id";
inline constexpr std::string_view title = "_title";
inline constexpr std::string_view description = "_description";
inline constexpr std::string_view state = "_state";
inline constexpr std::string_view creation_time = "_creation_time";
inline constexpr std::string_view update_time = "_update_time";
inline constexpr std::string_view closing_time = "_closing_time";
inline constexpr std::string_view author = "_author";
inline constexpr std::string_view notes_count = "_notes_count";
inline constexpr std::string_view has_tasks = "_has_tasks";
inline constexpr std::string_view total_tasks = "_total_tasks";
inline constexpr std::string_view completed_tasks = "_completed_tasks";
inline constexpr std::string_view labels = "_labels";
inline constexpr std::string_view participants = "_participants";
inline constexpr std::string_view assigne = "_assigne";
inline constexpr std::string_view milestone_assigned = "_milestone_assigned";
inline constexpr std::string_view issue_type = "_issue_type";
inline constexpr std::string_view confidential = "_confidential";
inline constexpr std::string_view weight = "_weight";
inline constexpr std::string_view time_stats = "_time_stats";
inline constexpr std::string_view assignees = "_assignees";
inline constexpr std::string_view closed_by = "_closed_by";
inline constexpr std::string_view due_date = "_due_date";
inline constexpr std::string_view milestone_title = "_milestone_title";
inline constexpr std::string_view author_username = "_author_username";
inline constexpr std::string_view author_id = "_author_id";
inline constexpr std::string_view assignee_usernames = "_assignee_usernames";
inline constexpr std::string_view assignee_ids = "_assignee_ids";
inline constexpr std::string_view web_url = "_web_url";
}  // namespace general_info

// GlNote: one of an issue's "_issue_notes".
namespace note {
inline constexpr std::string_view content = "_content";
inline constexpr std::string_view notes_id = "_notes_id";
inline constexpr std::string_view timestamp = "_timestamp";
inline constexpr std::string_view author = "_author";
inline constexpr std::string_view activity = "_activity";
inline constexpr std::string_view author_username = "_author_username";
inline constexpr std::string_view internal = "_internal";
}  // namespace note

// GlLabelEvent: one of an issue's "_issue_label_events".
namespace label_event {
inline constexpr std::string_view label_name = "_label_name";
inline constexpr std::string_view label_id = "_label_id";
inline constexpr std::string_view author = "_author";
inline constexpr std::string_view timestamp = "_timestamp";
inline constexpr std::string_view action = "_action";
}  // namespace label_event

// GlMilestoneInfo: one of "_milestone_statistics".
namespace milestone {
inline constexpr std::string_view id = "_id";
inline constexpr std::string_view project_id = "_project_id";
inline constexpr std::string_view title = "_title";
inline constexpr std::string_view state = "_state";
inline constexpr std::string_view created_at = "_created_at";
inline constexpr std::string_view updated_at = "_updated_at";
inline constexpr std::string_view due_date = "_due_date";
inline constexpr std::string_view start_date = "_start_date";
inline constexpr std::string_view assigend_issues = "_assigend_issues";
inline constexpr std::string_view iid = "_iid";
}  // namespace milestone

// GlUserEvent: one of "_user_events_statistic".
namespace user_event {
inline constexpr std::string_view action_name = "_action_name";
inline constexpr std::string_view target_type = "_target_type";
inline constexpr std::string_view ref_type = "_ref_type";
inline constexpr std::string_view timestamp = "_timestamp";
inline constexpr std::string_view author = "_author";
inline constexpr std::string_view noteable_type = "_noteable_type";
inline constexpr std::string_view branch = "_branch";
inline constexpr std::string_view commit_count = "_commit_count";
}  // namespace user_event

// BranchModel: one of "_branch_info".
namespace branch {
inline constexpr std::string_view name = "_name";
inline constexpr std::string_view last_updated = "_last_updated";
inline constexpr std::string_view merged = "_merged";
inline constexpr std::string_view is_default = "_default";
inline constexpr std::string_view commits = "_commits";
}  // namespace branch

}  // namespace quarvex::log_keys
