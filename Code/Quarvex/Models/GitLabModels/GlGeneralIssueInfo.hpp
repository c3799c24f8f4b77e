#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Stored in `_assigne` when GitLab sends no assignee; the spelling is part of the event-log format.
inline constexpr const char* NO_ASSIGNE = "No assigne";

// General information on one issue. Times are stored UTC times.
class GlGeneralIssueInfo {
 public:
  GlGeneralIssueInfo(std::int64_t iid, std::int64_t project_id, std::string title,
                     std::optional<std::string> description, std::string state,
                     std::string creation_time, std::string update_time,
                     std::optional<std::string> closing_time, std::string author,
                     std::int64_t notes_count, bool has_tasks, std::int64_t total_tasks = 0,
                     std::int64_t completed_tasks = 0, std::vector<std::string> labels = {},
                     std::vector<std::string> participants = {}, Json assigne = "",
                     bool milestone_assigned = false)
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
        milestone_assigned_(milestone_assigned) {}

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

  static constexpr auto fields() {
    using G = GlGeneralIssueInfo;
    return std::tuple{field("_iid", &G::iid_),
                      field("_project_id", &G::project_id_),
                      field("_title", &G::title_),
                      field("_description", &G::description_),
                      field("_state", &G::state_),
                      field("_creation_time", &G::creation_time_),
                      field("_update_time", &G::update_time_),
                      field("_closing_time", &G::closing_time_),
                      field("_author", &G::author_),
                      field("_notes_count", &G::notes_count_),
                      field("_has_tasks", &G::has_tasks_),
                      field("_total_tasks", &G::total_tasks_),
                      field("_completed_tasks", &G::completed_tasks_),
                      field("_labels", &G::labels_),
                      field("_participants", &G::participants_),
                      field("_assigne", &G::assigne_),
                      field("_milestone_assigned", &G::milestone_assigned_)};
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
};

}  // namespace quarvex
