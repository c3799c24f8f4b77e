#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One milestone. Times are GitLab timestamps and dates are date strings, both kept as sent.
class GlMilestoneInfo {
 public:
  GlMilestoneInfo(std::int64_t id, std::int64_t project_id, std::string title, std::string state,
                  std::string created_at, std::string updated_at, std::optional<std::string> due_date,
                  std::optional<std::string> start_date, std::int64_t assigend_issues = 0,
                  std::optional<std::int64_t> iid = std::nullopt)
      : id_(id),
        project_id_(project_id),
        title_(std::move(title)),
        state_(std::move(state)),
        created_at_(std::move(created_at)),
        updated_at_(std::move(updated_at)),
        due_date_(std::move(due_date)),
        start_date_(std::move(start_date)),
        assigend_issues_(assigend_issues),
        iid_(iid) {}

  std::int64_t id() const { return id_; }
  std::int64_t project_id() const { return project_id_; }
  const std::string& title() const { return title_; }
  const std::string& state() const { return state_; }
  const std::string& created_at() const { return created_at_; }
  const std::string& updated_at() const { return updated_at_; }
  const std::optional<std::string>& due_date() const { return due_date_; }
  const std::optional<std::string>& start_date() const { return start_date_; }
  std::int64_t assigend_issues() const { return assigend_issues_; }
  // The number notes name the milestone by ("changed milestone to %2"); null when not sent.
  const std::optional<std::int64_t>& iid() const { return iid_; }

  // "assigend" is the key's spelling on disk and on the wire.
  static constexpr auto fields() {
    using M = GlMilestoneInfo;
    return std::tuple{field(log_keys::milestone::id, &M::id_),
                      field(log_keys::milestone::project_id, &M::project_id_),
                      field(log_keys::milestone::title, &M::title_),
                      field(log_keys::milestone::state, &M::state_),
                      field(log_keys::milestone::created_at, &M::created_at_),
                      field(log_keys::milestone::updated_at, &M::updated_at_),
                      field(log_keys::milestone::due_date, &M::due_date_),
                      field(log_keys::milestone::start_date, &M::start_date_),
                      field(log_keys::milestone::assigend_issues, &M::assigend_issues_),
                      field(log_keys::milestone::iid, &M::iid_)};
  }

 private:
  std::int64_t id_;
  std::int64_t project_id_;
  std::string title_;
  std::string state_;
  std::string created_at_;
  std::string updated_at_;
  std::optional<std::string> due_date_;
  std::optional<std::string> start_date_;
  std::int64_t assigend_issues_;
  std::optional<std::int64_t> iid_;
};

}  // namespace quarvex
