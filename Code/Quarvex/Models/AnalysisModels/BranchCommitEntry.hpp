#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

class BranchCommitEntry {
 public:
  BranchCommitEntry() = default;
  BranchCommitEntry(std::string branch_name, std::int64_t commits)
      : branch_name_(std::move(branch_name)), commits_(commits) {}

  const std::string& branch_name() const { return branch_name_; }
  std::int64_t commits() const { return commits_; }
  void add_commits(std::int64_t count) { commits_ += count; }

  static constexpr auto fields() {
    return std::tuple{field("branch_name", &BranchCommitEntry::branch_name_),
                      field("commits", &BranchCommitEntry::commits_)};
  }

 private:
  std::string branch_name_;
  std::int64_t commits_ = 0;
};

}  // namespace quarvex
