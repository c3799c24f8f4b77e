#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One project event. The branch fields are set for pushes to a branch only.
class GlUserEvent {
 public:
  GlUserEvent(std::string action_name, std::optional<std::string> target_type, std::optional<std::string> ref_type,
              std::string timestamp, std::string author, std::optional<std::string> noteable_type = std::nullopt,
              std::optional<std::string> branch = std::nullopt, std::optional<std::int64_t> commit_count = 0)
      : action_name_(std::move(action_name)),
        target_type_(std::move(target_type)),
        ref_type_(std::move(ref_type)),
        timestamp_(std::move(timestamp)),
        author_(std::move(author)),
        noteable_type_(std::move(noteable_type)),
        branch_(std::move(branch)),
        commit_count_(commit_count) {}

  const std::string& action_name() const { return action_name_; }
  const std::optional<std::string>& target_type() const { return target_type_; }
  const std::optional<std::string>& ref_type() const { return ref_type_; }
  // GitLab timestamp, as sent.
  const std::string& timestamp() const { return timestamp_; }
  const std::string& author() const { return author_; }
  const std::optional<std::string>& noteable_type() const { return noteable_type_; }
  const std::optional<std::string>& branch() const { return branch_; }
  std::optional<std::int64_t> commit_count() const { return commit_count_; }

  static constexpr auto fields() {
    using E = GlUserEvent;
    return std::tuple{field(log_keys::user_event::action_name, &E::action_name_),
                      field(log_keys::user_event::target_type, &E::target_type_),
                      field(log_keys::user_event::ref_type, &E::ref_type_),
                      field(log_keys::user_event::timestamp, &E::timestamp_),
                      field(log_keys::user_event::author, &E::author_),
                      field(log_keys::user_event::noteable_type, &E::noteable_type_),
                      field(log_keys::user_event::branch, &E::branch_),
                      field(log_keys::user_event::commit_count, &E::commit_count_)};
  }

 private:
  std::string action_name_;
  std::optional<std::string> target_type_;
  std::optional<std::string> ref_type_;
  std::string timestamp_;
  std::string author_;
  std::optional<std::string> noteable_type_;
  std::optional<std::string> branch_;
  std::optional<std::int64_t> commit_count_;
};

}  // namespace quarvex
