#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One branch of a project. The name keeps every '#' written as "%23".
class BranchModel {
 public:
  BranchModel() = default;
  BranchModel(std::string name, std::optional<std::string> last_updated, std::optional<bool> merged, bool is_default,
              std::int64_t commits)
      : name_(std::move(name)),
        last_updated_(std::move(last_updated)),
        merged_(merged),
        default_(is_default),
        commits_(commits) {}

  const std::string& name() const { return name_; }
  const std::optional<std::string>& last_updated() const { return last_updated_; }
  std::optional<bool> merged() const { return merged_; }
  bool is_default() const { return default_; }
  std::int64_t commits() const { return commits_; }
  void set_commits(std::int64_t commits) { commits_ = commits; }

  static constexpr auto fields() {
    return std::tuple{field(log_keys::branch::name, &BranchModel::name_),
                      field(log_keys::branch::last_updated, &BranchModel::last_updated_),
                      field(log_keys::branch::merged, &BranchModel::merged_),
                      field(log_keys::branch::is_default, &BranchModel::default_),
                      field(log_keys::branch::commits, &BranchModel::commits_)};
  }

 private:
  std::string name_;
  std::optional<std::string> last_updated_;
  std::optional<bool> merged_;
  bool default_ = false;
  std::int64_t commits_ = 0;
};

}  // namespace quarvex
