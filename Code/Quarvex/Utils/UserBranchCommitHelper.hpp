#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Quarvex/Models/AnalysisModels/UserBranchEntry.hpp"
#include "Quarvex/Models/GitLabModels/BranchModel.hpp"

namespace quarvex {

// Builds commits per user and branch. Every entry lists the same branches in the same order: the
// server's branches, then branches only seen in pushes (deleted, or beyond the first page).
class UserBranchCommitHelper {
 public:
  // The project's branches as the server lists them.
  explicit UserBranchCommitHelper(std::vector<BranchModel> branches);

  // An entry for the name with 0 commits on every branch known so far.
  void add_user(const std::string& user_name);
  // A null branch (a tag push) changes nothing; an unknown user is skipped after the branch is added.
  void increment_commit_on_branch_for_user(const std::string& user, const std::optional<std::string>& branch_name,
                                           std::int64_t commit_count);
  // A branch not seen yet is appended, with 0 commits, to the list and to every entry.
  void add_unactive_branch(const std::string& branch_name);
  // The entries sorted by user (stably).
  std::vector<UserBranchEntry> get_user_statistics() const;

  const std::vector<BranchModel>& branches() const { return branches_; }

 private:
  std::vector<BranchModel> branches_;
  std::vector<UserBranchEntry> user_branch_entries_;
  std::set<std::string> seen_branch_names_;
};

}  // namespace quarvex
