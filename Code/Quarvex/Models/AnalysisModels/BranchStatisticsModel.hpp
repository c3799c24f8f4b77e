#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

class BranchStatisticsModel {
 public:
  BranchStatisticsModel() = default;
  BranchStatisticsModel(std::int64_t total_branches, std::optional<std::string> default_branch,
                        std::int64_t commits_on_default, std::int64_t merged_into_default,
                        std::optional<std::string> max_commits_branch, std::int64_t commits_on_max_branch,
                        std::optional<std::string> latest_commits_branch, std::int64_t commits_on_latest_branch)
      : total_branches_(total_branches),
        default_branch_(std::move(default_branch)),
        commits_on_default_(commits_on_default),
        merged_into_default_(merged_into_default),
        max_commits_branch_(std::move(max_commits_branch)),
        commits_on_max_branch_(commits_on_max_branch),
        latest_commits_branch_(std::move(latest_commits_branch)),
        commits_on_latest_branch_(commits_on_latest_branch) {}

  std::int64_t total_branches() const { return total_branches_; }
  const std::optional<std::string>& default_branch() const { return default_branch_; }
  std::int64_t commits_on_default() const { return commits_on_default_; }
  std::int64_t merged_into_default() const { return merged_into_default_; }
  const std::optional<std::string>& max_commits_branch() const { return max_commits_branch_; }
  std::int64_t commits_on_max_branch() const { return commits_on_max_branch_; }
  const std::optional<std::string>& latest_commits_branch() const { return latest_commits_branch_; }
  std::int64_t commits_on_latest_branch() const { return commits_on_latest_branch_; }

  static constexpr auto fields() {
    using M = BranchStatisticsModel;
    return std::tuple{field("_total_branches", &M::total_branches_),
                      field("_default_branch", &M::default_branch_),
                      field("_commits_on_default", &M::commits_on_default_),
                      field("_merged_into_default", &M::merged_into_default_),
                      field("_max_commits_branch", &M::max_commits_branch_),
                      field("_commits_on_max_branch", &M::commits_on_max_branch_),
                      field("_latest_commits_branch", &M::latest_commits_branch_),
                      field("_commits_on_latest_branch", &M::commits_on_latest_branch_)};
  }

 private:
  std::int64_t total_branches_ = 0;
  std::optional<std::string> default_branch_;
  std::int64_t commits_on_default_ = 0;
  std::int64_t merged_into_default_ = 0;
  std::optional<std::string> max_commits_branch_;
  std::int64_t commits_on_max_branch_ = 0;
  std::optional<std::string> latest_commits_branch_;
  std::int64_t commits_on_latest_branch_ = 0;
};

}  // namespace quarvex
