#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Models/AnalysisModels/BranchCommitEntry.hpp"

namespace quarvex {

// One author's commits, branch by branch.
class UserBranchEntry {
 public:
  UserBranchEntry() = default;
  UserBranchEntry(std::string user, std::vector<BranchCommitEntry> branches)
      : user_(std::move(user)), branches_(std::move(branches)) {}

  const std::string& user() const { return user_; }
  const std::vector<BranchCommitEntry>& branches() const { return branches_; }
  std::vector<BranchCommitEntry>& branches() { return branches_; }

  static constexpr auto fields() {
    return std::tuple{field("user", &UserBranchEntry::user_), field("branches", &UserBranchEntry::branches_)};
  }

 private:
  std::string user_;
  std::vector<BranchCommitEntry> branches_;
};

}  // namespace quarvex
