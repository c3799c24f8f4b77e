#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Stored in `_assigne` when GitLab sends no assignee; the spelling is part of the event-log format.
inline constexpr const char* NO_ASSIGNE = "No assigne";

// What newer servers tell of an issue beyond the older fields; each default is what an older
// server's silence means.
struct GlIssueDetails {
  std::string issue_type = "issue";
  bool confidential = false;
  std::optional<std::int64_t> weight;
  Json time_stats;  // {"time_estimate": s, "total_time_spent": s}, or null
  Json assignees = Json::array();
  Json closed_by;
  std::optional<std::string> due_date;
  std::optional<std::string> milestone_title;
  // Null where a user object lacks them.
  std::optional<std::string> author_username;
  std::optional<std::int64_t> author_id;
  std::vector<std::optional<std::string>> assignee_usernames;
  std::vector<std::optional<std::int64_t>> assignee_ids;
  std::optional<std::string> web_url;
};

// General information on one issue. Times are stored UTC times. The details' keys follow the
// older ones, so readers of those are unaffected.
class GlGeneralIssueInfo {
 public:
  GlGeneralIssueInfo(std::int64_t iid, std::int64_t project_id, std::string title,
                     std::optional<std::string> description, std::string state, std::string creation_time,
                     std::string update_time, std::optional<std::string> closing_time, std::string author,
                     std::int64_t notes_count, bool has_tasks, std::int64_t total_tasks = 0,
                     std::int64_t completed_tasks = 0, std::vector<std::string> labels = {},
                     std::vector<std::string> participants = {}, Json assigne = "", bool milestone_assigned = false,
                     GlIssueDetails details = {})
      : iid_(iid),
        project_id_(project_id),
        title_(std::move(title)),
        description_(std::move(description)),
        state_(std::move(state)),
        creation_time_(std::move(creation_time)),
        update_time_(std::move(update_time)),
        closing_time_(std::move(closing_time)),
        author_(std::move(author)),
        notes_count_(notes_count),
        has_tasks_(has_tasks),
        total_tasks_(total_tasks),
        completed_tasks_(completed_tasks),
        labels_(std::move(labels)),
        participants_(std::move(participants)),
        assigne_(std::move(assigne)),
        milestone_assigned_(milestone_assigned),
        issue_type_(std::move(details.issue_type)),
        confidential_(details.confidential),
        weight_(details.weight),
        time_stats_(std::move(details.time_stats)),
        assignees_(std::move(details.assignees)),
        closed_by_(std::move(details.closed_by)),
        due_date_(std::move(details.due_date)),
        milestone_title_(std::move(details.milestone_title)),
        author_username_(std::move(details.author_username)),
        author_id_(details.author_id),
        assignee_usernames_(std::move(details.assignee_usernames)),
        assignee_ids_(std::move(details.assignee_ids)),
        web_url_(std::move(details.web_url)) {}

  std::int64_t iid() const { return iid_; }
  std::int64_t project_id() const { return project_id_; }
  const std::string& title() const { return title_; }
  const std::optional<std::string>& description() const { return description_; }
  const std::string& state() const { return state_; }
  // The creation time.
  const std::string& time() const { return creation_time_; }
  const std::string& update_time() const { return update_time_; }
  // Absent while the issue is open.
  const std::optional<std::string>& closing_time() const { return closing_time_; }
  const std::string& author() const { return author_; }
  std::int64_t notes_count() const { return notes_count_; }
  bool has_tasks() const { return has_tasks_; }
  std::int64_t total_tasks() const { return total_tasks_; }
  std::int64_t completed_tasks() const { return completed_tasks_; }
  const std::vector<std::string>& labels() const { return labels_; }
  const std::vector<std::string>& participants() const { return participants_; }
  // GitLab's assignee object as sent, or the text NO_ASSIGNE.
  const Json& assigne() const { return assigne_; }
  bool milestone_assigned() const { return milestone_assigned_; }
  // "issue", "incident", "task", "test_case".
  const std::string& issue_type() const { return issue_type_; }
  bool confidential() const { return confidential_; }
  const std::optional<std::int64_t>& weight() const { return weight_; }
  const Json& time_stats() const { return time_stats_; }
  // Every assignee object as sent.
  const Json& assignees() const { return assignees_; }
  const Json& closed_by() const { return closed_by_; }
  const std::optional<std::string>& due_date() const { return due_date_; }
  const std::optional<std::string>& milestone_title() const { return milestone_title_; }
  const std::optional<std::string>& author_username() const { return author_username_; }
  const std::optional<std::int64_t>& author_id() const { return author_id_; }
  // In the order of assignees().
  const std::vector<std::optional<std::string>>& assignee_usernames() const { return assignee_usernames_; }
  const std::vector<std::optional<std::int64_t>>& assignee_ids() const { return assignee_ids_; }
  const std::optional<std::string>& web_url() const { return web_url_; }

  static constexpr auto fields() {
    using G = GlGeneralIssueInfo;
    return std::tuple{field(log_keys::general_info::iid, &G::iid_),
                      field(log_keys::general_info::project_id, &G::project_id_),
                      field(log_keys::general_info::title, &G::title_),
                      field(log_keys::general_info::description, &G::description_),
                      field(log_keys::general_info::state, &G::state_),
                      field(log_keys::general_info::creation_time, &G::creation_time_),
                      field(log_keys::general_info::update_time, &G::update_time_),
                      field(log_keys::general_info::closing_time, &G::closing_time_),
                      field(log_keys::general_info::author, &G::author_),
                      field(log_keys::general_info::notes_count, &G::notes_count_),
                      field(log_keys::general_info::has_tasks, &G::has_tasks_),
                      field(log_keys::general_info::total_tasks, &G::total_tasks_),
                      field(log_keys::general_info::completed_tasks, &G::completed_tasks_),
                      field(log_keys::general_info::labels, &G::labels_),
                      field(log_keys::general_info::participants, &G::participants_),
                      field(log_keys::general_info::assigne, &G::assigne_),
                      field(log_keys::general_info::milestone_assigned, &G::milestone_assigned_),
                      field(log_keys::general_info::issue_type, &G::issue_type_),
                      field(log_keys::general_info::confidential, &G::confidential_),
                      field(log_keys::general_info::weight, &G::weight_),
                      field(log_keys::general_info::time_stats, &G::time_stats_),
                      field(log_keys::general_info::assignees, &G::assignees_),
                      field(log_keys::general_info::closed_by, &G::closed_by_),
                      field(log_keys::general_info::due_date, &G::due_date_),
                      field(log_keys::general_info::milestone_title, &G::milestone_title_),
                      field(log_keys::general_info::author_username, &G::author_username_),
                      field(log_keys::general_info::author_id, &G::author_id_),
                      field(log_keys::general_info::assignee_usernames, &G::assignee_usernames_),
                      field(log_keys::general_info::assignee_ids, &G::assignee_ids_),
                      field(log_keys::general_info::web_url, &G::web_url_)};
  }

 private:
  std::int64_t iid_;
  std::int64_t project_id_;
  std::string title_;
  std::optional<std::string> description_;
  std::string state_;
  std::string creation_time_;
  std::string update_time_;
  std::optional<std::string> closing_time_;
  std::string author_;
  std::int64_t notes_count_;
  bool has_tasks_;
  std::int64_t total_tasks_;
  std::int64_t completed_tasks_;
  std::vector<std::string> labels_;
  std::vector<std::string> participants_;
  Json assigne_;
  bool milestone_assigned_;
  std::string issue_type_;
  bool confidential_;
  std::optional<std::int64_t> weight_;
  Json time_stats_;
  Json assignees_;
  Json closed_by_;
  std::optional<std::string> due_date_;
  std::optional<std::string> milestone_title_;
  std::optional<std::string> author_username_;
  std::optional<std::int64_t> author_id_;
  std::vector<std::optional<std::string>> assignee_usernames_;
  std::vector<std::optional<std::int64_t>> assignee_ids_;
  std::optional<std::string> web_url_;
};

}  // namespace quarvex
